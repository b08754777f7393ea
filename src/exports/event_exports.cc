// MVRA_GetEvent_Start and MVRA_GetEvent_End: the first operation start
// and the last operation end among the event records of a record file.
#include "expand/events.h"
#include "exports/state.h"
#include "frame/log.h"
#include "mvra.h"

using namespace mvra;

namespace {

struct EventQuery {
  const char* name;  // exported function
  std::uint8_t kind;
  EventDirection direction;
};

Status GetEvent(const EventQuery& q, const char* path, MVRA_EVENT* event) {
  const char* shown = path ? path : "(null)";
  struct Check {
    bool failed;
    Status rc;
    int step;
  };
  const Check checks[] = {{!LibraryOpen(), kNotOpen, 1},
                          {path == nullptr, kBadArgument, 2},
                          {event == nullptr, kBadArgument, 3}};
  for (const Check& c : checks) {
    if (!c.failed) continue;
    LogF("%s,%s(%d),rc=%d,pszDataPath=%s,NULL", q.name, q.name, c.step, c.rc, shown);
    return c.rc;
  }
  EventList& list = State().expand.events;
  if (const Status s = fnDivideEvent(list, path); s != kOk) {
    LogF("%s,fnDivideEvent(1),rc=%d,pszDataPath=%s,NULL", q.name, s, shown);
    return s;
  }
  (void)FindEvent(list, q.kind, q.direction, event);  // none found: the record is left as it was
  return kOk;
}

}  // namespace

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetEvent_Start(const char* pszDataPath,
                                                             MVRA_EVENT* pstEvent) {
  const ExportCall serialized;
  return GetEvent({"MVRA_GetEvent_Start", kEventStart, EventDirection::kFirst}, pszDataPath,
                  pstEvent);
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetEvent_End(const char* pszDataPath,
                                                           MVRA_EVENT* pstEvent) {
  const ExportCall serialized;
  return GetEvent({"MVRA_GetEvent_End", kEventEnd, EventDirection::kLast}, pszDataPath,
                  pstEvent);
}
