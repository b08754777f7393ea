// A driver's working day as a duty shapes it, for the simulated cards and
// fleets: when the day starts, how its driving is cut into legs, where the
// breaks fall and how the vehicle moves in between.
//
//   long-haul  two operations (morning and afternoon, a lunch break
//              between with the ignition off), four legs of motorway
//              driving at 70 to 88 km/h with breaks of 30 to 40 minutes,
//              loading before and unloading after; about 6:40 to 7:50 of
//              driving in 9 to 11.5 hours.
//   regional   three to five trips of a few hours in all, 40 to 70 km/h,
//              each with short delivery stops, 30 to 50 minutes at a
//              customer between trips (a new operation each).
//   city-bus   two operations of many short trips: 20 to 45 km/h with a
//              stop every two to four minutes (engine idling), a layover
//              of 12 to 15 minutes at the terminus after each trip and a
//              break of 45 to 60 minutes between the two operations.
//
// Stops of ten minutes or more have the engine off, so that no usual day
// idles; speeds stay under 90 km/h. A usual day keeps every driving and
// working-time rule with a margin; a planted break breaks one on purpose.
#ifndef MVRA_SIM_WORK_DAY_H_
#define MVRA_SIM_WORK_DAY_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "profile.h"
#include "random.h"

namespace sim {

enum class Duty : std::uint8_t { kLongHaul, kRegional, kCityBus };
inline constexpr Duty kDuties[] = {Duty::kLongHaul, Duty::kRegional, Duty::kCityBus};

// "long-haul", "regional", "city-bus".
const char* DutyName(Duty duty);
bool DutyOfName(std::string_view name, Duty* duty);

// A rule broken on purpose within one day.
enum class DayBreak : std::uint8_t {
  kNone,
  // Ten hours of driving (600 minutes) in a long day that still keeps the
  // binding time; beside days of 500 minutes it averages over 9 h.
  kLongDriving,
  // The first break lasts 15 minutes and the two legs around it 140
  // minutes each: over 4 h of driving before the next break.
  kShortBreak,
};

inline constexpr std::uint32_t kLongDrivingMinutes = 600;
inline constexpr std::uint32_t kBesideLongDrivingMinutes = 500;

struct WorkDayPlan {
  Duty duty = Duty::kRegional;
  std::uint32_t start_seconds = 0;     // the first operation starts here
  std::vector<std::uint32_t> drivers;  // operation k is driven by drivers[k % n]
  std::uint32_t car = 0;
  std::uint32_t odometer = 0;          // the car's, in distance units, at the start
  std::uint32_t driving_minutes = 0;   // moving time; 0: UsualDrivingMinutes
  DayBreak planted = DayBreak::kNone;
  std::uint64_t seed = 1;
};

struct WorkDay {
  std::vector<Operation> operations;  // serial and tag 0: the card numbers them
  std::uint32_t odometer = 0;         // the car's at the end
  std::uint32_t driving = 0;          // half-seconds moving
  // kShortBreak: the stretch the short break fails to end, from the first
  // movement to the half-second before the break that ends it.
  std::uint32_t stretch_start = 0;
  std::uint32_t stretch_end = 0;

  std::uint32_t StartPosition() const { return operations.front().StartPosition(); }
  std::uint32_t EndPosition() const { return operations.back().EndPosition(); }
};

// The day as planned; the same plan always gives the same day. The day
// ends before midnight when it starts before the duty's latest start.
WorkDay MakeWorkDay(const WorkDayPlan& plan);

// What a usual day of the duty drives, in minutes.
std::uint32_t UsualDrivingMinutes(Duty duty, Random& rng);
// When a usual day of the duty starts, in minutes after midnight; a city
// bus driver works an early or a late shift.
std::uint32_t UsualStartMinute(Duty duty, bool late_shift, Random& rng);
// Distance units driven in an operation, as its odometer runs on.
std::uint32_t DistanceUnits(const Operation& op);

}  // namespace sim

#endif  // MVRA_SIM_WORK_DAY_H_
