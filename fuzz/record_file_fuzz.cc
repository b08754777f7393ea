// Feeds arbitrary bytes to the record file reader as a whole file image,
// then to the basic-info getter and setter as a held option part. Whatever
// the bytes, nothing may be read outside them; what parses must build back
// into a file that parses to the same sections.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/memory.h"
#include "frame/state.h"
#include "import/record_file.h"
#include "mvra.h"
#include "option/basic_info.h"
#include "option/option_data.h"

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
  DropOptionData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RecordFileView view;
  if (ParseRecordFile(Bytes(data, size), &view) == kOk) RoundTrip(view);
  HeldPart(data, size < 4096 ? size : 4096);
  return 0;
}
