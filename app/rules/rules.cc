#include "app/rules/rules.h"

#include <algorithm>
#include <map>

#include "base/calendar.h"

namespace mvra::app::rules {
namespace {

constexpr std::uint32_t kHalfSecondsPerDay = 172800;
constexpr std::uint32_t kDaysPerWeek = 7;

// Hours to two decimals from half-seconds, rounded down so that a figure
// just over a limit never prints as the limit itself.
std::int64_t Hours100(std::uint64_t half_seconds) {
  return static_cast<std::int64_t>(half_seconds * 100 / kHalfSecondsPerHour);
}

Finding Make(Rule rule, std::uint32_t start, std::uint32_t end, std::int64_t value, int decimals,
             const char* unit, std::string what = {}) {
  Finding f;
  f.rule = rule;
  f.start = start;
  f.end = end;
  f.value = value;
  f.decimals = decimals;
  f.unit = unit;
  f.what = std::move(what);
  return f;
}

// Calls `run(first, last)` for every maximal run of samples for which
// `in(sample)` holds; indices into the series, `last` inclusive.
template <typename In, typename Run>
void ForEachRun(const Series& series, In in, Run run) {
  const std::size_t n = series.samples.size();
  for (std::size_t i = 0; i < n;) {
    if (!in(series.samples[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j + 1 < n && in(series.samples[j + 1])) ++j;
    run(i, j);
    i = j + 1;
  }
}

std::uint16_t Peak(const Series& series, std::size_t first, std::size_t last) {
  std::uint16_t peak = 0;
  for (std::size_t k = first; k <= last; ++k) peak = std::max(peak, series.samples[k].speed);
  return peak;
}

}  // namespace

const char* RuleName(Rule rule) {
  switch (rule) {
    case Rule::kContinuousDriving: return "continuous-driving";
    case Rule::kDailyDriving: return "daily-driving";
    case Rule::kWeeklyDriving: return "weekly-driving";
    case Rule::kBindingTime: return "binding-time";
    case Rule::kMonthlyBindingTime: return "monthly-binding-time";
    case Rule::kRest: return "rest";
    case Rule::kSpeeding: return "speeding";
    case Rule::kIdling: return "idling";
    case Rule::kSuspectData: return "suspect-data";
    case Rule::kOverlappingRecords: return "overlapping-records";
    case Rule::kUnrecordedDistance: return "unrecorded-distance";
  }
  return "unknown";
}

bool RuleOfName(std::string_view name, Rule* rule) {
  for (Rule r : {Rule::kContinuousDriving, Rule::kDailyDriving, Rule::kWeeklyDriving,
                 Rule::kBindingTime, Rule::kMonthlyBindingTime, Rule::kRest, Rule::kSpeeding, Rule::kIdling,
                 Rule::kSuspectData, Rule::kOverlappingRecords, Rule::kUnrecordedDistance}) {
    if (name == RuleName(r)) {
      *rule = r;
      return true;
    }
  }
  return false;
}

const char* FindingUnit(std::string_view unit) {
  for (const char* u : {"h", "km/h", "min", "km"}) {
    if (unit == u) return u;
  }
  return "";
}

std::uint32_t FirstMovement(const Series& series) {
  for (std::size_t i = 0; i < series.samples.size(); ++i) {
    if (series.samples[i].speed != 0) return series.first + static_cast<std::uint32_t>(i);
  }
  return 0;
}

std::uint32_t DrivingTime(const Series& series) {
  std::uint32_t moving = 0;
  for (const Sample& s : series.samples) moving += s.speed != 0 ? 1 : 0;
  return moving;
}

std::uint32_t RunningTime(const Series& series) {
  const std::size_t n = series.samples.size();
  std::size_t m = 0;
  while (m < n && series.samples[m].speed == 0) ++m;
  if (m == n) return 0;
  std::uint64_t breaks = 0;
  std::uint64_t standing = 0;  // the current run of stopped samples
  for (std::size_t k = m; k < n; ++k) {
    if (series.samples[k].speed == 0) {
      ++standing;
      continue;
    }
    if (standing >= kRunningTimeStop) breaks += standing;
    standing = 0;
  }
  // The run the data ends in is no running either.
  return static_cast<std::uint32_t>(n - m - breaks - standing);
}

PeakSpeed HighestSpeed(const Series& series) {
  PeakSpeed peak{0, series.first};
  for (std::size_t i = 0; i < series.samples.size(); ++i) {
    if (series.samples[i].speed > peak.speed) {
      peak.speed = series.samples[i].speed;
      peak.at = series.first + static_cast<std::uint32_t>(i);
    }
  }
  return peak;
}

std::vector<Stop> Standstills(const Series& series, std::uint32_t minimum) {
  std::vector<Stop> out;
  const std::size_t n = series.samples.size();
  std::size_t i = 0;
  while (i < n && series.samples[i].speed == 0) ++i;  // before the first movement
  while (i < n) {
    if (series.samples[i].speed != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && series.samples[j].speed == 0) ++j;
    const bool to_end = j == n;
    if (to_end || j - i >= minimum) {
      out.push_back({series.first + static_cast<std::uint32_t>(i),
                     series.first + static_cast<std::uint32_t>(j - 1), to_end});
    }
    i = j;
  }
  return out;
}

std::vector<Stop> StopsOf(std::span<const Stop> standstills, std::uint32_t minimum) {
  std::vector<Stop> out;
  for (const Stop& s : standstills) {
    if (s.end >= s.start && s.end - s.start + 1 >= minimum) out.push_back(s);
  }
  return out;
}

std::vector<Stretch> DrivingStretches(std::span<const Stop> stops, std::uint32_t first_move,
                                      std::uint32_t data_end, const Thresholds& limits) {
  std::vector<Stretch> out;
  if (first_move == 0 || first_move >= data_end) return out;
  const std::uint64_t minimum = std::uint64_t{limits.break_minimum_minutes} * kHalfSecondsPerMinute;
  const std::uint64_t total = std::uint64_t{limits.break_total_minutes} * kHalfSecondsPerMinute;
  std::uint32_t from = first_move;  // start of the current stretch
  std::uint64_t breaks = 0;         // breaks counted in it so far
  for (const Stop& stop : stops) {
    if (stop.end < stop.start || stop.start < from) continue;  // before the stretch
    const std::uint64_t length = std::uint64_t{stop.end} - stop.start + 1;
    if (length >= minimum) breaks += length;
    if (breaks < total && !stop.to_end) continue;
    // The stretch ends where this break starts; its driving is everything
    // from its start to here less the breaks taken inside it.
    const std::uint64_t span = std::uint64_t{stop.start} - from;
    const std::uint64_t inside = breaks - (length >= minimum ? length : 0);
    Stretch s;
    s.start = from;
    s.end = stop.start == 0 ? 0 : stop.start - 1;
    s.driving = static_cast<std::uint32_t>(span > inside ? span - inside : 0);
    s.breaks = static_cast<std::uint32_t>(inside);
    if (s.driving > 0) out.push_back(s);
    if (stop.to_end) return out;
    // The next stretch begins with the movement after this break.
    from = stop.end + 1;
    breaks = 0;
  }
  // The data ends while the stretch is still going on.
  if (data_end > from) {
    const std::uint64_t span = std::uint64_t{data_end} - from;
    Stretch s;
    s.start = from;
    s.end = data_end - 1;
    s.driving = static_cast<std::uint32_t>(span > breaks ? span - breaks : 0);
    s.breaks = static_cast<std::uint32_t>(breaks);
    if (s.driving > 0) out.push_back(s);
  }
  return out;
}

std::vector<Stretch> DriverStretches(std::span<const DrivingPiece> pieces,
                                     const Thresholds& limits) {
  std::vector<Stretch> out;
  std::vector<Stop> chain;       // the stops of the chained records
  std::uint32_t chain_first = 0; // first movement of the chain; 0: no chain
  std::uint32_t chain_end = 0;   // end of its last record
  auto flush = [&] {
    if (chain_first != 0) {
      std::vector<Stretch> more = DrivingStretches(chain, chain_first, chain_end, limits);
      out.insert(out.end(), more.begin(), more.end());
    }
    chain.clear();
    chain_first = 0;
  };
  for (const DrivingPiece& p : pieces) {
    if (p.first_move == 0 || p.first_move >= p.end) continue;
    if (chain_first != 0 && p.first_move <= chain_end) flush();
    if (chain_first == 0) {
      chain_first = p.first_move;
    } else {
      // Standing from the end of the chain (or from the start of the stop
      // it ended in) to this record's first movement.
      std::uint32_t from = chain_end;
      if (!chain.empty() && chain.back().to_end) {
        from = chain.back().start;
        chain.pop_back();
      }
      chain.push_back({from, p.first_move - 1, false});
    }
    for (const Stop& s : p.stops) {
      // A stop that runs to the end of the data ends on the end position.
      if (s.start >= p.first_move && s.end <= p.end && s.start <= s.end) chain.push_back(s);
    }
    chain_end = p.end;
  }
  flush();
  return out;
}

Stretch LongestStretch(std::span<const Stretch> stretches) {
  Stretch best;
  for (const Stretch& s : stretches) {
    if (s.driving > best.driving) best = s;
  }
  return best;
}

std::vector<Finding> ContinuousDriving(std::span<const Stretch> stretches,
                                       const Thresholds& limits) {
  std::vector<Finding> out;
  const std::uint64_t limit = std::uint64_t{limits.continuous_driving_minutes} * kHalfSecondsPerMinute;
  for (const Stretch& s : stretches) {
    if (s.driving > limit) {
      out.push_back(Make(Rule::kContinuousDriving, s.start, s.end, Hours100(s.driving), 2, "h",
                         "driving without the breaks due"));
    }
  }
  return out;
}

std::vector<Finding> Speeding(const Series& series, const Thresholds& limits) {
  std::vector<Finding> out;
  const std::uint32_t limit = limits.speed_limit_kmh * 10;
  const std::size_t longest = std::size_t{limits.speeding_seconds} * 2;
  ForEachRun(
      series, [&](const Sample& s) { return s.speed > limit; },
      [&](std::size_t first, std::size_t last) {
        if (last - first + 1 <= longest) return;
        out.push_back(Make(Rule::kSpeeding, series.first + static_cast<std::uint32_t>(first),
                           series.first + static_cast<std::uint32_t>(last),
                           Peak(series, first, last), 1, "km/h", "peak"));
      });
  return out;
}

std::vector<Finding> Idling(const Series& series, const Thresholds& limits) {
  std::vector<Finding> out;
  const std::size_t longest = std::size_t{limits.idling_minutes} * kHalfSecondsPerMinute;
  ForEachRun(
      series, [](const Sample& s) { return s.speed == 0 && s.engine != 0; },
      [&](std::size_t first, std::size_t last) {
        const std::size_t length = last - first + 1;
        if (length <= longest) return;
        // Minutes to one decimal.
        out.push_back(Make(Rule::kIdling, series.first + static_cast<std::uint32_t>(first),
                           series.first + static_cast<std::uint32_t>(last),
                           static_cast<std::int64_t>(length * 10 / kHalfSecondsPerMinute), 1,
                           "min", "engine turning at standstill"));
      });
  return out;
}

std::vector<Finding> SuspectSeries(const Series& series, const Thresholds& limits) {
  std::vector<Finding> out;
  const std::uint32_t limit = limits.suspect_speed_kmh * 10;
  ForEachRun(
      series, [&](const Sample& s) { return s.speed > limit; },
      [&](std::size_t first, std::size_t last) {
        out.push_back(Make(Rule::kSuspectData, series.first + static_cast<std::uint32_t>(first),
                           series.first + static_cast<std::uint32_t>(last),
                           Peak(series, first, last), 1, "km/h", "speed no vehicle reaches"));
      });
  for (std::size_t i = 1; i < series.samples.size(); ++i) {
    const std::uint32_t before = series.samples[i - 1].distance;
    const std::uint32_t now = series.samples[i].distance;
    if (now < before) {
      const std::uint32_t at = series.first + static_cast<std::uint32_t>(i);
      out.push_back(Make(Rule::kSuspectData, at - 1, at, now - std::int64_t{before}, 2, "km",
                         "distance runs back"));
    }
  }
  std::sort(out.begin(), out.end(),
            [](const Finding& a, const Finding& b) { return a.start < b.start; });
  return out;
}

std::vector<Finding> SuspectOdometer(std::int64_t start_units, std::int64_t end_units,
                                     std::uint32_t start, std::uint32_t end) {
  if (end_units >= start_units) return {};
  return {Make(Rule::kSuspectData, start, end, end_units - start_units, 2, "km",
               "odometer ends below its start")};
}

std::vector<std::uint32_t> DrivingPerDay(const Series& series, std::uint32_t first_day) {
  std::vector<std::uint32_t> days;
  for (std::size_t i = 0; i < series.samples.size(); ++i) {
    if (series.samples[i].speed == 0) continue;
    const std::uint32_t at = series.first + static_cast<std::uint32_t>(i);
    if (at < first_day) continue;
    const std::size_t d = (at - first_day) / kHalfSecondsPerDay;
    if (d >= days.size()) days.resize(d + 1, 0);
    ++days[d];
  }
  return days;
}

std::vector<Finding> DailyDriving(const DrivingDays& days, const Thresholds& limits) {
  std::vector<Finding> out;
  const std::uint64_t limit = std::uint64_t{limits.daily_driving_minutes} * kHalfSecondsPerMinute;
  const std::size_t n = days.half_seconds.size();
  auto at = [&](std::size_t d, int offset) -> std::uint64_t {
    if (offset < 0 && d == 0) return 0;
    const std::size_t k = offset < 0 ? d - 1 : d + static_cast<std::size_t>(offset);
    return k < n ? days.half_seconds[k] : 0;
  };
  for (std::size_t d = 0; d < n; ++d) {
    const std::uint64_t today = days.half_seconds[d];
    if (today == 0) continue;
    // Averages of two days exceed the limit when their sum exceeds twice it.
    const std::uint64_t with_before = at(d, -1) + today;
    const std::uint64_t with_after = today + at(d, 1);
    if (with_before <= 2 * limit || with_after <= 2 * limit) continue;
    const std::uint32_t start = days.first_day + static_cast<std::uint32_t>(d) * kHalfSecondsPerDay;
    out.push_back(Make(Rule::kDailyDriving, start, start + kHalfSecondsPerDay - 1,
                       Hours100(std::min(with_before, with_after) / 2), 2, "h",
                       "average driving with the day before and after"));
  }
  return out;
}

std::vector<Finding> WeeklyDriving(const DrivingDays& days, const Thresholds& limits) {
  std::vector<Finding> out;
  if (days.half_seconds.empty()) return out;
  // Day numbers since 1970-01-01, a Thursday: (day + 3) % 7 is 0 on Mondays.
  const std::uint32_t first = days.first_day / kHalfSecondsPerDay;
  std::map<std::uint32_t, std::uint64_t> weeks;  // Monday's day number -> driving
  for (std::size_t d = 0; d < days.half_seconds.size(); ++d) {
    if (days.half_seconds[d] == 0) continue;
    const std::uint32_t day = first + static_cast<std::uint32_t>(d);
    weeks[day - (day + 3) % kDaysPerWeek] += days.half_seconds[d];
  }
  const std::uint64_t limit = std::uint64_t{limits.weekly_driving_minutes} * kHalfSecondsPerMinute;
  for (const auto& [monday, driving] : weeks) {
    const auto next = weeks.find(monday + kDaysPerWeek);
    const std::uint64_t two = driving + (next == weeks.end() ? 0 : next->second);
    if (two <= 2 * limit) continue;
    const std::uint32_t start = monday * kHalfSecondsPerDay;
    out.push_back(Make(Rule::kWeeklyDriving, start, start + 2 * kDaysPerWeek * kHalfSecondsPerDay - 1,
                       Hours100(two / 2), 2, "h", "average weekly driving over two weeks"));
  }
  return out;
}

std::vector<WorkingDay> WorkingDays(std::vector<Work> work) {
  std::sort(work.begin(), work.end(),
            [](const Work& a, const Work& b) { return a.start < b.start; });
  std::vector<WorkingDay> days;
  for (const Work& w : work) {
    if (w.end < w.start) continue;
    if (!days.empty() && w.start / kHalfSecondsPerDay == days.back().start / kHalfSecondsPerDay) {
      days.back().end = std::max(days.back().end, w.end);
    } else {
      days.push_back({w.start, w.end});
    }
  }
  return days;
}

std::uint32_t BindingTime(const WorkingDay& day) { return day.end - day.start + 1; }

std::uint32_t Rest(const WorkingDay& day, const WorkingDay& next) {
  // From the half-second after the last end to the one before the next
  // day's first start.
  return next.start > day.end + 1 ? next.start - (day.end + 1) : 0;
}

std::vector<Finding> BindingAndRest(std::vector<Work> work, const Thresholds& limits) {
  std::vector<Finding> out;
  const std::vector<WorkingDay> days = WorkingDays(std::move(work));
  const std::uint64_t binding = std::uint64_t{limits.binding_minutes} * kHalfSecondsPerMinute;
  const std::uint64_t rest = std::uint64_t{limits.rest_minutes} * kHalfSecondsPerMinute;
  for (std::size_t k = 0; k < days.size(); ++k) {
    const std::uint64_t length = BindingTime(days[k]);
    if (length > binding) {
      out.push_back(Make(Rule::kBindingTime, days[k].start, days[k].end, Hours100(length), 2, "h",
                         "first start to last end"));
    }
    if (k + 1 == days.size()) continue;
    const std::uint32_t from = days[k].end + 1;
    const std::uint32_t to = days[k + 1].start;
    const std::uint64_t gap = Rest(days[k], days[k + 1]);
    if (gap < rest) {
      out.push_back(Make(Rule::kRest, from, to > from ? to - 1 : from, Hours100(gap), 2, "h",
                         "rest between working days"));
    }
  }
  return out;
}

std::vector<Finding> MonthlyBinding(std::span<const WorkingDay> days, const Thresholds& limits) {
  std::vector<Finding> out;
  const std::uint64_t limit = std::uint64_t{limits.monthly_binding_minutes} * kHalfSecondsPerMinute;
  // Each month's first day (days since 1970) -> binding time.
  std::map<std::int64_t, std::uint64_t> months;
  for (const WorkingDay& d : days) {
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(d.start / kHalfSecondsPerDay, &year, &month, &day);
    months[DaysFromCivil(year, month, 1)] += BindingTime(d);
  }
  for (const auto& [first, binding] : months) {
    if (binding <= limit) continue;
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(first, &year, &month, &day);
    const std::int64_t next = month == 12 ? DaysFromCivil(year + 1, 1, 1)
                                          : DaysFromCivil(year, month + 1, 1);
    const auto start = static_cast<std::uint32_t>(first * kHalfSecondsPerDay);
    const auto end = static_cast<std::uint32_t>(next * kHalfSecondsPerDay - 1);
    out.push_back(Make(Rule::kMonthlyBindingTime, start, end, Hours100(binding), 2, "h",
                       "binding time of the month"));
  }
  return out;
}

std::vector<std::uint32_t> CoveredPerDay(std::vector<Work> work, std::uint32_t first_day) {
  std::sort(work.begin(), work.end(),
            [](const Work& a, const Work& b) { return a.start < b.start; });
  std::vector<std::uint32_t> days;
  auto add = [&](std::uint32_t from, std::uint32_t to) {  // inclusive, from >= first_day
    while (from <= to) {
      const std::size_t d = (from - first_day) / kHalfSecondsPerDay;
      const std::uint32_t day_end =
          first_day + static_cast<std::uint32_t>(d + 1) * kHalfSecondsPerDay - 1;
      const std::uint32_t last = std::min(to, day_end);
      if (d >= days.size()) days.resize(d + 1, 0);
      days[d] += last - from + 1;
      if (last == to) break;
      from = last + 1;
    }
  };
  bool open = false;
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  for (const Work& w : work) {
    if (w.end < w.start || w.end < first_day) continue;
    const std::uint32_t start = std::max(w.start, first_day);
    if (open && start <= to + std::uint64_t{1}) {
      to = std::max(to, w.end);
      continue;
    }
    if (open) add(from, to);
    open = true;
    from = start;
    to = w.end;
  }
  if (open) add(from, to);
  return days;
}

std::vector<Overlap> OverlappingRecords(std::span<const Work> work) {
  std::vector<Overlap> out;
  std::size_t furthest = 0;  // the earlier record whose span reaches furthest
  bool any = false;
  for (std::size_t k = 0; k < work.size(); ++k) {
    const Work& w = work[k];
    if (w.end < w.start) continue;
    if (any && w.start <= work[furthest].end) {
      const std::uint32_t end = std::min(w.end, work[furthest].end);
      out.push_back({k, furthest,
                     Make(Rule::kOverlappingRecords, w.start, end,
                          Hours100(std::uint64_t{end} - w.start + 1), 2, "h",
                          "the driver in two records at once")});
    }
    if (!any || w.end > work[furthest].end) furthest = k;
    any = true;
  }
  return out;
}

std::vector<Gap> UnrecordedDistance(std::span<const Leg> legs, const Thresholds& limits) {
  std::vector<Gap> out;
  for (std::size_t k = 1; k < legs.size(); ++k) {
    const Leg& before = legs[k - 1];
    const Leg& now = legs[k];
    // A car in two records at once has no distance between them to check.
    if (now.start <= before.end) continue;
    const std::int64_t gap = now.start_units - before.end_units;
    if (gap <= std::int64_t{limits.odometer_gap_units}) continue;
    // The finding stands at the start of the record after the gap: when the
    // distance was driven is not known.
    out.push_back({k, k - 1,
                   Make(Rule::kUnrecordedDistance, now.start, now.start, gap, 2,
                        "km", "the odometer ran on between records")});
  }
  return out;
}

}  // namespace mvra::app::rules
