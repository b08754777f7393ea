#include "card_recording.h"

#include <algorithm>

#include "random.h"

namespace sim {

std::uint32_t CarStartOdometer(std::uint32_t car) {
  const std::uint64_t mixed = (std::uint64_t{car} * 2654435761u) >> 7;
  return 1000000u + static_cast<std::uint32_t>(mixed % 20000000u);
}

Profile CardRecording(const CardShape& shape) {
  Random rng(std::uint64_t{shape.seed} * 7919u + static_cast<std::uint32_t>(shape.duty));
  const int days = std::max(shape.days, 0);
  // Which days drive long: a long-haul day in about twelve, never the
  // first or last of the card and never within two days of another, its
  // neighbours driving enough to make the average.
  std::vector<DayBreak> planted(static_cast<std::size_t>(days), DayBreak::kNone);
  std::vector<std::uint32_t> minutes(static_cast<std::size_t>(days), 0);
  int last_long = -10;
  for (int d = 1; d + 1 < days; ++d) {
    if (shape.duty != Duty::kLongHaul || d - last_long < 3 || !rng.OneIn(12)) continue;
    planted[static_cast<std::size_t>(d)] = DayBreak::kLongDriving;
    minutes[static_cast<std::size_t>(d - 1)] = kBesideLongDrivingMinutes;
    minutes[static_cast<std::size_t>(d + 1)] = kBesideLongDrivingMinutes;
    last_long = d;
  }
  std::vector<std::uint32_t> crew = {shape.driver};
  crew.insert(crew.end(), shape.co_drivers.begin(), shape.co_drivers.end());

  Profile profile;
  std::uint32_t odometer = CarStartOdometer(shape.car);
  std::uint32_t rested = 0;  // earliest start after the last day's rest
  for (int d = 0; d < days; ++d) {
    WorkDayPlan plan;
    plan.duty = shape.duty;
    plan.start_seconds =
        std::max(shape.first_day + static_cast<std::uint32_t>(d) * 86400u +
                     UsualStartMinute(shape.duty, false, rng) * 60u,
                 rested);
    // The crew's turns run on from the day before.
    plan.drivers = crew;
    std::rotate(plan.drivers.begin(),
                plan.drivers.begin() +
                    static_cast<std::ptrdiff_t>(profile.operations.size() % crew.size()),
                plan.drivers.end());
    plan.car = shape.car;
    plan.odometer = odometer;
    plan.driving_minutes = minutes[static_cast<std::size_t>(d)];
    plan.planted = planted[static_cast<std::size_t>(d)];
    plan.seed = rng.Next();
    WorkDay day = MakeWorkDay(plan);
    odometer = day.odometer;
    rested = day.EndPosition() / 2 + 1 + kUsualRestSeconds;
    for (Operation& op : day.operations) {
      op.serial = 1000 + static_cast<std::uint32_t>(profile.operations.size());
      op.tag = static_cast<std::uint16_t>(profile.operations.size() + 1);
      profile.operations.push_back(std::move(op));
    }
  }
  return profile;
}

}  // namespace sim
