// A whole card import from outside: MVRA_CardRead through the card driver
// library (libVexio.so, bound as an import binds it) over a card image in
// memory-backed scratch space, into a scratch data folder.
//
// Input: the card input of card_input.h, as directory_fuzz takes it: the
// chunk size of the card reads, a driver read that fails (0: none; the
// driver's own read runs for every other), the management block's first
// 3232 bytes, the card bytes from 0x82000. The image reads 0xFF over the
// areas the directory lists beyond the bytes given, as erased space does.
//
// Whatever the card holds: every record file the import lists exists and
// reads back whole, and an import that fails before the rebuild leaves the
// management block and the card bytes it was given as they were.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/memory.h"
#include "card/layout.h"
#include "card_input.h"
#include "exports/state.h"
#include "mvra.h"
#include "record/record_file.h"

namespace fs = std::filesystem;
using namespace mvra;

namespace {

#define Check(ok)                                                       \
  do {                                                                  \
    if (!(ok)) {                                                        \
      std::fprintf(stderr, "card_read_fuzz.cc:%d: %s\n", __LINE__, #ok); \
      std::abort();                                                     \
    }                                                                   \
  } while (0)

// The image is larger than the 64 MiB layout, as a card is: a rebuild
// erases one block past the layout's end.
constexpr std::uint64_t kImageSize = 128ull << 20;
// Cards whose data files together would take more than this are not
// imported: the fuzzer would spend its time reading erased space.
constexpr std::uint64_t kMaxFilesTotal = 4u << 20;

fs::path ScratchRoot() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return fs::temp_directory_path();
}

std::int32_t (*real_read)(std::uint32_t, void*, std::uint32_t) = nullptr;
int reads = 0;
int fail_at = 0;

std::int32_t FailingRead(std::uint32_t address, void* buffer, std::uint32_t length) {
  if (++reads == fail_at) return 1007;
  return real_read(address, buffer, length);
}

struct Library {
  Library() {
    std::random_device random;
    root = ScratchRoot() / ("mvra_card_read_fuzz_" + std::to_string(random()));
    data = root / "data";
    fs::create_directories(data);
    fs::create_directories(root / "log");
    image = (root / "card.img").string();
    fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    Check(fd >= 0);
    ::setenv("VEXIO_CARD", image.c_str(), 1);
    ::unsetenv("VEXIO_CARD2");
    ::unsetenv("VEXIO_FAULT");
    ::unsetenv("VEXIO_TRACE");
    const std::string ini = (root / "mvra.ini").string();
    {
      std::ofstream out(ini, std::ios::trunc);
      out << "[PathName]\nDataFolder=" << data.string() << "\nFilePath=" << (root / "log").string()
          << "\nLanguageFile=" << (root / "none.txt").string() << "\n";
    }
    Check(::ftruncate(fd, kImageSize) == 0);
    Check(MVRA_Open(nullptr, &rw, ini.c_str(), "fuzz") == 0);
    real_read = State().frame.driver.VexioReadData;
    Check(real_read != nullptr);
    State().frame.driver.VexioReadData = FailingRead;
  }
  ~Library() {
    (void)MVRA_Close(nullptr);
    ::close(fd);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // A fresh image: the block, 0xFF from the first area to `erased_end`,
  // the card bytes over it, zero elsewhere.
  void WriteImage(const std::uint8_t* block, const std::uint8_t* area, std::size_t area_size,
                  std::uint64_t erased_end) {
    Check(::ftruncate(fd, 0) == 0 && ::ftruncate(fd, kImageSize) == 0);
    Check(::pwrite(fd, block, kMgmtSize, kMgmtAddress) == kMgmtSize);
    if (erased_end > kFirstAreaAddress) {
      ones.assign(erased_end - kFirstAreaAddress, 0xFF);
      Check(::pwrite(fd, ones.data(), ones.size(), kFirstAreaAddress) ==
            static_cast<ssize_t>(ones.size()));
    }
    if (area_size > 0) {
      Check(::pwrite(fd, area, area_size, kFirstAreaAddress) == static_cast<ssize_t>(area_size));
    }
  }

  bool Holds(std::uint64_t address, const std::uint8_t* bytes, std::size_t size) {
    back.resize(size);
    return ::pread(fd, back.data(), size, static_cast<off_t>(address)) ==
               static_cast<ssize_t>(size) &&
           std::memcmp(back.data(), bytes, size) == 0;
  }

  fs::path root;
  fs::path data;
  std::string image;
  int fd = -1;
  std::int32_t rw = 0;
  std::vector<std::uint8_t> ones;
  std::vector<std::uint8_t> back;
};

void EmptyFolder(const fs::path& folder) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    fs::remove_all(e.path(), ec);
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
  return card_input::Mutator(data, size, max_size, seed).Run();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Library library;
  if (size < card_input::kPrefix) return 0;
  const std::uint8_t chunk = data[0];
  const std::uint8_t fail = data[1];
  data += card_input::kPrefix;
  size -= card_input::kPrefix;
  std::uint8_t block[kMgmtSize] = {};
  const std::size_t head = std::min(size, card_input::kHeadBytes);
  std::memcpy(block, data, head);
  const std::uint8_t* area = data + head;
  const std::size_t area_size = size - head;

  // What the directory lists, to bound the work and to lay erased space
  // over the listed areas.
  CardFileRecords listed;
  std::memset(listed, 0, sizeof listed);
  (void)ParseDirectory(std::span<const std::uint8_t, kMgmtSize>(block, kMgmtSize), listed);
  std::uint64_t total = 0;
  std::uint64_t erased_end = kFirstAreaAddress + area_size;
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    const CardFileRecord& r = listed[k];
    if (!r.present || r.end >= kCardAreaEnd) continue;
    total += r.size;
    if (r.start >= kFirstAreaAddress) erased_end = std::max<std::uint64_t>(erased_end, r.end + 1);
  }
  if (total > kMaxFilesTotal || erased_end - kFirstAreaAddress > kMaxFilesTotal) return 0;

  library.WriteImage(block, area, area_size, erased_end);
  State().frame.settings.lCardReadSize = chunk == 0xFF ? 0 : (chunk + 1) * 64;
  reads = 0;
  fail_at = fail;

  std::int32_t saved = -1;
  char first[260];
  std::memset(first, 0x5A, sizeof first);
  const std::int32_t rc = MVRA_CardRead(library.rw, 1, &saved, first);

  if (saved != -1) {
    Check(saved >= 1 && saved <= 128);
    Check(std::memchr(first, 0, sizeof first) != nullptr);
    for (std::int32_t n = 1; n <= saved; ++n) {
      char path[260];
      Check(MVRA_GetCardReadSaveFilePath(n, path) == (n == saved ? 0 : 11));
      if (n == 1) Check(std::strcmp(path, first) == 0);
      ByteBuffer image;
      RecordFileView view;
      Check(ReadRecordFile(path, &image, &view) == kOk);
    }
  }
  // Only a rebuild changes the card; a failed one erases the saved
  // recording on purpose.
  if (rc != 0 && rc != MVRA_E_CARD_REBUILD && rc != MVRA_E_LAYOUT_TOO_LARGE) {
    Check(library.Holds(kMgmtAddress, block, kMgmtSize));
    Check(library.Holds(kFirstAreaAddress, area, area_size));
  }
  if (rc == 0) {
    Check(library.Holds(kMgmtAddress, reinterpret_cast<const std::uint8_t*>(kMgmtMagic),
                        sizeof kMgmtMagic));
  }

  EmptyFolder(library.data);
  EmptyFolder(library.root / "log");
  return 0;
}
