#include "work_day.h"

#include <algorithm>
#include <limits>

namespace sim {
namespace {

constexpr std::uint32_t kMinute = 120;  // half-seconds
constexpr std::uint16_t kIdleRpm = 650;

// How the vehicle moves while driving a leg.
struct Pace {
  std::uint16_t low;           // cruising speeds, 0.1 km/h
  std::uint16_t high;
  std::uint32_t every_low;     // driving between two stops in traffic, half-seconds
  std::uint32_t every_high;
  std::uint32_t stand_low;     // such a stop, engine idling, half-seconds
  std::uint32_t stand_high;
};

constexpr Pace PaceOf(Duty duty) {
  switch (duty) {
    case Duty::kLongHaul: return {700, 880, 40 * kMinute, 80 * kMinute, 120, 360};
    case Duty::kRegional: return {400, 700, 10 * kMinute, 25 * kMinute, 60, 240};
    case Duty::kCityBus: return {200, 450, 2 * kMinute, 4 * kMinute, 40, 80};
  }
  return {400, 700, 10 * kMinute, 25 * kMinute, 60, 240};
}

std::uint32_t Between(Random& rng, std::uint32_t low, std::uint32_t high) {
  return low + rng.Below(high - low + 1);
}

std::uint16_t Rpm(std::uint16_t speed) { return static_cast<std::uint16_t>(800 + speed); }

// Builds the operations of one day, segment by segment, keeping the
// position of the next sample.
class DayBuilder {
 public:
  DayBuilder(const WorkDayPlan& plan, Random& rng)
      : plan_(plan), rng_(rng), pace_(PaceOf(plan.duty)), odometer_(plan.odometer) {}

  // A new operation `gap_seconds` after the end of the last one (or at the
  // plan's start).
  void Open(std::uint32_t gap_seconds) {
    Operation op;
    const std::size_t k = day_.operations.size();
    op.driver_code = plan_.drivers.empty() ? 0 : plan_.drivers[k % plan_.drivers.size()];
    op.car_code = plan_.car;
    op.start_seconds = k == 0 ? plan_.start_seconds : (pos_ + 1) / 2 + gap_seconds;
    op.start_odometer = odometer_;
    pos_ = op.StartPosition();
    day_.operations.push_back(std::move(op));
  }

  void Stand(std::uint32_t half_seconds, std::uint16_t rpm = 0) {
    if (half_seconds == 0) return;
    Add(Stop(half_seconds, rpm));
  }

  // Drives `moving` half-seconds (about): from standing, with stops in
  // traffic, back to standing. Returns the position of the first standing
  // sample at its end, where a break begins.
  std::uint32_t Leg(std::uint32_t moving) {
    std::uint32_t left = std::max<std::uint32_t>(moving, 120);
    while (left > 0) {
      std::uint32_t run = std::min(left, Between(rng_, pace_.every_low, pace_.every_high));
      if (left - run < 240) run = left;  // no stub of a run at the end
      left -= run;
      Run(std::max<std::uint32_t>(run, 60));
      if (left > 0) Stand(Between(rng_, pace_.stand_low, pace_.stand_high), kIdleRpm);
    }
    return pos_ - 1;
  }

  // The first moving position of the next leg.
  std::uint32_t position() const { return pos_; }

  void Close() {
    Operation& op = day_.operations.back();
    odometer_ += DistanceUnits(op);
  }

  WorkDay Finish() {
    day_.odometer = odometer_;
    for (const Operation& op : day_.operations) {
      for (const RecordedSample& s : RecordSamples(op)) day_.driving += s.speed != 0 ? 1 : 0;
    }
    return std::move(day_);
  }

  WorkDay& day() { return day_; }
  Random& rng() { return rng_; }

 private:
  void Add(const Segment& s) {
    day_.operations.back().segments.push_back(s);
    pos_ += s.half_seconds;
  }

  // One run of `n` moving half-seconds between standing and standing:
  // every sample of the ramp up and all but the last of the ramp down move.
  void Run(std::uint32_t n) {
    const std::uint32_t up = std::min<std::uint32_t>(20 + rng_.Below(41), n / 3);
    const std::uint32_t down = std::min<std::uint32_t>(20 + rng_.Below(41), n / 3);
    auto speed = static_cast<std::uint16_t>(Between(rng_, pace_.low, pace_.high));
    Add(Ramp(up, 0, speed, Rpm(speed)));
    std::uint32_t cruise = n - up - (down - 1);
    while (cruise > 0) {
      const std::uint32_t piece = std::min(cruise, Between(rng_, 2 * kMinute, 12 * kMinute));
      Add(Drive(piece, speed, Rpm(speed)));
      cruise -= piece;
      const std::uint32_t change = 20 + rng_.Below(41);
      if (cruise > change + 2 * kMinute) {
        const auto next = static_cast<std::uint16_t>(Between(rng_, pace_.low, pace_.high));
        Add(Ramp(change, speed, next, Rpm(next)));
        speed = next;
        cruise -= change;
      }
    }
    Add(Ramp(down, speed, 0, Rpm(speed)));
  }

  const WorkDayPlan& plan_;
  Random& rng_;
  Pace pace_;
  std::uint32_t odometer_;
  std::uint32_t pos_ = 0;
  WorkDay day_;
};

// Minutes cut into `n` parts of about the same size.
std::vector<std::uint32_t> Parts(Random& rng, std::uint32_t minutes, std::uint32_t n) {
  std::vector<std::uint32_t> parts(n, minutes / n);
  parts.back() += minutes % n;
  for (std::uint32_t k = 0; k + 1 < n; ++k) {
    const std::uint32_t shift = rng.Below(parts[k] / 10 + 1);
    parts[k] -= shift;
    parts[k + 1] += shift;
  }
  return parts;
}

void LongHaul(DayBuilder& b, std::uint32_t minutes, DayBreak planted) {
  Random& rng = b.rng();
  const bool long_day = planted == DayBreak::kLongDriving;
  std::vector<std::uint32_t> legs = Parts(rng, minutes, 4);
  if (planted == DayBreak::kShortBreak) {
    const std::uint32_t rest = minutes > 280 + 120 ? minutes - 280 : 120;
    legs = {140, 140, rest / 2, rest - rest / 2};
  }
  b.Open(0);
  b.Stand((long_day ? 10 : Between(rng, 15, 30)) * kMinute);  // loading
  b.Stand(2 * kMinute, kIdleRpm);
  const std::uint32_t first_move = b.position();
  b.Leg(legs[0] * kMinute);
  b.Stand((planted == DayBreak::kShortBreak ? 15 : long_day ? 30 : Between(rng, 30, 40)) * kMinute);
  const std::uint32_t second_end = b.Leg(legs[1] * kMinute);
  b.Stand(3 * kMinute);
  b.Close();
  if (planted == DayBreak::kShortBreak) {
    b.day().stretch_start = first_move;
    b.day().stretch_end = second_end - 1;
  }
  b.Open((long_day ? 45 : Between(rng, 45, 60)) * 60);  // lunch, ignition off
  b.Stand(3 * kMinute);
  b.Stand(2 * kMinute, kIdleRpm);
  b.Leg(legs[2] * kMinute);
  b.Stand((long_day ? 30 : Between(rng, 30, 40)) * kMinute);
  b.Leg(legs[3] * kMinute);
  b.Stand((long_day ? 10 : Between(rng, 20, 30)) * kMinute);  // unloading
  b.Close();
}

void Regional(DayBuilder& b, std::uint32_t minutes, DayBreak planted) {
  Random& rng = b.rng();
  std::vector<std::uint32_t> trips;
  if (planted == DayBreak::kShortBreak) {
    trips = {140, 140, minutes > 280 + 40 ? minutes - 280 : 40};
  } else {
    trips = Parts(rng, minutes, std::clamp<std::uint32_t>(minutes / 80, 3, 5));
  }
  const std::size_t lunch = 1 + rng.Below(static_cast<std::uint32_t>(trips.size() - 1));
  for (std::size_t k = 0; k < trips.size(); ++k) {
    std::uint32_t gap = Between(rng, 30, 50);
    if (k == lunch) gap = Between(rng, 45, 60);
    if (k == 1 && planted == DayBreak::kShortBreak) gap = 15;
    b.Open(gap * 60);
    b.Stand(Between(rng, 3, 8) * kMinute);  // loading at the depot or the customer
    b.Stand(kMinute, kIdleRpm);
    if (k == 0) b.day().stretch_start = b.position();
    // One to three deliveries on the way, engine off.
    const std::uint32_t drops = 1 + rng.Below(3);
    const std::vector<std::uint32_t> parts = Parts(rng, trips[k], drops + 1);
    std::uint32_t end = 0;
    for (std::uint32_t d = 0; d <= drops; ++d) {
      end = b.Leg(parts[d] * kMinute);
      if (d < drops) b.Stand(Between(rng, 3, 8) * kMinute);
    }
    b.Stand(2 * kMinute);
    b.Close();
    if (k == 1) b.day().stretch_end = end - 1;
  }
  if (planted != DayBreak::kShortBreak) b.day().stretch_start = b.day().stretch_end = 0;
}

void CityBus(DayBuilder& b, std::uint32_t minutes) {
  Random& rng = b.rng();
  const std::uint32_t count = std::max<std::uint32_t>(4, minutes / 35);
  const std::vector<std::uint32_t> trips = Parts(rng, minutes, count);
  const std::uint32_t half = count / 2;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (k == 0 || k == half) {
      if (k == half) {
        b.Stand(2 * kMinute);
        b.Close();
      }
      b.Open(Between(rng, 45, 60) * 60);
      b.Stand(3 * kMinute);
      b.Stand(kMinute, kIdleRpm);
    } else {
      b.Stand(Between(rng, 12, 15) * kMinute);  // layover at the terminus
    }
    b.Leg(trips[k] * kMinute);
  }
  b.Stand(2 * kMinute);
  b.Close();
}

}  // namespace

const char* DutyName(Duty duty) {
  switch (duty) {
    case Duty::kLongHaul: return "long-haul";
    case Duty::kRegional: return "regional";
    case Duty::kCityBus: return "city-bus";
  }
  return "regional";
}

bool DutyOfName(std::string_view name, Duty* duty) {
  for (Duty d : kDuties) {
    if (name == DutyName(d)) {
      *duty = d;
      return true;
    }
  }
  return false;
}

std::uint32_t UsualDrivingMinutes(Duty duty, Random& rng) {
  switch (duty) {
    case Duty::kLongHaul: return Between(rng, 400, 470);
    case Duty::kRegional: return Between(rng, 240, 400);
    case Duty::kCityBus: return Between(rng, 240, 360);
  }
  return 300;
}

std::uint32_t UsualStartMinute(Duty duty, bool late_shift, Random& rng) {
  switch (duty) {
    case Duty::kLongHaul: return Between(rng, 4 * 60 + 30, 6 * 60 + 30);
    case Duty::kRegional: return Between(rng, 7 * 60, 8 * 60 + 30);
    case Duty::kCityBus:
      return late_shift ? Between(rng, 12 * 60, 13 * 60) : Between(rng, 5 * 60 + 30, 6 * 60 + 30);
  }
  return 8 * 60;
}

std::uint32_t DistanceUnits(const Operation& op) {
  std::uint64_t sum = 0;
  for (const RecordedSample& s : RecordSamples(op)) sum += s.speed;
  return static_cast<std::uint32_t>(sum / 720);
}

WorkDay MakeWorkDay(const WorkDayPlan& plan) {
  Random rng(plan.seed);
  std::uint32_t minutes = plan.driving_minutes;
  if (minutes == 0) minutes = UsualDrivingMinutes(plan.duty, rng);
  if (plan.planted == DayBreak::kLongDriving) minutes = kLongDrivingMinutes;
  DayBuilder b(plan, rng);
  switch (plan.duty) {
    case Duty::kLongHaul: LongHaul(b, minutes, plan.planted); break;
    case Duty::kRegional: Regional(b, minutes, plan.planted); break;
    case Duty::kCityBus: CityBus(b, minutes); break;
  }
  return b.Finish();
}

}  // namespace sim
