#include "app/options/date.h"

#include "app/render/format.h"

namespace mvra::app {

bool ParseDate(const std::string& text, std::uint32_t* day_start) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  std::int32_t seconds = 0;
  bool half = false;
  if (!ParseTime(text, &seconds, &half)) return false;
  const std::int64_t first = FromCivil({2000, 1, 1, 0, 0, 0});
  const std::int64_t last = FromCivil({2037, 12, 31, 0, 0, 0});
  if (seconds < first || seconds > last) return false;
  *day_start = static_cast<std::uint32_t>(seconds);
  return true;
}

}  // namespace mvra::app
