#include "app/session/record_events.h"

#include <cstdint>

#include "app/session/expansion.h"

namespace mvra::app {
namespace {

// The first operation start or last operation end of the record file.
int FindEvent(const Output& io, const char* command, const std::string& path, bool start,
              RecordEvent* out) {
  const std::int32_t rc = start ? MVRA_GetEvent_Start(path.c_str(), &out->event)
                                : MVRA_GetEvent_End(path.c_str(), &out->event);
  if (rc != 0) return RecordFailure(io, command, path, "the events cannot be read", rc);
  out->found = out->event.lEventTime != -1;
  return kExitOk;
}

}  // namespace

int ReadRecordEvents(const Output& io, const char* command, const std::string& path,
                     RecordEvent* first_start, RecordEvent* last_end) {
  if (const int rc = FindEvent(io, command, path, true, first_start); rc != kExitOk) return rc;
  return FindEvent(io, command, path, false, last_end);
}

}  // namespace mvra::app
