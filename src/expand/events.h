// The event list: the event records of the last record file asked about,
// kept so that asking for its first start and its last end reads it once.
#ifndef MVRA_EXPAND_EVENTS_H_
#define MVRA_EXPAND_EVENTS_H_

#include <cstdint>

#include "base/status.h"
#include "mvra.h"
#include "record/event_record.h"

namespace mvra {

struct EventList;

// Makes `list` hold the event records of the record file at `path`: the
// records up to (not including) the first of kind 0xFF, the first record
// always included. A path equal to the loaded one reuses the list without
// reading the file. Returns 0, 3003, 3004 or 9030; on failure the list is
// empty and remembers no path.
[[nodiscard]] Status fnDivideEvent(EventList& list, const char* path);

enum class EventDirection { kFirst, kLast };

// Fills the time (half-second flag dropped) and distance of the first or
// last record of `kind` in the list into *event; false, with *event left
// as it was, when there is none.
bool FindEvent(const EventList& list, std::uint8_t kind, EventDirection direction,
               MVRA_EVENT* event);

}  // namespace mvra

#endif  // MVRA_EXPAND_EVENTS_H_
