#include "app/session/record_read.h"

#include <cstdint>

#include "app/rules/record_check.h"
#include "app/session/library.h"
#include "app/session/record_busy.h"

namespace mvra::app {

RecordRead ReadFiltered(const Output& io, const char* command, const std::string& path,
                        const RecordFilter& filter, const DecodeOptions& options,
                        RecordData* data, LeftOut* left_out) {
  OptData_BasicInfo info{};
  if (const std::int32_t rc = RetryWhileBusy(path, [&] { return ReadBasicInfo(path, &info); });
      rc != 0) {
    if (!NoteNotRead(path, rc, "the basic info cannot be read", left_out)) {
      return RecordRead::kPassed;
    }
    LibraryFailure(io, command, path + " is not a readable record file", rc);
    return RecordRead::kFailed;
  }
  if (!filter.Takes(info)) return RecordRead::kPassed;
  return ReadInWindow(io, command, path, filter.range, options, data, left_out);
}

RecordRead ReadInWindow(const Output& io, const char* command, const std::string& path,
                        const MVRA_RANGE_TIME& range, const DecodeOptions& options,
                        RecordData* data, LeftOut* left_out) {
  std::string what;
  if (const std::int32_t rc =
          RetryWhileBusy(path, [&] { return DecodeRecord(path, range, options, data, &what); });
      rc != 0) {
    if (!NoteNotRead(path, rc, what, left_out)) return RecordRead::kPassed;
    LibraryFailure(io, command, path + ": " + what, rc);
    return RecordRead::kFailed;
  }
  return RecordRead::kTaken;
}

}  // namespace mvra::app
