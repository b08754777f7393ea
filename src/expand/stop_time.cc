// Stop periods of the expanded series: the next stop of at least the
// StopTime setting after some movement. One forward pass from the search
// start to the end of the stop found.
#include <algorithm>
#include <cstring>

#include "expand/queries.h"
#include "expand/series.h"
#include "frame/log.h"
#include "frame/state.h"

namespace mvra {
namespace {

inline constexpr std::uint32_t kSamplesPerMinute = 120;

void Report(std::uint64_t start, std::uint64_t end, std::int64_t length, MVRA_STOP_TIME* out) {
  out->lStart = static_cast<std::int32_t>(start / 2);
  out->lStart_05sec = static_cast<std::int32_t>(start % 2);
  out->lEnd = static_cast<std::int32_t>(end / 2);
  out->lEnd_05sec = static_cast<std::int32_t>(end % 2);
  out->lStopLength = static_cast<std::int32_t>(length);
}

}  // namespace

Status FindStop(std::int32_t lSearchStart, std::int32_t lSearchStart05sec,
                std::uint32_t lTimeSelect, MVRA_STOP_TIME* out) {
  if (const Status rc = QueryReady(); rc != kOk) return rc;
  if (lTimeSelect > 3) return kBadArgument;
  std::memset(out, 0, sizeof *out);
  const ExpansionState& e = State().expand.expansion;
  const Sample* s = Series();
  const std::uint64_t base = e.base_position;
  const std::uint32_t count = std::min(e.sample_count, kSeriesSamples);
  const std::uint64_t a = static_cast<std::uint64_t>(static_cast<std::uint32_t>(lSearchStart)) * 2 +
                          (lSearchStart05sec != 0 ? 1 : 0);
  if (a < base) return kOk;  // before the data: an all-zero stop

  // The settings loader keeps StopTime within 1-100 minutes.
  const std::uint32_t threshold =
      static_cast<std::uint32_t>(std::max(State().settings.lStopTime, 1)) * kSamplesPerMinute;
  if (a - base >= count) return kNothingFound;
  const auto i = static_cast<std::uint32_t>(a - base);

  // The search must see movement before a stop counts, unless the caller
  // asks for the stop the search starts in.
  std::uint32_t m = i;
  while (m < count && s[m].speed == 0) ++m;
  if (m >= count) return kNothingFound;
  if (lTimeSelect == 1 && m != i) {
    const std::uint64_t length = base + m - a;
    if (length >= threshold) {
      Report(a, base + m - 1, static_cast<std::int64_t>(length), out);
      return kOk;
    }
  }

  bool in_stop = false;
  std::uint64_t stop_start = 0;
  std::uint32_t z = 0;
  for (std::uint32_t k = m; k < count; ++k) {
    if (s[k].speed != 0) {
      in_stop = false;
      z = 0;
      continue;
    }
    if (!in_stop) {
      in_stop = true;
      stop_start = base + k;
    }
    if (++z >= threshold && stop_start > a) {
      std::uint32_t next = k + 1;
      while (next < count && s[next].speed == 0) ++next;
      Report(stop_start, base + next - 1, static_cast<std::int64_t>(base + next - stop_start),
             out);
      return next == count ? kStopRunsToEnd : kOk;
    }
  }

  // The data ends inside no stop of the threshold's length: a stop still
  // going on at the end is reported as running to the end position.
  if (!in_stop || stop_start <= a) return kNothingFound;
  const std::int64_t to_end = static_cast<std::int64_t>(e.end_position) -
                              static_cast<std::int64_t>(stop_start);
  if (lTimeSelect != 0 && to_end < static_cast<std::int64_t>(threshold)) return kNothingFound;
  Report(stop_start, e.end_position, to_end + 1, out);
  return kStopRunsToEnd;
}

}  // namespace mvra

using namespace mvra;

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetStopTime(int32_t lSearchStart,
                                                          int32_t lSearchStart05sec,
                                                          int32_t lTimeSelect,
                                                          MVRA_STOP_TIME* pstStopTime) {
  const Status ready = QueryReady();
  if (ready == kNotOpen) {
    LogF("MVRA_GetStopTime,MVRA_GetStopTime(1),rc=%d,lSearchStart=%d:lSearchStart05sec=%d:"
         "lTimeSelect=%d,NULL",
         ready, lSearchStart, lSearchStart05sec, lTimeSelect);
    return ready;
  }
  if (static_cast<std::uint32_t>(lTimeSelect) > 3 || pstStopTime == nullptr) {
    LogF("MVRA_GetStopTime,MVRA_GetStopTime(2),rc=%d,lSearchStart=%d:lSearchStart05sec=%d:"
         "lTimeSelect=%d,NULL",
         kBadArgument, lSearchStart, lSearchStart05sec, lTimeSelect);
    return kBadArgument;
  }
  if (ready != kOk) {
    LogF("MVRA_GetStopTime,MVRA_GetStopTime(3),rc=%d,lSearchStart=%d:lSearchStart05sec=%d:"
         "lTimeSelect=%d,NULL",
         ready, lSearchStart, lSearchStart05sec, lTimeSelect);
    return ready;
  }
  // 7 and 10 are answers, not failures: no log line.
  return FindStop(lSearchStart, lSearchStart05sec, static_cast<std::uint32_t>(lTimeSelect),
                  pstStopTime);
}
