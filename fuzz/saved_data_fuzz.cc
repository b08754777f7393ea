// A whole saved data file from outside imported by MVRA_DataRead into a
// scratch data folder, the library opened once with a settings file that
// names that folder (and keeps its log there too). Every record file the
// import lists must exist, read back whole and give its option data; the
// folder is emptied after each input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/memory.h"
#include "exports/state.h"
#include "mvra.h"
#include "record/record_file.h"

namespace fs = std::filesystem;

namespace {

#define Check(ok)                                                        \
  do {                                                                   \
    if (!(ok)) {                                                         \
      std::fprintf(stderr, "saved_data_fuzz.cc:%d: %s\n", __LINE__, #ok); \
      std::abort();                                                      \
    }                                                                    \
  } while (0)

// Where the scratch folder goes: memory when the system has it, since the
// import flushes every file it writes.
fs::path ScratchRoot() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return fs::temp_directory_path();
}

struct Library {
  Library() {
    std::random_device random;
    root = ScratchRoot() / ("mvra_saved_data_fuzz_" + std::to_string(random()));
    data = root / "data";
    fs::create_directories(data);
    fs::create_directories(root / "log");
    input = (root / "input.dat").string();
    const std::string ini = (root / "mvra.ini").string();
    {
      std::ofstream out(ini, std::ios::trunc);
      out << "[PathName]\nDataFolder=" << data.string() << "\nFilePath=" << (root / "log").string()
          << "\nLanguageFile=" << (root / "none.txt").string() << "\n";
    }
    std::int32_t readers = 0;
    const std::int32_t rc = MVRA_Open(nullptr, &readers, ini.c_str(), "fuzz");
    // No reader is needed for a saved data file: a missing driver or
    // reader still opens the library.
    Check(rc == 0 || rc == 9000 || rc == 9010);
  }
  ~Library() {
    (void)MVRA_Close(nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
  fs::path data;
  std::string input;
};

void EmptyFolder(const fs::path& folder) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    fs::remove_all(e.path(), ec);
  }
}

void CheckSavedFile(const char* path, std::size_t input_size) {
  using namespace mvra;
  mvra::ByteBuffer image;
  RecordFileView view;
  Check(ReadRecordFile(path, &image, &view) == kOk);
  for (const Bytes& section : view.section) {
    if (&section == &view.section[kSectionMgmt] || &section == &view.section[kSectionEvents]) {
      continue;  // the header filled up to a management block; built records
    }
    Check(section.size() <= input_size);
  }
  if (!view.option_part.empty()) {
    Check(MVRA_OptionDataRead(path) == kOk);
    OptData_BasicInfo info{};
    Check(MVRA_GetOpt_BasicInfo(&info) == kOk);
    Check(MVRA_SetOpt_BasicInfo(&info) == kOk);
    State().option.Clear();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Library library;
  {
    std::ofstream out(library.input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::int32_t saved = -1;
  char first[260];
  std::memset(first, 0x5A, sizeof first);
  const std::int32_t rc = MVRA_DataRead(library.input.c_str(), &saved, first);
  if (size < 256) Check(rc == 3003);
  if (rc == 0 && saved != -1) {
    Check(saved >= 1 && saved <= 128);
    Check(std::memchr(first, 0, sizeof first) != nullptr);
    for (std::int32_t n = 1; n <= saved; ++n) {
      char path[260];
      const std::int32_t got = MVRA_GetCardReadSaveFilePath(n, path);
      Check(got == (n == saved ? 0 : 11));
      if (n == 1) Check(std::strcmp(path, first) == 0);
      Check(fs::path(path).string().rfind(library.data.string(), 0) == 0);
      CheckSavedFile(path, size);
    }
  }
  EmptyFolder(library.data);
  EmptyFolder(library.root / "log");
  return 0;
}
