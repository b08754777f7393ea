// The working-time and driving rules the office checks, as pure functions
// over what a decode gives: the half-second series of a record, the stops
// the library's stop search reports, and the driving time of each day.
//
// Positions are the recorder's clock in half-seconds (seconds * 2 +
// half-second flag). Spans are inclusive: `end` is the last half-second
// that belongs to the span. Speeds are in 0.1 km/h, engine revolutions in
// rpm, distances in units of 10 m.
#ifndef MVRA_APP_RULES_RULES_H_
#define MVRA_APP_RULES_RULES_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mvra::app::rules {

inline constexpr std::uint32_t kHalfSecondsPerMinute = 120;
inline constexpr std::uint32_t kHalfSecondsPerHour = 7200;

// Every limit of the rules, in the units the options take.
struct Thresholds {
  std::uint32_t continuous_driving_minutes = 240;  // a stretch over this is a finding
  std::uint32_t break_total_minutes = 30;          // breaks that end a stretch
  std::uint32_t break_minimum_minutes = 10;        // shorter stops are no break
  std::uint32_t daily_driving_minutes = 540;       // average with either neighbour day
  std::uint32_t weekly_driving_minutes = 2640;     // average over two weeks
  std::uint32_t binding_minutes = 780;             // first start to last end of a day
  std::uint32_t monthly_binding_minutes = 17040;   // binding time of a calendar month (284 h)
  std::uint32_t rest_minutes = 660;                // between working days, at least
  std::uint32_t speed_limit_kmh = 90;
  std::uint32_t speeding_seconds = 10;             // longer than this over the limit
  std::uint32_t idling_minutes = 10;               // engine turning at speed 0
  std::uint32_t suspect_speed_kmh = 200;           // no vehicle of the fleet goes faster
  std::uint32_t odometer_gap_units = 100;          // 10 m units a car may roll between records
};

enum class Rule {
  kContinuousDriving,
  kDailyDriving,
  kWeeklyDriving,
  kBindingTime,
  kMonthlyBindingTime,
  kRest,
  kSpeeding,
  kIdling,
  kSuspectData,
  kOverlappingRecords,
  kUnrecordedDistance,
};

// "continuous-driving", "daily-driving", ... as scripts read them.
const char* RuleName(Rule rule);
// The rule of a name RuleName gives; false for any other text.
bool RuleOfName(std::string_view name, Rule* rule);
// The unit text of the findings ("h", "km/h", "min", "km") equal to
// `unit`, with the lifetime of the program; "" for any other text.
const char* FindingUnit(std::string_view unit);

struct Finding {
  Rule rule = Rule::kSuspectData;
  std::uint32_t start = 0;  // position
  std::uint32_t end = 0;    // position, inclusive
  std::int64_t value = 0;   // the figure, `decimals` digits after the point
  int decimals = 0;
  const char* unit = "";
  std::string what;         // a few words for people ("peak", "distance runs back")
};

// One half-second of the decoded series.
struct Sample {
  std::uint16_t speed = 0;
  std::uint16_t engine = 0;
  std::uint32_t distance = 0;
};

// The decoded series of one record: samples[i] stands for position
// first + i.
struct Series {
  std::uint32_t first = 0;
  std::span<const Sample> samples;
};

// A stop as the library's stop search reports it: first and last stopped
// half-second; `to_end` when it runs to the end of the data.
struct Stop {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool to_end = false;
};

// A stretch of continuous driving: from the first movement after a rest
// to the start of the break that completed the break total (or to the end
// of the data). `driving` counts its half-seconds less the breaks taken
// inside it; `breaks` is that break time.
struct Stretch {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t driving = 0;
  std::uint32_t breaks = 0;
};

// The first moving position of the series; 0 when nothing moves.
std::uint32_t FirstMovement(const Series& series);

// Driving time: the half-seconds the vehicle is moving (speed above 0).
std::uint32_t DrivingTime(const Series& series);

// Stops of this many half-seconds or more are left out of the running time.
inline constexpr std::uint32_t kRunningTimeStop = 10 * kHalfSecondsPerMinute;

// Running time: from the first movement to the last, less every stop of
// kRunningTimeStop or more in between (shorter stops are counted).
std::uint32_t RunningTime(const Series& series);

// The highest speed and the position where it first occurs (0 at the
// series' first position when nothing moves).
struct PeakSpeed {
  std::uint16_t speed = 0;
  std::uint32_t at = 0;
};
PeakSpeed HighestSpeed(const Series& series);

// Standstills after the first movement: every run of stopped samples of at
// least `minimum` half-seconds, and the run the data ends in whatever its
// length (`to_end`). What the rules take as the stops of a record.
std::vector<Stop> Standstills(const Series& series, std::uint32_t minimum);

// The stops of a record: its standstills of at least `minimum`
// half-seconds, the one it ends in included when that long.
std::vector<Stop> StopsOf(std::span<const Stop> standstills, std::uint32_t minimum);

// Splits the driving of a record into stretches. `first_move` is the first
// moving position (none: no stretch), `data_end` the position after the
// last sample, `stops` in time order. A stop counts as a break when it lasts
// at least the break minimum; a stretch ends when its breaks add up to the
// break total, or at a stop that runs to the end of the data, or at the end
// of the data.
std::vector<Stretch> DrivingStretches(std::span<const Stop> stops, std::uint32_t first_move,
                                      std::uint32_t data_end, const Thresholds& limits);

// One record's driving, for the stretches of a driver over several records.
struct DrivingPiece {
  std::uint32_t first_move = 0;  // 0: the vehicle never moves
  std::uint32_t end = 0;         // position after the last sample
  std::span<const Stop> stops;   // as for DrivingStretches
};

// The stretches of one driver over records in time order. The time between
// two records is a stop (joined to a stop that ran to the end of the earlier
// record), so a stretch goes on across records when the driver did not rest
// in between. A record that starts before the one before it ended begins a
// new chain.
std::vector<Stretch> DriverStretches(std::span<const DrivingPiece> pieces,
                                     const Thresholds& limits);

// The stretch with the most driving (the first of equal ones); a
// stretch with `driving` 0 when there is none.
Stretch LongestStretch(std::span<const Stretch> stretches);

// Stretches of more than the continuous-driving limit, as findings (hours).
std::vector<Finding> ContinuousDriving(std::span<const Stretch> stretches,
                                       const Thresholds& limits);

// Runs over the speed limit of more than the speeding time (peak km/h).
std::vector<Finding> Speeding(const Series& series, const Thresholds& limits);
// Runs of the engine turning at speed 0 of more than the idling time
// (minutes).
std::vector<Finding> Idling(const Series& series, const Thresholds& limits);
// Speeds over the suspect speed (peak km/h) and a distance that runs back
// from one sample to the next (km).
std::vector<Finding> SuspectSeries(const Series& series, const Thresholds& limits);
// An odometer reading that ends below where it started (km back).
std::vector<Finding> SuspectOdometer(std::int64_t start_units, std::int64_t end_units,
                                     std::uint32_t start, std::uint32_t end);

// Half-seconds with the vehicle moving, per day: element d is the day
// starting at position `first_day` + d * 172800 (`first_day` a day start).
std::vector<std::uint32_t> DrivingPerDay(const Series& series, std::uint32_t first_day);

// One driver's driving time by day, from `first_day` (a day's start
// position) on; missing days drove nothing.
struct DrivingDays {
  std::uint32_t first_day = 0;
  std::vector<std::uint32_t> half_seconds;
};

// Days whose average driving with the day before and with the day after
// both exceed the daily limit (hours; the lower of the two averages).
std::vector<Finding> DailyDriving(const DrivingDays& days, const Thresholds& limits);
// Pairs of weeks (Monday to Sunday) whose average driving exceeds the
// weekly limit (hours).
std::vector<Finding> WeeklyDriving(const DrivingDays& days, const Thresholds& limits);

// A working period of a driver: one record's first to last sample.
struct Work {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // inclusive
};

// Working days are the calendar days on which a driver's records start; a
// working day runs from its first start to its last end (inclusive), in
// time order. Binding time is that span; rest is the time from the end of
// one working day to the start of the next.
struct WorkingDay {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // inclusive
};
std::vector<WorkingDay> WorkingDays(std::vector<Work> work);
std::uint32_t BindingTime(const WorkingDay& day);
std::uint32_t Rest(const WorkingDay& day, const WorkingDay& next);

// Findings of
// binding time over the limit and of rests between consecutive working days
// under the limit (both hours). `work` in any order.
std::vector<Finding> BindingAndRest(std::vector<Work> work, const Thresholds& limits);

// Calendar months whose working days add up to more binding time than the
// monthly limit (hours); a working day counts in the month it starts in.
// `days` in time order, as WorkingDays gives them. The finding spans the
// month.
std::vector<Finding> MonthlyBinding(std::span<const WorkingDay> days, const Thresholds& limits);

// The half-seconds the spans of `work` cover, each counted once, per day:
// element d is the day starting at `first_day` + d * 172800 (`first_day`
// a day start; spans before it are left out).
std::vector<std::uint32_t> CoveredPerDay(std::vector<Work> work, std::uint32_t first_day);

// A record of one driver that starts before an earlier one of the driver
// has ended: `record` and `earlier` index the spans given, `finding` spans
// the overlap (hours).
struct Overlap {
  std::size_t record = 0;
  std::size_t earlier = 0;
  Finding finding;
};
// Each record of `work` (one driver's, in time order of their starts)
// that overlaps an earlier one, paired with the earlier record reaching
// furthest: a driver is in one vehicle at a time, so such data is suspect.
std::vector<Overlap> OverlappingRecords(std::span<const Work> work);

// One record of a car: its span and the odometer (10 m units) at its start
// and its end, as its basic info holds them.
struct Leg {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // inclusive
  std::int64_t start_units = 0;
  std::int64_t end_units = 0;
};
// A record of a car whose odometer starts further than the odometer gap
// past where the car's previous record ended: driving no card recorded.
// `record` and `previous` index the legs given, `finding` stands at the
// record's start (km).
struct Gap {
  std::size_t record = 0;
  std::size_t previous = 0;
  Finding finding;
};
// `legs` of one car in time order of their starts; a record that starts
// before the previous one ended is not compared with it.
std::vector<Gap> UnrecordedDistance(std::span<const Leg> legs, const Thresholds& limits);

}  // namespace mvra::app::rules

#endif  // MVRA_APP_RULES_RULES_H_
