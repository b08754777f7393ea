/*
 * Builds a Profile from a hand-written list of operations. Each one takes its start from a day,
 * hour and minute offset and its segments in half-second samples, and the closing loop numbers
 * them in list order. Driver A's four operations come first, then driver B's three, so the list is
 * also in time order.
 */
#include "rule_recording.h"

namespace sim {
namespace {

constexpr std::uint32_t kMinute = 120;  // half-seconds
constexpr std::uint32_t kHour = 60 * kMinute;
constexpr std::uint16_t kCruise = 600;  // 60 km/h
constexpr std::uint16_t kRpm = 1500;

// `day` counts from 0, so the header's day 2 is 1 here: day 1, hour 5 gives 1711929600 + 86400 +
// 18000 = 1712034000.
Operation Start(std::uint32_t driver, std::uint32_t car, int day, int hour, int minute = 0) {
  Operation op;
  op.driver_code = driver;
  op.car_code = car;
  op.start_seconds = kRuleFirstDay + static_cast<std::uint32_t>(day) * 86400 +
                     static_cast<std::uint32_t>(hour) * 3600 +
                     static_cast<std::uint32_t>(minute) * 60;
  return op;
}

}  // namespace

Profile RuleRecording() {
  std::vector<Operation> ops;

  Operation a1 = Start(kRuleDriverA, kRuleCarA, 0, 6);
  // The first stop is 1198 half-seconds, 9:59, one second short of the ten minutes used in a2.
  a1.segments = {Drive(2 * kHour, kCruise, kRpm), Stop(10 * kMinute - 2),
                 Drive(2 * kHour, kCruise, kRpm), Stop(30 * kMinute),
                 Drive(10 * kMinute, kCruise, kRpm), Stop(kMinute)};
  ops.push_back(a1);

  // a1 ends at 10:50:59, so this start leaves 39:01 between the two operations.
  Operation a2 = Start(kRuleDriverA, kRuleCarA, 0, 11, 30);
  a2.segments = {Drive(2 * kHour, kCruise, kRpm), Stop(10 * kMinute),
                 Drive(2 * kHour, kCruise, kRpm), Stop(30 * kMinute),
                 Drive(10 * kMinute, kCruise, kRpm), Stop(kMinute)};
  ops.push_back(a2);

  // Half-seconds from 19:00:00 in the comments.
  Operation a3 = Start(kRuleDriverA, kRuleCarA, 0, 19);
  a3.segments = {Drive(600, kCruise, kRpm),     // 0: 19:00:00
                 Drive(21, 950, 2400),          // 600: 19:05:00, 10.5 s over the limit
                 Drive(600, kCruise, kRpm),     // 621
                 Drive(20, 950, 2400),          // 1221: 19:10:10.5, 10 s over the limit
                 Drive(600, kCruise, kRpm),     // 1241
                 Stop(10 * kMinute + 1, 700),   // 1841: 19:15:20.5, idling 10:00.5
                 Drive(kMinute, kCruise, kRpm), // 3042
                 Stop(10 * kMinute, 700),       // 3162: idling 10:00
                 Drive(kMinute, kCruise, kRpm), // 4362
                 Stop(kMinute)};                // 4482, ends at 4602: 19:38:21
  ops.push_back(a3);

  // a3 ended at 19:38:21, which leaves a rest of 9:21:39.
  Operation a4 = Start(kRuleDriverA, kRuleCarA, 1, 5);
  a4.segments = {Drive(30 * kMinute, kCruise, kRpm), Drive(10, 2100, 3000),
                 Drive(30 * kMinute, kCruise, kRpm), Stop(kMinute)};
  ops.push_back(a4);

  // Day 4 averages 5 h with the undriven day before it but 10 h with day 5; only day 5 has 10 h on
  // both sides.
  for (int day = 3; day < 6; ++day) {
    Operation b = Start(kRuleDriverB, kRuleCarB, day, 6);
    b.segments = {Drive(4 * kHour, kCruise, kRpm), Stop(30 * kMinute),
                  Drive(4 * kHour, kCruise, kRpm), Stop(30 * kMinute),
                  Drive(2 * kHour, kCruise, kRpm), Stop(kMinute)};
    ops.push_back(b);
  }

  Profile profile;
  for (Operation& op : ops) {
    // Serial and tag use the size before the push, so they run 100 to 106 and 1 to 7.
    op.serial = 100 + static_cast<std::uint32_t>(profile.operations.size());
    op.tag = static_cast<std::uint16_t>(profile.operations.size() + 1);
    op.start_odometer = 50000;
    profile.operations.push_back(std::move(op));
  }
  return profile;
}

}  // namespace sim
