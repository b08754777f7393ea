// Stop periods of the expanded series: the next stop of at least the
// StopTime setting after some movement. One forward pass from the search
// start to the end of the stop found.
#include <algorithm>
#include <cstring>

#include "expand/expand_state.h"
#include "expand/queries.h"
#include "expand/series.h"

namespace mvra {
namespace {

void Report(std::uint64_t start, std::uint64_t end, std::int64_t length, MVRA_STOP_TIME* out) {
  out->lStart = static_cast<std::int32_t>(start / 2);
  out->lStart_05sec = static_cast<std::int32_t>(start % 2);
  out->lEnd = static_cast<std::int32_t>(end / 2);
  out->lEnd_05sec = static_cast<std::int32_t>(end % 2);
  out->lStopLength = static_cast<std::int32_t>(length);
}

}  // namespace

std::uint32_t StopThreshold(std::int32_t stop_time_minutes) {
  // The settings loader keeps StopTime within 1-100 minutes.
  constexpr std::uint32_t kSamplesPerMinute = 120;
  return static_cast<std::uint32_t>(std::max(stop_time_minutes, 1)) * kSamplesPerMinute;
}

Status FindStop(const ExpandState& x, std::uint32_t threshold, std::int32_t lSearchStart,
                std::int32_t lSearchStart05sec, std::uint32_t lTimeSelect, MVRA_STOP_TIME* out) {
  std::memset(out, 0, sizeof *out);
  const ExpansionState& e = x.expansion;
  const Sample* s = x.Series();
  const std::uint64_t base = e.base_position;
  const std::uint32_t count = std::min(e.sample_count, kSeriesSamples);
  const std::uint64_t a = static_cast<std::uint64_t>(static_cast<std::uint32_t>(lSearchStart)) * 2 +
                          (lSearchStart05sec != 0 ? 1 : 0);
  if (a < base) return kOk;  // before the data: an all-zero stop

  if (a - base >= count) return kNothingFound;
  const auto i = static_cast<std::uint32_t>(a - base);

  // The search must see movement before a stop counts, unless the caller
  // asks for the stop the search starts in.
  const std::uint32_t m = NextMoving(s, i, count);
  if (m >= count) return kNothingFound;
  if (lTimeSelect == 1 && m != i) {
    const std::uint64_t length = base + m - a;
    if (length >= threshold) {
      Report(a, base + m - 1, static_cast<std::int64_t>(length), out);
      return kOk;
    }
  }

  // Every stop after m starts after the search start. The first one of
  // the threshold's length is reported whole, to the last stopped sample.
  std::uint32_t k = m;
  for (;;) {
    const std::uint32_t stop = NextStopped(s, k, count);
    if (stop >= count) return kNothingFound;
    k = NextMoving(s, stop, count);
    if (k - stop >= threshold) {
      Report(base + stop, base + k - 1, k - stop, out);
      return k == count ? kStopRunsToEnd : kOk;
    }
    if (k >= count) {
      // A shorter stop still going on at the end: reported up to the end
      // position when the caller takes any stop, or when it has lasted
      // the threshold by the end position.
      const std::int64_t stop_start = static_cast<std::int64_t>(base) + stop;
      const std::int64_t to_end = static_cast<std::int64_t>(e.end_position) - stop_start;
      if (lTimeSelect != 0 && to_end < static_cast<std::int64_t>(threshold)) {
        return kNothingFound;
      }
      Report(static_cast<std::uint64_t>(stop_start), e.end_position, to_end + 1, out);
      return kStopRunsToEnd;
    }
  }
}

}  // namespace mvra
