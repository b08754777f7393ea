#include "app/rules/driving_days.h"

#include <algorithm>
#include <vector>

#include "app/session/expansion.h"

namespace mvra::app {

rules::DrivingDays DriverDrivingDays(std::span<const RecordCheck* const> list) {
  rules::DrivingDays days;
  if (list.empty()) return days;
  std::uint32_t first_day = list.front()->first_day;
  std::uint32_t last_day = 0;
  std::vector<rules::Work> work;
  for (const RecordCheck* r : list) {
    if (r->end > r->start) work.push_back({r->start, r->end - 1});
    first_day = std::min(first_day, r->first_day);
    last_day = std::max(last_day, r->first_day + static_cast<std::uint32_t>(r->driving.size()) *
                                                     kHalfSecondsPerDay);
  }
  days.first_day = first_day;
  days.half_seconds.assign((std::max(last_day, first_day) - first_day) / kHalfSecondsPerDay + 1, 0);
  for (const RecordCheck* r : list) {
    for (std::size_t d = 0; d < r->driving.size(); ++d) {
      days.half_seconds[(r->first_day - first_day) / kHalfSecondsPerDay + d] += r->driving[d];
    }
  }
  const std::vector<std::uint32_t> covered = rules::CoveredPerDay(std::move(work), first_day);
  for (std::size_t d = 0; d < days.half_seconds.size(); ++d) {
    days.half_seconds[d] = std::min(days.half_seconds[d], d < covered.size() ? covered[d] : 0u);
  }
  return days;
}

}  // namespace mvra::app
