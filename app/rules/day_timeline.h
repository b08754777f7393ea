// One driver's day at a glance, 0 to 24 h: what the driver was doing at
// each moment (driving, a stop, a break, rest), each record's span and the
// findings, made from what the check already keeps of each record
// (RecordCheck: its extent, first movement and standstills) and the
// findings CheckAll gives. The HTML report draws it (RenderDayTimeline);
// any other front end can take the same figures.
#ifndef MVRA_APP_RULES_DAY_TIMELINE_H_
#define MVRA_APP_RULES_DAY_TIMELINE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/rules/record_check.h"
#include "app/rules/rules.h"

namespace mvra::app {

enum class DayActivity {
  kRest,     // outside the working day: before its first record, after its last
  kBreak,    // a standstill, or a gap between records, of at least the break minimum
  kStop,     // standing inside a record otherwise: before the first movement,
             // a shorter standstill, the standstill a record ends in, a short gap
// Standstills are those the check keeps (at least the StopTime setting); a
// shorter halt counts with the driving, as the rules count it.
  kDriving,  // from the first movement on, outside the standstills
};

// "rest", "break", "stop", "driving" as scripts and style sheets read them.
const char* DayActivityName(DayActivity activity);

// A span of the day. Positions (half-seconds) are inclusive as in the
// rules: `end` is the last half-second of the span.
struct DaySegment {
  DayActivity activity = DayActivity::kRest;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// A record's span within the day; `record` is its index in the records
// given to DayTimelineOf.
struct DayRecordSpan {
  std::size_t record = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool from_before = false;  // the record started before the day
  bool to_after = false;     // the record runs on after the day
};

// A finding's span within the day; `finding` is its index in the
// findings given to DayTimelineOf.
struct DayFinding {
  std::size_t finding = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

struct DayTimeline {
  std::uint32_t day = 0;               // the day's first position (00:00:00)
  std::vector<DaySegment> segments;    // in time order, covering the whole day, none empty
  std::vector<DayRecordSpan> records;  // by start
  std::vector<DayFinding> findings;    // by start, then rule
  std::uint32_t driving = 0;           // half-seconds of kDriving in the day
};

// The timeline of the day starting at `day` (a day's start position) for
// the records of one driver, in any order, and that driver's findings.
// Records and findings that do
// not touch the day are left out, so the caller may pass the driver's
// neighbouring days too (a record from the evening before that runs past
// midnight belongs on this day's timeline). Records overlapping in time
// (suspect data) show the busiest activity: driving over a stop over a
// break over rest. Time between two records of one working day (as the
// rules group them: WorkingDays) is a break or a stop by its length; time
// outside every working day is rest.
DayTimeline DayTimelineOf(std::uint32_t day, std::span<const RecordCheck* const> records,
                          std::span<const FindingRow> findings, const rules::Thresholds& limits);

}  // namespace mvra::app

#endif  // MVRA_APP_RULES_DAY_TIMELINE_H_
