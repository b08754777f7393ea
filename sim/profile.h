// A driving profile: what happened in the vehicle, from which the simulated
// recorder writes its streams. A profile is a list of operations (one driver
// and car from ignition on to the end of the trip); each operation is a list
// of segments, every segment a stretch of half-second samples (or of time in
// which the recorder writes nothing).
//
// Units are the recorder's: speed in 0.1 km/h, engine revolutions in rpm,
// distance in units of 10 m, times in seconds since 1970 on the recorder's
// clock, positions in half-seconds (seconds * 2 + half-second flag).
#ifndef MVRA_SIM_PROFILE_H_
#define MVRA_SIM_PROFILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/time_value.h"

namespace sim {

inline constexpr std::uint32_t kHalfSecondsPerDay = 172800;
inline constexpr std::uint16_t kMaxSpeed = 0x7FFF;  // 15 bits in a speed item

struct Segment {
  enum class Kind : std::uint8_t {
    kDrive,  // samples with speed and engine values
    kStop,   // the vehicle stands with the engine running: speed 0
    kOff,    // ignition off: nothing recorded; a time stamp on resume
  };
  Kind kind = Kind::kDrive;
  std::uint32_t half_seconds = 0;  // duration; one sample per half-second
  // Drive: sample k (1..n) has speed from + (to - from) * k / n, truncated
  // toward zero, so the last sample has `speed_to`. `speed_from` is usually
  // the speed before the segment; a different value makes a step.
  std::uint16_t speed_from = 0;
  std::uint16_t speed_to = 0;
  // Drive and stop: engine revolutions, ramping the same way.
  std::uint16_t rpm_from = 0;
  std::uint16_t rpm_to = 0;
};

// Constant speed and revolutions.
Segment Drive(std::uint32_t half_seconds, std::uint16_t speed, std::uint16_t rpm);
// Speed ramping from `from` to `to` at constant revolutions.
Segment Ramp(std::uint32_t half_seconds, std::uint16_t from, std::uint16_t to,
             std::uint16_t rpm);
// Standing with the engine at `idle_rpm` (0: engine off but recorder on).
Segment Stop(std::uint32_t half_seconds, std::uint16_t idle_rpm = 0);
// Ignition off: the recorder writes nothing and resumes with a time stamp.
Segment Off(std::uint32_t half_seconds);

struct Operation {
  std::uint32_t driver_code = 0;
  std::uint32_t car_code = 0;
  std::uint32_t serial = 0;
  std::uint16_t tag = 0;              // block tag of the header
  std::uint32_t start_seconds = 0;    // recorder clock, seconds since 1970
  bool start_half = false;            // the operation starts 0.5 s later
  std::uint32_t start_odometer = 0;   // distance units, in the block header
  std::vector<Segment> segments;

  std::uint32_t StartPosition() const { return start_seconds * 2 + (start_half ? 1 : 0); }
  std::uint32_t StartTimeValue() const { return mvra::MakeTimeValue(start_seconds, start_half); }
  // Position after the last recorded sample (a trailing Off is not recorded).
  std::uint32_t EndPosition() const;
};

struct Profile {
  std::vector<Operation> operations;
};

// Empty when the profile is one a recorder can write and the expected
// results describe: operations in time order, each starting after the end of
// the one before, each with at least one recorded sample, speeds within 15
// bits, and all samples within the 15 days of one decode from the first
// operation's day. Otherwise a short reason.
std::string CheckProfile(const Profile& profile);

// A deterministic sample profile for tests and benchmarks.
struct ProfileShape {
  int operations = 3;
  int drivers = 2;              // driver codes cycle over this many
  int cars = 2;                 // car codes cycle over this many
  std::uint32_t first_driver = 12345678;
  std::uint32_t first_car = 4321;
  std::uint32_t start_seconds = 1700000000;  // 2023-11-14 22:13:20
  bool half_second_start = false;            // odd operations start at .5 s
  std::uint32_t drive_minutes = 40;          // driving per operation, about
  std::uint32_t pause_minutes = 30;          // between operations
  bool with_gaps = true;        // an ignition-off pause inside each operation
  std::uint32_t seed = 1;       // varies speeds and durations
};
Profile MakeProfile(const ProfileShape& shape);

// One operation whose speed stream (with its end mark) is exactly `bytes`
// long, rounded down to a multiple of 4 and at least 40: a header, then
// standing samples in runs of 255 (or, for more than 4700 items, one-sample
// items of a speed alternating between 0 and 1), then FF FF FF FF.
Profile ProfileWithSpeedBytes(std::uint32_t bytes, std::uint32_t start_seconds = 1700000000);

// One recorded half-second of an operation (internal to the simulator, also
// handy in tests).
struct RecordedSample {
  std::uint32_t position;
  std::uint16_t speed;
  std::uint16_t rpm;
  bool resumes;  // the first sample after an ignition-off gap
};
std::vector<RecordedSample> RecordSamples(const Operation& op);

// Where the recorder sets its distance marks: it integrates the speed from
// the operation's start (720 = one unit per sample, exactly) and marks the
// sample at which the integral passes each multiple of 100 units. Element j
// is true when sample j carries a mark.
std::vector<bool> RecorderMarks(const std::vector<RecordedSample>& samples);

}  // namespace sim

#endif  // MVRA_SIM_PROFILE_H_
