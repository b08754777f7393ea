#include "expansion.h"

#include "format.h"

namespace mvra::cli {

bool ParseRange(const ParsedArgs& parsed, MVRA_RANGE_TIME* range, std::string* error) {
  *range = MVRA_RANGE_TIME{0, 0, 0, 0};
  const bool from = parsed.Has(kFromOption);
  const bool to = parsed.Has(kToOption);
  // The all-zero range means no clipping; DecodeWindow recognises it by a zero lStart.
  if (!from && !to) return true;
  // The open start is 1, not 0, because a zero lStart would switch the whole range off. The open
  // end is the last half second that fits, 0x7FFFFFFF with its half set.
  std::int32_t start = 1;
  std::int32_t end = 0x7FFFFFFF;
  bool start_half = false;
  bool end_half = true;
  if (from && !ParseTime(parsed.Get(kFromOption, ""), &start, &start_half)) {
    *error = "--from is seconds since 1970 or YYYY-MM-DD HH:MM:SS";
    return false;
  }
  if (to && !ParseTime(parsed.Get(kToOption, ""), &end, &end_half)) {
    *error = "--to is seconds since 1970 or YYYY-MM-DD HH:MM:SS";
    return false;
  }
  // Doubling is done in 64 bits because a late time times two exceeds 32. Equal bounds pass; from
  // 10.5 to 10 gives 21 > 20 and is refused.
  if (std::int64_t{start} * 2 + start_half > std::int64_t{end} * 2 + end_half) {
    *error = "--from lies after --to";
    return false;
  }
  *range = MVRA_RANGE_TIME{start, start_half ? 1 : 0, end, end_half ? 1 : 0};
  return true;
}

SeriesExtent ExtentOf(const MVRA_EXPAND_INFO_TIME& time) {
  SeriesExtent e;
  // Unsigned arithmetic makes room for the latest time: 0x7FFFFFFF * 2 + 1 is exactly the largest
  // 32-bit value.
  e.start = static_cast<std::uint32_t>(time.lStart) * 2 + (time.lStart_05sec != 0 ? 1 : 0);
  e.end = static_cast<std::uint32_t>(time.lEnd) * 2 + (time.lEnd_05sec != 0 ? 1 : 0);
  // Rounds down to midnight, where the series begins: start 172805 gives base 172800, so the first
  // sample has index 5.
  e.base = e.start - e.start % kHalfSecondsPerDay;
  // This must precede the cap below: with an end before base, the unsigned subtraction there would
  // wrap to a huge number and stretch the extent to the full series.
  if (e.end < e.start) e.end = e.start;
  if (e.end - e.base > kSeriesSamples) e.end = e.base + kSeriesSamples;
  return e;
}

}  // namespace mvra::cli
