#include "fleet.h"

#include <algorithm>
#include <cstdio>

#include "base/calendar.h"
#include "card_recording.h"
#include "random.h"

namespace sim {
namespace {

constexpr std::uint32_t kDay = 86400;
constexpr std::uint32_t kTurnaround = 30 * 60;     // between two drivers of a car
constexpr std::uint32_t kLatestEnd = 23 * 3600 + 30 * 60;
constexpr std::uint32_t kShortRest = 10 * 3600;    // a planted rest, plus up to 20 minutes
constexpr std::uint32_t kDailyLimitHalfSeconds = 540 * 120;
constexpr std::uint32_t kRestLimitHalfSeconds = 660 * 120;

// Monday 0 ... Sunday 6 of the day starting at `seconds`.
int Weekday(std::uint32_t seconds) { return static_cast<int>((seconds / kDay + 3) % 7); }

bool WorksOn(Duty duty, int index, int weekday) {
  switch (duty) {
    case Duty::kLongHaul: return weekday < 5;
    case Duty::kRegional: return weekday != 6 && weekday != index % 6;
    case Duty::kCityBus: {
      const int off = index % 7;
      return weekday != off && weekday != (off + 1) % 7;
    }
  }
  return weekday < 5;
}

constexpr const char* kFamilyNames[] = {
    "佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤",
    "吉田", "山田", "佐々木", "山口", "松本", "井上", "木村", "林", "斎藤", "清水"};
constexpr const char* kGivenNames[] = {
    "太郎", "一郎", "健二", "誠", "大輔", "翔太", "花子", "由美", "直樹", "浩",
    "隆", "美咲", "和也", "恵子", "拓也", "裕子", "修", "明美", "剛", "陽子", "亮"};

std::string DriverName(int i) {
  const int f = static_cast<int>(std::size(kFamilyNames));
  const int g = static_cast<int>(std::size(kGivenNames));
  // Every pair once before any repeats: 20 family names by 21 given names.
  return std::string(kFamilyNames[i % f]) + " " + kGivenNames[(i + i / f) % g];
}

std::string CarName(Duty duty, int number) {
  const char* kind = duty == Duty::kLongHaul ? "大型トラック" : duty == Duty::kRegional ? "中型トラック"
                                                                                        : "路線バス";
  return std::string(kind) + " " + std::to_string(number) + "号車";
}

struct DayPlan {
  bool works = false;
  DayBreak planted = DayBreak::kNone;
  std::uint32_t minutes = 0;  // 0: usual
};

struct CarState {
  std::uint32_t odometer = 0;
  std::uint32_t free_at = 0;  // seconds; the end of its last operation
};

struct DriverState {
  std::vector<Operation> operations;
  std::uint32_t last_end = 0;       // position after its last working day
  std::uint32_t last_car = 0;
  std::vector<std::uint32_t> driving;  // half-seconds a day
  std::vector<std::uint32_t> car_of_day;
};

// The plan of every driver's days: which days they work and where the
// breaks go, long days first (their neighbours drive enough).
std::vector<std::vector<DayPlan>> PlanDays(const Fleet& fleet, const FleetShape& shape,
                                           Random& rng) {
  const int days = shape.weeks * 7;
  std::vector<std::vector<DayPlan>> plans(fleet.drivers.size(),
                                          std::vector<DayPlan>(static_cast<std::size_t>(days)));
  bool any_long = false, any_short_break = false;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    std::vector<DayPlan>& p = plans[i];
    const Duty duty = fleet.drivers[i].duty;
    for (int d = 0; d < days; ++d) {
      p[static_cast<std::size_t>(d)].works =
          WorksOn(duty, static_cast<int>(i), Weekday(shape.first_day + static_cast<std::uint32_t>(d) * kDay));
    }
  }
  // Long days: a long-haul Tuesday to Thursday between two working days,
  // three days or more from the last; one in twelve, and at least one in
  // the fleet where any day can take it.
  for (int pass = 0; pass < 2 && !any_long; ++pass) {
    for (std::size_t i = 0; i < plans.size(); ++i) {
      if (fleet.drivers[i].duty != Duty::kLongHaul) continue;
      std::vector<DayPlan>& p = plans[i];
      int last = -10;
      for (int d = 1; d + 1 < days; ++d) {
        const auto k = static_cast<std::size_t>(d);
        const int wd = Weekday(shape.first_day + static_cast<std::uint32_t>(d) * kDay);
        if (wd < 1 || wd > 3 || !p[k - 1].works || !p[k].works || !p[k + 1].works) continue;
        if (d - last < 3 || p[k - 1].planted != DayBreak::kNone) continue;
        if (pass == 0 ? !rng.OneIn(12) : any_long) continue;
        p[k].planted = DayBreak::kLongDriving;
        p[k - 1].minutes = p[k + 1].minutes = kBesideLongDrivingMinutes;
        last = d;
        any_long = true;
      }
    }
  }
  // Short breaks on other days; at least one.
  for (int pass = 0; pass < 2 && !any_short_break; ++pass) {
    for (std::size_t i = 0; i < plans.size(); ++i) {
      if (fleet.drivers[i].duty == Duty::kCityBus) continue;
      for (DayPlan& today : plans[i]) {
        if (!today.works || today.planted != DayBreak::kNone) continue;
        if (pass == 0 ? rng.OneIn(30) : !any_short_break) {
          today.planted = DayBreak::kShortBreak;
          any_short_break = true;
        }
      }
    }
  }
  return plans;
}

Operation ShortTrip(std::uint32_t driver, std::uint32_t car, std::uint32_t start,
                    std::uint32_t odometer) {
  Operation op;
  op.driver_code = driver;
  op.car_code = car;
  op.start_seconds = start;
  op.start_odometer = odometer;
  op.segments = {Stop(5 * 120), Stop(120, 650), Ramp(40, 0, 500, 1300), Drive(40 * 120, 500, 1300),
                 Ramp(40, 500, 0, 1300), Stop(2 * 120)};
  return op;
}

std::string Ymd(std::uint32_t seconds) {
  std::int64_t y = 0;
  int m = 0, d = 0;
  mvra::CivilFromDays(seconds / kDay, &y, &m, &d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", static_cast<int>(y), m, d);
  return text;
}

}  // namespace

Fleet MakeFleet(const FleetShape& shape) {
  Fleet fleet;
  Random rng(std::uint64_t{shape.seed} * 0x9E3779B9u + 23);
  const int days = std::clamp(shape.weeks, 1, kMaxFleetWeeks) * 7;
  for (int i = 0; i < shape.drivers; ++i) {
    const Duty duty = shape.mixed ? kDuties[i % 3] : shape.duty;
    fleet.drivers.push_back({10000001u + static_cast<std::uint32_t>(i), DriverName(i), duty});
  }
  for (int j = 0; j < shape.cars; ++j) {
    const Duty duty = shape.mixed ? kDuties[j % 3] : shape.duty;
    const std::uint32_t code = 1101u + static_cast<std::uint32_t>(j);
    fleet.cars.push_back({code, CarName(duty, j + 1), duty, CarStartOdometer(code)});
  }
  if (fleet.drivers.empty() || fleet.cars.empty()) return fleet;
  std::vector<std::vector<DayPlan>> plans = PlanDays(fleet, shape, rng);

  std::vector<CarState> cars(fleet.cars.size());
  for (std::size_t j = 0; j < cars.size(); ++j) cars[j].odometer = fleet.cars[j].first_odometer;
  std::vector<DriverState> drivers(fleet.drivers.size());
  for (DriverState& s : drivers) {
    s.driving.assign(static_cast<std::size_t>(days), 0);
    s.car_of_day.assign(static_cast<std::size_t>(days), 0);
  }
  // The cars a driver may take: those of the duty (all when none has it),
  // the driver's own first.
  auto pool_of = [&](std::size_t i) {
    std::vector<std::size_t> pool;
    for (std::size_t j = 0; j < fleet.cars.size(); ++j) {
      if (fleet.cars[j].duty == fleet.drivers[i].duty) pool.push_back(j);
    }
    if (pool.empty()) {
      for (std::size_t j = 0; j < fleet.cars.size(); ++j) pool.push_back(j);
    }
    std::size_t rank = 0;  // the driver's place among the drivers of the duty
    for (std::size_t k = 0; k < i; ++k) rank += fleet.drivers[k].duty == fleet.drivers[i].duty;
    std::rotate(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(rank % pool.size()),
                pool.end());
    return pool;
  };
  bool overlap_done = !shape.plant_overlap;
  bool any_short_rest = false;
  bool gap_done = !shape.plant_odometer_gap;
  std::vector<bool> car_used(cars.size(), false);

  for (int d = 0; d < days; ++d) {
    const std::uint32_t midnight = shape.first_day + static_cast<std::uint32_t>(d) * kDay;
    struct Want {
      std::size_t driver;
      std::uint32_t start;
      bool short_rest;
    };
    std::vector<Want> wants;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
      const DayPlan& plan = plans[i][static_cast<std::size_t>(d)];
      if (!plan.works) continue;
      const bool late = fleet.drivers[i].duty == Duty::kCityBus && i / 3 % 2 == 1;
      std::uint32_t start = midnight + UsualStartMinute(fleet.drivers[i].duty, late, rng) * 60;
      const std::uint32_t last_end = drivers[i].last_end;
      // A short rest after yesterday's work, on a day without another
      // break: one day in thirty, and one in the second half of a fleet
      // that has none yet. It ends just after midnight after an early day.
      const bool yesterday = last_end != 0 && last_end / 2 + kDay > midnight;
      const bool short_rest =
          yesterday && plan.planted == DayBreak::kNone && plan.minutes == 0 &&
          (rng.OneIn(30) || (!any_short_rest && d >= days / 2));
      if (short_rest) {
        start = std::max((last_end + 1) / 2 + kShortRest + rng.Below(20) * 60, midnight + 600);
      } else if (last_end != 0) {
        start = std::max(start, (last_end + 1) / 2 + kUsualRestSeconds);
      }
      wants.push_back({i, start, short_rest});
    }
    // Days that carry a planted break (or make one by their driving) take
    // their car first; then the others in the order they start.
    auto planned = [&](const Want& w) {
      const DayPlan& p = plans[w.driver][static_cast<std::size_t>(d)];
      return p.planted != DayBreak::kNone || p.minutes != 0 || w.short_rest;
    };
    std::stable_sort(wants.begin(), wants.end(), [&](const Want& a, const Want& b) {
      if (planned(a) != planned(b)) return planned(a);
      return a.start < b.start;
    });
    for (const Want& want : wants) {
      const std::size_t i = want.driver;
      const DayPlan& plan = plans[i][static_cast<std::size_t>(d)];
      WorkDayPlan wp;
      wp.duty = fleet.drivers[i].duty;
      wp.start_seconds = want.start;
      wp.drivers = {fleet.drivers[i].code};
      wp.driving_minutes = plan.minutes;
      wp.planted = plan.planted;
      wp.seed = rng.Next();
      const WorkDay probe = MakeWorkDay(wp);
      const std::uint32_t length = probe.EndPosition() / 2 + 1 - want.start;
      // The first car of the pool free in time, else the first to come free.
      const std::vector<std::size_t> pool = pool_of(i);
      std::size_t pick = pool.front();
      std::uint32_t start = want.start;
      bool found = false;
      for (std::size_t j : pool) {
        if (cars[j].free_at == 0 || cars[j].free_at + kTurnaround <= start) {
          pick = j;
          found = true;
          break;
        }
      }
      if (!found) {
        for (std::size_t j : pool) {
          if (cars[j].free_at < cars[pick].free_at) pick = j;
        }
        start = cars[pick].free_at + kTurnaround;
      }
      if (start + length > midnight + kLatestEnd) continue;  // no car today: a day off
      if (!gap_done && car_used[pick] && d >= days / 2) {
        // Driving that no card recorded, between this car's last record
        // and this one.
        Planted p;
        p.rule = "unrecorded-distance";
        p.driver = fleet.drivers[i].code;
        p.car = fleet.cars[pick].code;
        p.odometer_before = cars[pick].odometer;
        cars[pick].odometer += 2500 + rng.Below(2000);
        p.odometer_after = cars[pick].odometer;
        p.start = p.end = start * 2;
        fleet.planted.push_back(p);
        gap_done = true;
      }
      wp.start_seconds = start;
      wp.car = fleet.cars[pick].code;
      wp.odometer = cars[pick].odometer;
      WorkDay day = MakeWorkDay(wp);
      cars[pick].odometer = day.odometer;
      cars[pick].free_at = day.EndPosition() / 2 + 1;
      car_used[pick] = true;
      DriverState& s = drivers[i];
      if (want.short_rest && day.StartPosition() - s.last_end < kRestLimitHalfSeconds) {
        fleet.planted.push_back({"rest", fleet.drivers[i].code, s.last_car, s.last_end,
                                 day.StartPosition() - 1, 0, 0, 0});
        any_short_rest = true;
      }
      if (plan.planted == DayBreak::kShortBreak) {
        fleet.planted.push_back({"continuous-driving", fleet.drivers[i].code, wp.car,
                                 day.stretch_start, day.stretch_end, 0, 0, 0});
      }
      s.driving[static_cast<std::size_t>(d)] = day.driving;
      s.car_of_day[static_cast<std::size_t>(d)] = wp.car;
      s.last_end = day.EndPosition();
      s.last_car = wp.car;
      const Operation first = day.operations.front();
      for (Operation& op : day.operations) s.operations.push_back(std::move(op));

      // The same driver in a second car a third into the first operation,
      // on a usual day, in a car free then.
      if (!overlap_done && d >= 1 && plan.planted == DayBreak::kNone && plan.minutes == 0 &&
          !want.short_rest) {
        const std::uint32_t at =
            first.start_seconds + (first.EndPosition() / 2 - first.start_seconds) / 3;
        for (std::size_t j = 0; j < cars.size(); ++j) {
          if (fleet.cars[j].code == wp.car || cars[j].free_at + kTurnaround > at) continue;
          Operation spare = ShortTrip(fleet.drivers[i].code, fleet.cars[j].code, at,
                                      cars[j].odometer);
          cars[j].odometer += DistanceUnits(spare);
          cars[j].free_at = spare.EndPosition() / 2 + 1;
          car_used[j] = true;
          Planted p;
          p.rule = "overlapping-records";
          p.driver = fleet.drivers[i].code;
          p.car = wp.car;
          p.other_car = fleet.cars[j].code;
          p.start = spare.StartPosition();
          p.end = std::min(first.EndPosition(), spare.EndPosition()) - 1;
          fleet.planted.push_back(p);
          FleetCard card;
          card.driver = fleet.drivers[i].code;
          card.first_day = midnight;
          card.file = "D" + std::to_string(card.driver) + "-" + Ymd(midnight) + "-spare.img";
          spare.serial = 9000;
          spare.tag = 1;
          card.profile.operations.push_back(std::move(spare));
          fleet.cards.push_back(std::move(card));
          overlap_done = true;
          break;
        }
      }
    }
  }

  // Long days over the limit where both neighbours drove enough.
  for (std::size_t i = 0; i < drivers.size(); ++i) {
    const DriverState& s = drivers[i];
    for (int d = 1; d + 1 < days; ++d) {
      const auto k = static_cast<std::size_t>(d);
      if (plans[i][k].planted != DayBreak::kLongDriving || s.driving[k] == 0) continue;
      if (s.driving[k - 1] + s.driving[k] <= 2 * kDailyLimitHalfSeconds ||
          s.driving[k] + s.driving[k + 1] <= 2 * kDailyLimitHalfSeconds) {
        continue;
      }
      const std::uint32_t from = (shape.first_day + static_cast<std::uint32_t>(d) * kDay) * 2;
      fleet.planted.push_back({"daily-driving", fleet.drivers[i].code, s.car_of_day[k], from,
                               from + 2 * kDay - 1, 0, 0, 0});
    }
  }
  std::stable_sort(fleet.planted.begin(), fleet.planted.end(),
                   [](const Planted& a, const Planted& b) {
                     return a.driver != b.driver ? a.driver < b.driver : a.start < b.start;
                   });

  // One card per driver and period of kCardDays.
  for (std::size_t i = 0; i < drivers.size(); ++i) {
    std::vector<Operation>& ops = drivers[i].operations;
    for (std::size_t k = 0; k < ops.size();) {
      const std::uint32_t period =
          (ops[k].start_seconds - shape.first_day) / kDay / kCardDays;
      FleetCard card;
      card.driver = fleet.drivers[i].code;
      card.first_day = shape.first_day + period * kCardDays * kDay;
      card.file = "D" + std::to_string(card.driver) + "-" + Ymd(card.first_day) + ".img";
      while (k < ops.size() &&
             (ops[k].start_seconds - shape.first_day) / kDay / kCardDays == period) {
        Operation op = std::move(ops[k++]);
        op.serial = 1000 + static_cast<std::uint32_t>(card.profile.operations.size());
        op.tag = static_cast<std::uint16_t>(card.profile.operations.size() + 1);
        card.profile.operations.push_back(std::move(op));
      }
      fleet.cards.push_back(std::move(card));
    }
  }
  std::stable_sort(fleet.cards.begin(), fleet.cards.end(),
                   [](const FleetCard& a, const FleetCard& b) { return a.file < b.file; });
  return fleet;
}

}  // namespace sim
