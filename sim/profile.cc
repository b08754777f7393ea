/*
 * Builds driving profiles and plays them back as the half-second samples a recorder would take.
 * The segment helpers describe stretches of time, RecordSamples expands them into positioned
 * samples, and RecorderMarks integrates the speeds of those samples to place the distance marks.
 * CheckProfile tests the order and limits a profile must keep. MakeProfile generates seeded trips
 * and uses EndPosition and RecordSamples on each finished operation to place the next start and
 * odometer, so segments must be complete before that step.
 */
#include "profile.h"

#include <algorithm>
#include <cstdint>

#include "random.h"

namespace sim {
namespace {

// Value k of n along a ramp that ends at `to`; truncation toward zero.
std::uint16_t RampValue(std::uint16_t from, std::uint16_t to, std::uint32_t k, std::uint32_t n) {
  // Signed 64-bit, so that falling ramps work and the product cannot overflow: from 100 to 0, step
  // 1 of 3 gives 100 - 33 = 67. n must not be 0.
  const std::int64_t d = static_cast<std::int64_t>(to) - from;
  return static_cast<std::uint16_t>(from + d * k / n);
}

// Limit of the samples one decode can hold, counted from the first day.
constexpr std::uint64_t kSeriesSamples = 2592000;

}  // namespace

Segment Drive(std::uint32_t half_seconds, std::uint16_t speed, std::uint16_t rpm) {
  return Segment{Segment::Kind::kDrive, half_seconds, speed, speed, rpm, rpm};
}

Segment Ramp(std::uint32_t half_seconds, std::uint16_t from, std::uint16_t to, std::uint16_t rpm) {
  return Segment{Segment::Kind::kDrive, half_seconds, from, to, rpm, rpm};
}

Segment Stop(std::uint32_t half_seconds, std::uint16_t idle_rpm) {
  return Segment{Segment::Kind::kStop, half_seconds, 0, 0, idle_rpm, idle_rpm};
}

Segment Off(std::uint32_t half_seconds) {
  return Segment{Segment::Kind::kOff, half_seconds, 0, 0, 0, 0};
}

std::uint32_t Operation::EndPosition() const {
  std::uint32_t pos = StartPosition();
  std::uint32_t end = pos;
  for (const Segment& s : segments) {
    pos += s.half_seconds;
    // An Off counts only once something recorded follows it: from 0, Drive 10, Off 5, Drive 10,
    // Off 5 ends at 25, not 30.
    if (s.kind != Segment::Kind::kOff) end = pos;
  }
  return end;
}

std::vector<RecordedSample> RecordSamples(const Operation& op) {
  std::vector<RecordedSample> out;
  std::uint32_t pos = op.StartPosition();
  bool resumes = false;
  for (const Segment& s : op.segments) {
    if (s.kind == Segment::Kind::kOff) {
      pos += s.half_seconds;
      // Stays set until the next sample takes it, so consecutive Off segments give one resume; an
      // empty Off leaves no gap and sets nothing.
      if (s.half_seconds != 0) resumes = true;
      continue;
    }
    for (std::uint32_t k = 1; k <= s.half_seconds; ++k) {
      std::uint16_t speed = 0;
      if (s.kind == Segment::Kind::kDrive) {
        speed = std::min(RampValue(s.speed_from, s.speed_to, k, s.half_seconds), kMaxSpeed);
      }
      const std::uint16_t rpm = RampValue(s.rpm_from, s.rpm_to, k, s.half_seconds);
      // A gap before the first sample is written as a stamp after the header.
      out.push_back(RecordedSample{pos, speed, rpm, resumes});
      resumes = false;
      ++pos;
    }
  }
  return out;
}

std::vector<bool> RecorderMarks(const std::vector<RecordedSample>& samples) {
  std::vector<bool> marks(samples.size(), false);
  constexpr std::uint64_t kPerMark = 720 * 100;  // speed sum of 100 units
  std::uint64_t sum = 0;
  for (std::size_t j = 0; j < samples.size(); ++j) {
    const std::uint64_t before = sum / kPerMark;
    sum += samples[j].speed;
    // At speed 720 the sum reaches 72000 with the 100th sample, so marks[99] is set. The top
    // speed, 32767, is below 72000, so a sample crosses at most one multiple and one flag is
    // enough.
    marks[j] = sum / kPerMark != before;
  }
  return marks;
}

std::string CheckProfile(const Profile& profile) {
  if (profile.operations.empty()) return "no operation";
  const std::uint64_t first = profile.operations.front().StartPosition();
  // Midnight of the first day, from which the 15 days count: a profile starting at noon has only
  // 14.5 days left.
  const std::uint64_t base = first - first % kHalfSecondsPerDay;
  std::uint64_t previous_end = 0;
  for (std::size_t i = 0; i < profile.operations.size(); ++i) {
    const Operation& op = profile.operations[i];
    if (op.start_seconds > 0x7FFFFFFFu) return "start time beyond 31 bits";
    // EndPosition is already one past the last sample, and equality is refused too: after an end
    // at 25 the next operation may start at 26 at the earliest.
    if (i > 0 && op.StartPosition() <= previous_end) {
      return "operation " + std::to_string(i) + " starts before the previous one ends";
    }
    bool recorded = false;
    for (const Segment& s : op.segments) {
      if (s.half_seconds == 0) return "operation " + std::to_string(i) + " has an empty segment";
      if (s.kind != Segment::Kind::kOff) recorded = true;
      if (s.kind == Segment::Kind::kDrive && (s.speed_from > kMaxSpeed || s.speed_to > kMaxSpeed)) {
        return "operation " + std::to_string(i) + " has a speed beyond 15 bits";
      }
    }
    if (!recorded) return "operation " + std::to_string(i) + " records nothing";
    previous_end = op.EndPosition();
    // The end is exclusive, so a profile that fills all 2592000 positions still passes.
    if (previous_end - base > kSeriesSamples) return "profile spans more than 15 days";
  }
  return "";
}

Profile MakeProfile(const ProfileShape& shape) {
  Random rng(shape.seed);
  Profile p;
  std::uint32_t seconds = shape.start_seconds;
  std::uint32_t odometer = 100000 + rng.Below(50000);
  for (int i = 0; i < shape.operations; ++i) {
    Operation op;
    // The max keeps a driver count of 0 from dividing by zero.
    op.driver_code = shape.first_driver + static_cast<std::uint32_t>(i % std::max(1, shape.drivers));
    op.car_code = shape.first_car + static_cast<std::uint32_t>(i % std::max(1, shape.cars));
    op.serial = 1000 + static_cast<std::uint32_t>(i);
    op.tag = static_cast<std::uint16_t>(i + 1);
    op.start_seconds = seconds;
    op.start_half = shape.half_second_start && (i % 2 == 1);
    op.start_odometer = odometer;

    const std::uint32_t drive = std::max<std::uint32_t>(1, shape.drive_minutes) * 120;
    std::uint32_t left = drive;
    std::uint16_t speed = 0;
    op.segments.push_back(Stop(20 + rng.Below(40), 600));
    while (left > 0) {
      const std::uint32_t len = std::min(left, 120 + rng.Below(1200));
      // One stretch in five brings the car to a stop; the others aim for 20.0 to 109.9 km/h.
      const auto target = static_cast<std::uint16_t>(rng.Below(5) == 0 ? 0 : 200 + rng.Below(900));
      const std::uint32_t ramp = std::min(len, 20 + rng.Below(60));
      op.segments.push_back(Ramp(ramp, speed, target, static_cast<std::uint16_t>(800 + target)));
      if (len > ramp) {
        op.segments.push_back(target == 0 ? Stop(len - ramp, 650)
                                          : Drive(len - ramp, target,
                                                  static_cast<std::uint16_t>(900 + target)));
      }
      speed = target;
      left -= len;
      // True for the one stretch that crosses the halfway point, unless it is also the last. With
      // drive 4800, going from 2900 left to 2200 crosses 2400 and puts the gap here.
      if (shape.with_gaps && left > 0 && left <= drive / 2 && left + len > drive / 2) {
        if (speed != 0) {
          // The car stands before the ignition goes off. These 30 samples are not taken from
          // `left`, so the driving time is only approximate.
          op.segments.push_back(Ramp(30, speed, 0, 700));
          speed = 0;
        }
        op.segments.push_back(Off(600 + rng.Below(1200)));
      }
    }
    if (speed != 0) op.segments.push_back(Ramp(30, speed, 0, 700));
    op.segments.push_back(Stop(20, 600));

    // The next operation starts after this one's end plus the pause.
    const std::uint32_t end_seconds = op.EndPosition() / 2 + 1;
    std::uint32_t units = 0;
    for (const RecordedSample& s : RecordSamples(op)) units += s.speed;
    // A speed sum of 720 is one distance unit: 72 km/h for half a second covers 10 m. The fraction
    // is dropped at each operation.
    odometer += units / 720;
    // The extra second in end_seconds keeps the start past the previous end even with no pause and
    // a draw of 0: an end at position 101 gives second 51, position 102.
    seconds = end_seconds + shape.pause_minutes * 60 + rng.Below(60);
    p.operations.push_back(std::move(op));
  }
  return p;
}

Profile ProfileWithSpeedBytes(std::uint32_t bytes, std::uint32_t start_seconds) {
  // The minimum is applied before rounding, so at least one item remains: 47 becomes 44, less 32
  // for the header and 4 for the end mark, which leaves 2 items.
  bytes = std::max<std::uint32_t>(bytes, 40) & ~3u;
  const std::uint32_t items = (bytes - 32 - 4) / 4;
  Operation op;
  op.driver_code = 1;
  op.car_code = 1;
  op.start_seconds = start_seconds;
  if (items <= 4700) {
    op.segments.push_back(Stop(255 * items, 0));  // runs of 255: under 14 days
  } else {
    // One sample per item: a speed alternating between 0 and 0.1 km/h.
    op.segments.reserve(items);
    // The speed changes with every sample, so neighbours cannot share a run. With one sample per
    // item, a profile that must pass CheckProfile can hold at most 2592000 items, less the
    // positions between midnight and the start.
    for (std::uint32_t k = 0; k < items; ++k) op.segments.push_back(Drive(1, k & 1, 0));
  }
  Profile p;
  p.operations.push_back(std::move(op));
  return p;
}

}  // namespace sim
