// Questions about the expanded series: running time, maximum speed, stop
// periods, the first movement. The exported MVRA_ functions log their own
// failures; the steps below return statuses only, so that one query can be
// built on another without a second log line. Every step reads the series
// and the expansion state of the ExpandState it is given.
#ifndef MVRA_EXPAND_QUERIES_H_
#define MVRA_EXPAND_QUERIES_H_

#include <cstdint>

#include "base/status.h"
#include "expand/series.h"
#include "mvra.h"

namespace mvra {

struct ExpandState;

// Running time counts from the first movement except stops of at least
// this many half-seconds (10 minutes) and a final stop of any length.
inline constexpr std::uint32_t kRunBreakSamples = 1200;

// Run boundaries of the series: the first index in [k, end) whose sample
// is moving (speed not 0), or stopped (speed 0); `end` when there is none.
// They test eight samples per step, so that a pass over 15 days of data
// costs about as much as reading it.
std::uint32_t NextMoving(const Sample* s, std::uint32_t k, std::uint32_t end);
std::uint32_t NextStopped(const Sample* s, std::uint32_t k, std::uint32_t end);

// 9020 when no work buffer is held (the library is not open), 3501 when
// nothing is expanded, else 0. The exports test the open flag first.
[[nodiscard]] Status QueryReady(const ExpandState& x);

// A window [first, end) of series indices. `first` may lie past `end`
// (then the window is empty).
struct Window {
  std::uint32_t first;
  std::uint32_t end;
};

// The window of the whole seconds [search_start, search_end): the start is
// clamped to sample [0], the end to the sample count; a search end before
// the base position reaches to the end of the data.
Window SearchWindow(const ExpandState& x, std::int32_t search_start, std::int32_t search_end);

// Running time in half-seconds within the window. Needs QueryReady().
std::int32_t RunTimeIn(const ExpandState& x, Window w);

// The highest speed in the window and the first index holding it (the
// window's first index when the window is empty or never moves). Needs
// QueryReady().
void MaxSpeedIn(const ExpandState& x, Window w, MVRA_MAX_SPEED* out);

// MVRA_GetMaxSpeed without its log line: 9020 unless `library_open`, then
// QueryReady(), then the highest speed of the window of [lSearchStart,
// lSearchEnd) into *max_speed. Returns 0, 9020, 3501, or 8000 when
// `max_speed` is null.
[[nodiscard]] Status MaxSpeed(bool library_open, const ExpandState& x, std::int32_t lSearchStart,
                              std::int32_t lSearchEnd, MVRA_MAX_SPEED* max_speed);

// The log line of MVRA_GetMaxSpeed for a failure `rc` of MaxSpeed. The
// import, which asks for the maximum speed of every record, writes it too.
void LogMaxSpeedFailure(Status rc, std::int32_t lSearchStart, std::int32_t lSearchEnd);

// The StopTime setting (minutes) in samples: the shortest stop
// MVRA_GetStopTime reports after movement.
std::uint32_t StopThreshold(std::int32_t stop_time_minutes);

// The next stop of at least `threshold` samples at or after the position
// lSearchStart * 2 + (lSearchStart05sec != 0); see MVRA_GetStopTime.
// Needs QueryReady() and lTimeSelect 0-3. Returns 0, 7 (the stop runs to
// the end of the data) or 10 (none found), with `out` cleared first and
// then filled.
Status FindStop(const ExpandState& x, std::uint32_t threshold, std::int32_t lSearchStart,
                std::int32_t lSearchStart05sec, std::uint32_t lTimeSelect, MVRA_STOP_TIME* out);

// The figures of the samples [lSerNum, lSerNum + lScope) of `series` (a
// full series; a scope under 1 is one sample; the stretch stops at the
// series' end): speed, engine and ratio class extremes, and the distances
// at both ends. All 0 for an index outside the series.
void ReadStretch(const Sample* series, std::int32_t lSerNum, std::int32_t lScope,
                 MVRA_EXPAND_DATA* out);

// The first moving position of the expansion, or 0 when it never moves.
// Returns 9020 or 3501 as QueryReady().
[[nodiscard]] Status fnGetRunStartTime(const ExpandState& x, std::uint32_t* position);

}  // namespace mvra

#endif  // MVRA_EXPAND_QUERIES_H_
