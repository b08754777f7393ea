// Feeds arbitrary bytes to the record file reader as a whole file image,
// to the basic-info getter and setter as a held option part, and, written
// to a file, to the expansion, the event list and the option data read.
// Whatever the bytes, nothing may be read outside them; what parses must
// build back into a file that parses to the same sections.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/memory.h"
#include "expand/events.h"
#include "expand/series.h"
#include "exports/state.h"
#include "mvra.h"
#include "option/option_data.h"
#include "record/basic_info.h"
#include "record/record_file.h"

using namespace mvra;

namespace {

void RoundTrip(const RecordFileView& view) {
  RecordFileContents contents;
  contents.kind = view.option_part.empty() ? RecordFileKind::kCompanion : RecordFileKind::kOperation;
  if (!view.option_part.empty() && !view.section[kSection24H].empty() &&
      view.section[kSectionSpeed].empty()) {
    contents.kind = RecordFileKind::kDay24;
  }
  contents.read_time = view.header.read_time;
  for (int i = 0; i < kSectionCount; ++i) {
    contents.section[i] = view.section[i];
    contents.stamp[i] = view.entry[i].stamp;
  }
  OptData_BasicInfo info{};
  BasicInfoFromFile(view.basic_info, &info);
  contents.basic_info = &info;

  ByteBuffer image;
  if (BuildRecordFile(contents, &image) != kOk) return;  // too large or out of memory
  RecordFileView again;
  if (ParseRecordFile(image.span(), &again) != kOk) __builtin_trap();
  for (int i = 0; i < kSectionCount; ++i) {
    const bool carried = !contents.section[i].empty() &&
                         (contents.kind == RecordFileKind::kCompanion ||
                          (contents.kind == RecordFileKind::kOperation && i <= kSectionEvents) ||
                          (contents.kind == RecordFileKind::kDay24 &&
                           (i == kSectionMgmt || i == kSection24H)));
    if (!carried) continue;
    if (again.section[i].size() != view.section[i].size() ||
        std::memcmp(again.section[i].data(), view.section[i].data(), view.section[i].size()) != 0) {
      __builtin_trap();
    }
  }
}

void HeldPart(const std::uint8_t* data, std::size_t size) {
  OptionState& opt = State().option;
  if (!opt.held.Allocate(size)) return;
  if (size > 0) std::memcpy(opt.held.data(), data, size);
  OptData_BasicInfo info{};
  (void)MVRA_GetOpt_BasicInfo(&info);
  (void)MVRA_SetOpt_BasicInfo(&info);
  State().option.Clear();
}

// One scratch file per fuzzing process, removed when it exits.
struct ScratchFile {
  ScratchFile() {
    std::random_device random;
    path = (std::filesystem::temp_directory_path() /
            ("mvra_record_file_fuzz_" + std::to_string(random()) + ".bin"))
               .string();
  }
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  std::string path;
};

const std::string& FilePath() {
  static const ScratchFile file;
  return file.path;
}

void AsFile(const std::uint8_t* data, std::size_t size) {
  LibraryState& st = State();
  if (!st.expand.gpWorkBuf && !st.expand.gpWorkBuf.Allocate(kWorkBufferSize)) return;
  st.frame.glOpen = 1;
  {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const MVRA_RANGE_TIME all{};
  (void)MVRA_DataExpand(FilePath().c_str(), &all);
  State().expand.events.Clear();
  MVRA_EVENT event{};
  (void)MVRA_GetEvent_Start(FilePath().c_str(), &event);
  (void)MVRA_GetEvent_End(FilePath().c_str(), &event);
  if (MVRA_OptionDataRead(FilePath().c_str()) == kOk) {
    OptData_BasicInfo info{};
    (void)MVRA_GetOpt_BasicInfo(&info);
  }
  State().option.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RecordFileView view;
  if (ParseRecordFile(Bytes(data, size), &view) == kOk) RoundTrip(view);
  HeldPart(data, size < 4096 ? size : 4096);
  AsFile(data, size);
  return 0;
}
