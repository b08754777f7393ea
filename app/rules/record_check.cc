#include "app/rules/record_check.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "app/rules/driving_days.h"
#include "app/session/expansion.h"
#include "app/render/format.h"

namespace mvra::app {
namespace {

std::string Field(const char* text, std::size_t width) {
  std::size_t n = 0;
  while (n < width && text[n] != '\0') ++n;
  return std::string(text, n);
}

FindingRow Row(const rules::Finding& f, const OptData_BasicInfo& info, const std::string& path) {
  FindingRow r;
  r.finding = f;
  r.driver_code = info.lDriverCode;
  r.driver_name = Field(info.szDriverName, sizeof info.szDriverName);
  r.car_code = info.lCarCode;
  r.car_name = Field(info.szCarName, sizeof info.szCarName);
  r.file = path;
  return r;
}

// A duration option: "4h", "30m", "4h30m", "90s", or a bare number in
// `unit_seconds`. The result, in seconds, is in [1, 31 days].
bool ParseDuration(const std::string& text, std::uint32_t unit_seconds, std::uint64_t* seconds) {
  if (text.empty()) return false;
  std::uint64_t total = 0;
  std::size_t i = 0;
  bool any_unit = false;
  while (i < text.size()) {
    std::uint64_t v = 0;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
      if (v > 100000000) return false;
      ++i;
    }
    if (i == digits) return false;
    if (i == text.size()) {
      if (any_unit) return false;  // "4h30" is ambiguous
      total += v * unit_seconds;
      break;
    }
    const std::string rest = text.substr(i);
    std::uint32_t unit = 0;
    std::size_t len = 1;
    if (rest.rfind("min", 0) == 0) {
      unit = 60;
      len = 3;
    } else if (rest[0] == 'h') {
      unit = 3600;
    } else if (rest[0] == 'm') {
      unit = 60;
    } else if (rest[0] == 's') {
      unit = 1;
    } else {
      return false;
    }
    total += v * unit;
    i += len;
    any_unit = true;
  }
  if (total == 0 || total > 31ull * 86400) return false;
  *seconds = total;
  return true;
}

std::string Minutes(std::uint32_t minutes) {
  char text[32];
  if (minutes % 60 == 0) {
    std::snprintf(text, sizeof text, "%u h", minutes / 60);
  } else if (minutes > 60) {
    std::snprintf(text, sizeof text, "%u h %02u min", minutes / 60, minutes % 60);
  } else {
    std::snprintf(text, sizeof text, "%u min", minutes);
  }
  return text;
}

// "1 km", "0.5 km", "0.25 km" from 10 m units.
std::string Kilometres(std::uint32_t units) {
  char text[32];
  if (units % 100 == 0) {
    std::snprintf(text, sizeof text, "%u km", units / 100);
  } else if (units % 10 == 0) {
    std::snprintf(text, sizeof text, "%u.%u km", units / 100, units / 10 % 10);
  } else {
    std::snprintf(text, sizeof text, "%u.%02u km", units / 100, units % 100);
  }
  return text;
}

// A distance option: "1km", "0.5km", "500m", or a bare number of km, to
// the 10 m the odometer counts; 0 to 1000 km.
bool ParseDistance(const std::string& text, std::uint32_t* units) {
  std::string number = text;
  std::uint64_t scale = 100;  // units per km
  bool metres = false;
  if (number.size() > 2 && number.compare(number.size() - 2, 2, "km") == 0) {
    number.resize(number.size() - 2);
  } else if (number.size() > 1 && number.back() == 'm') {
    number.resize(number.size() - 1);
    metres = true;
  }
  if (number.empty()) return false;
  std::uint64_t whole = 0;
  std::uint64_t fraction = 0;
  std::size_t i = 0;
  for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
    whole = whole * 10 + static_cast<std::uint64_t>(number[i] - '0');
    if (whole > 1000000) return false;
  }
  if (i == 0) return false;
  if (i < number.size()) {
    if (number[i] != '.' || metres || i + 1 == number.size() || number.size() - i - 1 > 2) {
      return false;
    }
    std::uint64_t digits = 0;
    for (std::size_t k = i + 1; k < number.size(); ++k) {
      if (number[k] < '0' || number[k] > '9') return false;
      fraction = fraction * 10 + static_cast<std::uint64_t>(number[k] - '0');
      ++digits;
    }
    if (digits == 1) fraction *= 10;
  }
  std::uint64_t value = 0;
  if (metres) {
    if (whole % 10 != 0) return false;
    value = whole / 10;
  } else {
    value = whole * scale + fraction;
  }
  if (value > 1000 * scale) return false;
  *units = static_cast<std::uint32_t>(value);
  return true;
}

struct DurationOption {
  const char* name;
  std::uint32_t rules::Thresholds::*field;
  const char* what;
};

constexpr DurationOption kMinuteOptions[] = {
    {"--continuous-driving", &rules::Thresholds::continuous_driving_minutes, "continuous driving"},
    {"--break-total", &rules::Thresholds::break_total_minutes, "break total"},
    {"--break-minimum", &rules::Thresholds::break_minimum_minutes, "shortest break"},
    {"--daily-driving", &rules::Thresholds::daily_driving_minutes, "daily driving"},
    {"--weekly-driving", &rules::Thresholds::weekly_driving_minutes, "weekly driving"},
    {"--binding-time", &rules::Thresholds::binding_minutes, "binding time"},
    {"--monthly-binding", &rules::Thresholds::monthly_binding_minutes, "monthly binding time"},
    {"--rest", &rules::Thresholds::rest_minutes, "rest"},
    {"--idling", &rules::Thresholds::idling_minutes, "idling"},
};

constexpr const char* kThresholdOptions[] = {
    "--continuous-driving", "--break-total", "--break-minimum", "--daily-driving",
    "--weekly-driving",     "--binding-time", "--monthly-binding", "--rest", "--idling",
    "--speed-limit",        "--speeding-time", "--suspect-speed", "--odometer-gap",
};

}  // namespace

RecordCheck CheckRecord(const RecordData& data, const rules::Thresholds& limits) {
  RecordCheck c;
  c.path = data.path;
  c.info = data.info;
  c.start = data.start;
  c.end = data.end;
  c.distance = data.distance;
  c.first_move = data.first_move;
  c.stops = data.standstills;
  const rules::Series series = data.series();
  std::vector<rules::Finding> found;
  for (auto* rule : {&rules::Speeding, &rules::Idling, &rules::SuspectSeries}) {
    std::vector<rules::Finding> more = rule(series, limits);
    found.insert(found.end(), more.begin(), more.end());
  }
  if (data.end > data.start) {
    std::vector<rules::Finding> more =
        rules::SuspectOdometer(data.info.lRecStartDistance, data.info.lRecEndDistance, data.start,
                               data.end - 1);
    found.insert(found.end(), more.begin(), more.end());
  }
  for (const rules::Finding& f : found) c.findings.push_back(Row(f, data.info, data.path));
  c.first_day = data.start - data.start % kHalfSecondsPerDay;
  c.driving = rules::DrivingPerDay(series, c.first_day);
  return c;
}

std::string RecordRuleLimits(const rules::Thresholds& limits) {
  return "speed-limit=" + std::to_string(limits.speed_limit_kmh) +
         " speeding-time=" + std::to_string(limits.speeding_seconds) +
         " idling=" + std::to_string(limits.idling_minutes) +
         " suspect-speed=" + std::to_string(limits.suspect_speed_kmh);
}

RecordRuleData RuleDataOf(const RecordData& data, const rules::Thresholds& limits) {
  const RecordCheck c = CheckRecord(data, limits);
  RecordRuleData r;
  r.day24 = data.day24;
  r.first_move = data.first_move;
  r.stops = data.standstills;
  r.driving = c.driving;
  r.limits = RecordRuleLimits(limits);
  for (const FindingRow& row : c.findings) r.findings.push_back(row.finding);
  return r;
}

RecordCheck CheckFromRuleData(const std::string& path, const OptData_BasicInfo& info,
                              std::uint32_t start, std::uint32_t end, std::int32_t distance,
                              const RecordRuleData& data) {
  RecordCheck c;
  c.path = path;
  c.info = info;
  c.start = start;
  c.end = end;
  c.distance = distance;
  c.first_move = data.first_move;
  c.stops = data.stops;
  for (const rules::Finding& f : data.findings) c.findings.push_back(Row(f, info, path));
  c.first_day = start - start % kHalfSecondsPerDay;
  c.driving = data.driving;
  return c;
}

CheckOutcome CheckAll(std::span<const RecordCheck> records, const rules::Thresholds& limits) {
  CheckOutcome outcome;
  for (const RecordCheck& r : records) {
    outcome.findings.insert(outcome.findings.end(), r.findings.begin(), r.findings.end());
  }
  std::map<std::int32_t, std::vector<const RecordCheck*>> by_driver;
  for (const RecordCheck& r : records) {
    if (r.end > r.start) by_driver[r.info.lDriverCode].push_back(&r);
  }
  for (auto& entry : by_driver) {
    const std::int32_t code = entry.first;
    std::vector<const RecordCheck*>& list = entry.second;
    std::stable_sort(list.begin(), list.end(), [](const RecordCheck* a, const RecordCheck* b) {
      return a->start < b->start;
    });
    // The record a span belongs to: the first one inside it, else the last
    // one before it.
    auto home_of = [&list](std::uint32_t start, std::uint32_t end) {
      const RecordCheck* before = list.front();
      for (const RecordCheck* r : list) {
        if (r->start <= end && r->end > start) return r;
        if (r->start <= start) before = r;
      }
      return before;
    };

    std::vector<rules::DrivingPiece> pieces;
    for (const RecordCheck* r : list) pieces.push_back({r->first_move, r->end, r->stops});
    const std::vector<rules::Stretch> stretches = rules::DriverStretches(pieces, limits);
    for (const rules::Stretch& s : stretches) {
      outcome.stretches.push_back({s, code, home_of(s.start, s.start)->path});
    }
    std::vector<rules::Finding> found = rules::ContinuousDriving(stretches, limits);

    std::vector<rules::Work> work;
    for (const RecordCheck* r : list) work.push_back({r->start, r->end - 1});
    const rules::DrivingDays days = DriverDrivingDays(list);
    for (auto more : {rules::DailyDriving(days, limits), rules::WeeklyDriving(days, limits),
                      rules::BindingAndRest(work, limits),
                      rules::MonthlyBinding(rules::WorkingDays(work), limits)}) {
      found.insert(found.end(), more.begin(), more.end());
    }
    for (const rules::Finding& f : found) {
      const RecordCheck* home = home_of(f.start, f.end);
      outcome.findings.push_back(Row(f, home->info, home->path));
    }
    // An overlap belongs to the earlier record, the one inside whose span
    // it lies, as any finding over several records does.
    for (const rules::Overlap& o : rules::OverlappingRecords(work)) {
      FindingRow row = Row(o.finding, list[o.earlier]->info, list[o.earlier]->path);
      row.other_file = list[o.record]->path;
      outcome.findings.push_back(std::move(row));
    }
  }
  std::map<std::int32_t, std::vector<const RecordCheck*>> by_car;
  for (const RecordCheck& r : records) {
    if (r.end > r.start) by_car[r.info.lCarCode].push_back(&r);
  }
  for (auto& [car, list] : by_car) {
    std::stable_sort(list.begin(), list.end(), [](const RecordCheck* a, const RecordCheck* b) {
      return a->start < b->start;
    });
    std::vector<rules::Leg> legs;
    for (const RecordCheck* r : list) {
      legs.push_back({r->start, r->end - 1, r->info.lRecStartDistance, r->info.lRecEndDistance});
    }
    for (const rules::Gap& g : rules::UnrecordedDistance(legs, limits)) {
      FindingRow row = Row(g.finding, list[g.record]->info, list[g.record]->path);
      row.other_file = list[g.previous]->path;
      outcome.findings.push_back(std::move(row));
    }
  }
  std::stable_sort(outcome.findings.begin(), outcome.findings.end(),
                   [](const FindingRow& a, const FindingRow& b) {
                     if (a.driver_code != b.driver_code) return a.driver_code < b.driver_code;
                     if (a.finding.start != b.finding.start) return a.finding.start < b.finding.start;
                     return static_cast<int>(a.finding.rule) < static_cast<int>(b.finding.rule);
                   });
  return outcome;
}

std::vector<RuleLine> DescribeRules(const rules::Thresholds& t) {
  return {
      {"continuous-driving",
       "driving over " + Minutes(t.continuous_driving_minutes) + " without breaks totalling " +
           Minutes(t.break_total_minutes) + ", each break at least " +
           Minutes(t.break_minimum_minutes),
       "--continuous-driving, --break-total, --break-minimum"},
      {"daily-driving",
       "driving of a day over " + Minutes(t.daily_driving_minutes) +
           " on average with both the day before and the day after",
       "--daily-driving"},
      {"weekly-driving",
       "driving per week over " + Minutes(t.weekly_driving_minutes) +
           " on average over two weeks (Monday to Sunday)",
       "--weekly-driving"},
      {"binding-time",
       "first start to last end of a working day over " + Minutes(t.binding_minutes),
       "--binding-time"},
      {"monthly-binding-time",
       "binding time of a calendar month over " + Minutes(t.monthly_binding_minutes),
       "--monthly-binding"},
      {"rest", "rest between working days under " + Minutes(t.rest_minutes), "--rest"},
      {"speeding",
       "over " + std::to_string(t.speed_limit_kmh) + " km/h for longer than " +
           std::to_string(t.speeding_seconds) + " s",
       "--speed-limit, --speeding-time"},
      {"idling", "engine turning at speed 0 for over " + Minutes(t.idling_minutes), "--idling"},
      {"suspect-data",
       "speeds over " + std::to_string(t.suspect_speed_kmh) +
           " km/h, a distance or odometer running backwards",
       "--suspect-speed"},
      {"overlapping-records",
       "a driver in two records at once (suspect data; the day's driving counts such time once)",
       "no option"},
      {"unrecorded-distance",
       "a car's odometer at a record's start over " + Kilometres(t.odometer_gap_units) +
           " past where its previous record ended",
       "--odometer-gap"},
  };
}

std::span<const char* const> ThresholdOptions() { return kThresholdOptions; }

bool ParseThresholds(const ParsedArgs& parsed, rules::Thresholds* limits, std::string* error) {
  for (const DurationOption& o : kMinuteOptions) {
    if (!parsed.Has(o.name)) continue;
    std::uint64_t seconds = 0;
    if (!ParseDuration(parsed.Get(o.name, ""), 60, &seconds) || seconds % 60 != 0) {
      *error = std::string(o.name) + " is a duration in whole minutes: 4h, 30m, 4h30m or minutes";
      return false;
    }
    limits->*o.field = static_cast<std::uint32_t>(seconds / 60);
  }
  if (parsed.Has("--speeding-time")) {
    std::uint64_t seconds = 0;
    if (!ParseDuration(parsed.Get("--speeding-time", ""), 1, &seconds) || seconds > 86400) {
      *error = "--speeding-time is a duration: 10s, 1m or seconds";
      return false;
    }
    limits->speeding_seconds = static_cast<std::uint32_t>(seconds);
  }
  for (const auto& [name, field] :
       {std::pair{"--speed-limit", &rules::Thresholds::speed_limit_kmh},
        std::pair{"--suspect-speed", &rules::Thresholds::suspect_speed_kmh}}) {
    if (!parsed.Has(name)) continue;
    long long kmh = 0;
    if (!ParseNumber(parsed.Get(name, ""), 1, 3000, &kmh)) {
      *error = std::string(name) + " is 1 to 3000 km/h";
      return false;
    }
    limits->*field = static_cast<std::uint32_t>(kmh);
  }
  if (parsed.Has("--odometer-gap") &&
      !ParseDistance(parsed.Get("--odometer-gap", ""), &limits->odometer_gap_units)) {
    *error = "--odometer-gap is a distance of 0 to 1000 km: 1km, 0.5km, 500m or km";
    return false;
  }
  return true;
}

std::string IsoPosition(std::uint32_t position) {
  std::string text = FormatPosition(position);
  if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
  return text;
}

std::vector<const char*> CheckOptions(std::span<const char* const> plain) {
  std::vector<const char*> options(plain.begin(), plain.end());
  for (const char* o : ThresholdOptions()) options.push_back(o);
  return options;
}

}  // namespace mvra::app
