#include "app/options/range.h"

#include <tuple>

#include "app/render/format.h"

namespace mvra::app {
namespace {

constexpr std::int64_t kLastSecond = 0x7FFFFFFF;
constexpr std::int64_t kSecondsPerDay = 86400;

// "YYYY-MM-DD" and nothing after it: a whole day.
bool IsDateAlone(const std::string& text) { return text.size() == 10 && text[4] == '-'; }

// One end of the window as a position; false when `text` is no time.
bool ReadEnd(const std::string& text, bool is_end, std::int64_t* position) {
  std::int32_t seconds = 0;
  bool half = false;
  if (!ParseTime(text, &seconds, &half)) return false;
  if (is_end && IsDateAlone(text)) {
    // The last half-second of the day, or of the clock where the day
    // runs past it.
    const std::int64_t last = std::int64_t{seconds} + kSecondsPerDay - 1;
    *position = (last < kLastSecond ? last : kLastSecond) * 2 + 1;
    return true;
  }
  *position = std::int64_t{seconds} * 2 + (half ? 1 : 0);
  return true;
}

}  // namespace

bool ParseRange(const ParsedArgs& parsed, MVRA_RANGE_TIME* range, std::string* error) {
  *range = MVRA_RANGE_TIME{0, 0, 0, 0};
  const bool from = parsed.Has(kFromOption);
  const bool to = parsed.Has(kToOption);
  if (!from && !to) return true;
  std::int64_t start = 2;                  // 1 second: open
  std::int64_t end = kLastSecond * 2 + 1;  // the clock's last half-second: open
  for (const auto& [name, is_end, at] :
       {std::tuple{kFromOption, false, &start}, std::tuple{kToOption, true, &end}}) {
    if (parsed.Has(name) && !ReadEnd(parsed.Get(name, ""), is_end, at)) {
      *error = std::string(name) +
               " is a date (YYYY-MM-DD, the whole day), a time (YYYY-MM-DD HH:MM[:SS]) or "
               "seconds since 1970";
      return false;
    }
  }
  if (start > end) {
    *error = "--from lies after --to";
    return false;
  }
  *range = MVRA_RANGE_TIME{static_cast<std::int32_t>(start / 2),
                           static_cast<std::int32_t>(start % 2),
                           static_cast<std::int32_t>(end / 2),
                           static_cast<std::int32_t>(end % 2)};
  return true;
}

std::uint32_t RangeFrom(const MVRA_RANGE_TIME& range) {
  if (IsWholeRange(range)) return 0;
  return static_cast<std::uint32_t>(range.lStart) * 2 + (range.lStart_05sec != 0 ? 1 : 0);
}

std::uint32_t RangeTo(const MVRA_RANGE_TIME& range) {
  if (IsWholeRange(range)) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(range.lEnd) * 2 + (range.lEnd_05sec != 0 ? 1 : 0);
}

bool Overlaps(const MVRA_RANGE_TIME& range, std::uint32_t start, std::uint32_t end) {
  return end >= RangeFrom(range) && start <= RangeTo(range);
}

bool OverlapsSeconds(const MVRA_RANGE_TIME& range, std::int64_t start, std::int64_t end) {
  return end * 2 + 1 >= std::int64_t{RangeFrom(range)} && start * 2 <= std::int64_t{RangeTo(range)};
}

}  // namespace mvra::app
