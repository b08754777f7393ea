#include "period_recording.h"

#include <utility>

namespace sim {
namespace {

constexpr std::uint32_t kMinute = 120;  // half-seconds
constexpr std::uint32_t kHour = 60 * kMinute;
constexpr std::uint16_t kCruise = 600;  // 60 km/h
constexpr std::uint16_t kRpm = 1500;
constexpr std::uint32_t kDec30 = 1609286400;  // 2020-12-30 00:00:00
constexpr std::uint32_t kApr1 = 1711929600;   // 2024-04-01 00:00:00

Operation At(std::uint32_t driver, std::uint32_t car, std::uint32_t day_start, int minutes,
             std::vector<Segment> segments) {
  Operation op;
  op.driver_code = driver;
  op.car_code = car;
  op.start_seconds = day_start + static_cast<std::uint32_t>(minutes) * 60;
  op.segments = std::move(segments);
  return op;
}

Profile Numbered(std::vector<Operation> ops) {
  Profile profile;
  for (Operation& op : ops) {
    op.serial = 500 + static_cast<std::uint32_t>(profile.operations.size());
    op.tag = static_cast<std::uint16_t>(profile.operations.size() + 1);
    op.start_odometer = 70000;
    profile.operations.push_back(std::move(op));
  }
  return profile;
}

}  // namespace

Profile YearEndRecording() {
  const auto day = [](int d) { return kDec30 + static_cast<std::uint32_t>(d) * 86400; };
  const std::vector<Segment> hour = {Drive(kHour, kCruise, kRpm), Stop(kMinute)};
  return Numbered({
      At(kYearEndDriver, kYearEndCarA, day(0), 8 * 60, hour),
      At(kYearEndDriver, kYearEndCarA, day(1), 8 * 60, hour),
      At(kYearEndDriver, kYearEndCarA, day(1), 18 * 60,
         {Drive(30 * kMinute, kCruise, kRpm), Stop(kMinute)}),
      At(kYearEndDriver, kYearEndCarB, day(2), 8 * 60, hour),
      At(kYearEndDriver, kYearEndCarB, day(5), 8 * 60,
         {Drive(kHour, kCruise, kRpm), Drive(60, 1200, 2500), Stop(kMinute)}),
  });
}

Profile MonthRecording() {
  const std::vector<Segment> ten = {Drive(9 * kMinute, kCruise, kRpm), Stop(kMinute)};
  std::vector<Operation> ops;
  for (int d = 0; d < 12; ++d) {
    const std::uint32_t day = kApr1 + static_cast<std::uint32_t>(d) * 86400;
    std::vector<Segment> last = ten;
    if (d == 11) last.back() = Stop(kMinute + 1);
    ops.push_back(At(kMonthDriverAt, kMonthCar, day, 10, ten));
    ops.push_back(At(kMonthDriverOver, kMonthCar, day, 25, ten));
    ops.push_back(At(kMonthDriverAt, kMonthCar, day, 23 * 60 + 40, ten));
    ops.push_back(At(kMonthDriverOver, kMonthCar, day, 23 * 60 + 55, last));
  }
  return Numbered(std::move(ops));
}

}  // namespace sim
