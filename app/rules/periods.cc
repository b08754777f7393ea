#include "app/rules/periods.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "app/render/names.h"
#include "app/rules/driving_days.h"
#include "base/calendar.h"

namespace mvra::app {
namespace {

constexpr std::uint32_t kDay = 172800;  // half-seconds

std::int64_t DayOf(std::uint32_t position) { return position / kDay; }

// What one driver's (or car's) records come to, day by day.
struct Worker {
  std::string name;
  std::vector<const RecordCheck*> records;  // in time order
  std::vector<rules::WorkingDay> days;      // working days in time order
  std::map<std::int64_t, std::uint64_t> driving;  // day -> half-seconds
};

std::map<std::int32_t, Worker> Workers(std::span<const RecordCheck> records, Whose whose) {
  std::map<std::int32_t, Worker> out;
  for (const RecordCheck& r : records) {
    if (r.end <= r.start) continue;
    const std::int32_t code = whose == Whose::kDriver ? r.info.lDriverCode : r.info.lCarCode;
    out[code].records.push_back(&r);
  }
  for (auto& [code, w] : out) {
    std::stable_sort(w.records.begin(), w.records.end(),
                     [](const RecordCheck* a, const RecordCheck* b) { return a->start < b->start; });
    std::vector<rules::Work> work;
    for (const RecordCheck* r : w.records) {
      work.push_back({r->start, r->end - 1});
      const std::string name =
          whose == Whose::kDriver ? FieldString(r->info.szDriverName, sizeof r->info.szDriverName)
                                  : FieldString(r->info.szCarName, sizeof r->info.szCarName);
      if (!name.empty()) w.name = name;
    }
    // The driving of each day as the rules count it: records that overlap
    // never make more driving than the time they cover.
    const rules::DrivingDays driving = DriverDrivingDays(w.records);
    for (std::size_t d = 0; d < driving.half_seconds.size(); ++d) {
      if (driving.half_seconds[d] != 0) {
        w.driving[DayOf(driving.first_day) + static_cast<std::int64_t>(d)] = driving.half_seconds[d];
      }
    }
    w.days = rules::WorkingDays(std::move(work));
  }
  return out;
}

void AddRest(PeriodRow* row, std::uint32_t rest) {
  row->shortest_rest = row->has_rest ? std::min(row->shortest_rest, rest) : rest;
  row->has_rest = true;
}

}  // namespace

bool PeriodOfName(std::string_view name, Period* period) {
  for (const auto& [text, p] : {std::pair{"day", Period::kDay}, std::pair{"week", Period::kWeek},
                                std::pair{"month", Period::kMonth}}) {
    if (name == text) {
      *period = p;
      return true;
    }
  }
  return false;
}

std::string PeriodKey(std::int64_t day, Period period) {
  std::int64_t year = 0;
  int month = 0;
  int mday = 0;
  char text[32];
  if (period == Period::kWeek) {
    // 1970-01-01 was a Thursday; the week's Thursday decides its year.
    const std::int64_t weekday = ((day + 3) % 7 + 7) % 7;  // Monday 0
    const std::int64_t thursday = day - weekday + 3;
    CivilFromDays(thursday, &year, &month, &mday);
    const std::int64_t week = (thursday - DaysFromCivil(year, 1, 1)) / 7 + 1;
    std::snprintf(text, sizeof text, "%04lld-W%02lld", static_cast<long long>(year),
                  static_cast<long long>(week));
    return text;
  }
  CivilFromDays(day, &year, &month, &mday);
  if (period == Period::kMonth) {
    std::snprintf(text, sizeof text, "%04lld-%02d", static_cast<long long>(year), month);
  } else {
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(year), month, mday);
  }
  return text;
}

PeriodTotals TotalsByPeriod(std::span<const RecordCheck> records,
                            std::span<const FindingRow> findings, Whose whose, Period period) {
  std::map<std::int32_t, Worker> workers = Workers(records, whose);
  std::map<std::pair<std::int32_t, std::string>, PeriodRow> rows;
  auto row = [&](std::int32_t code, std::int64_t day) -> PeriodRow& {
    std::string key = PeriodKey(day, period);
    PeriodRow& r = rows[{code, key}];
    r.code = code;
    r.period = std::move(key);
    return r;
  };
  for (const auto& [code, w] : workers) {
    for (std::size_t k = 0; k < w.days.size(); ++k) {
      PeriodRow& r = row(code, DayOf(w.days[k].start));
      ++r.days_worked;
      r.binding += rules::BindingTime(w.days[k]);
      if (k > 0) AddRest(&r, rules::Rest(w.days[k - 1], w.days[k]));
    }
    for (const auto& [day, driving] : w.driving) row(code, day).driving += driving;
    for (const RecordCheck* rc : w.records) {
      row(code, DayOf(rc->start)).distance += rc->distance;
    }
  }
  for (const FindingRow& f : findings) {
    const std::int32_t code = whose == Whose::kDriver ? f.driver_code : f.car_code;
    ++row(code, DayOf(f.finding.start)).findings;
  }
  PeriodTotals out;
  for (auto& [key, r] : rows) {
    const auto w = workers.find(r.code);
    if (w != workers.end()) r.name = w->second.name;
    PeriodRow& t = out.total;
    t.days_worked += r.days_worked;
    t.driving += r.driving;
    t.binding += r.binding;
    if (r.has_rest) AddRest(&t, r.shortest_rest);
    t.distance += r.distance;
    t.findings += r.findings;
    out.rows.push_back(std::move(r));
  }
  return out;
}

DayMatrix MatrixOf(std::span<const RecordCheck> records, std::span<const FindingRow> findings,
                   std::int64_t first_day, std::int64_t last_day) {
  DayMatrix m;
  std::map<std::int32_t, Worker> workers = Workers(records, Whose::kDriver);
  if (first_day > last_day) {
    bool any = false;
    for (const RecordCheck& r : records) {
      if (r.end <= r.start) continue;
      first_day = any ? std::min(first_day, DayOf(r.start)) : DayOf(r.start);
      last_day = any ? std::max(last_day, DayOf(r.end - 1)) : DayOf(r.end - 1);
      any = true;
    }
    if (!any) return m;
  }
  m.first_day = first_day;
  m.days = static_cast<std::size_t>(std::min<std::int64_t>(last_day - first_day + 1,
                                                           static_cast<std::int64_t>(kMatrixMostDays)));
  auto index = [&](std::int64_t day, std::size_t* at) {
    if (day < m.first_day || day >= m.first_day + static_cast<std::int64_t>(m.days)) return false;
    *at = static_cast<std::size_t>(day - m.first_day);
    return true;
  };
  std::map<std::int32_t, std::size_t> row_of;
  for (const auto& [code, w] : workers) {
    MatrixRow row;
    row.driver = code;
    row.name = w.name;
    row.cells.resize(m.days);
    bool in = false;
    std::size_t at = 0;
    for (const rules::WorkingDay& d : w.days) {
      if (index(DayOf(d.start), &at)) {
        row.cells[at].binding += rules::BindingTime(d);
        in = true;
      }
    }
    for (const auto& [day, driving] : w.driving) {
      if (index(day, &at)) {
        row.cells[at].driving += static_cast<std::uint32_t>(driving);
        in = true;
      }
    }
    if (!in) continue;
    row_of[code] = m.rows.size();
    m.rows.push_back(std::move(row));
  }
  for (const FindingRow& f : findings) {
    const auto r = row_of.find(f.driver_code);
    std::size_t at = 0;
    if (r == row_of.end() || !index(DayOf(f.finding.start), &at)) continue;
    std::vector<rules::Rule>& broken = m.rows[r->second].cells[at].broken;
    if (std::find(broken.begin(), broken.end(), f.finding.rule) == broken.end()) {
      broken.push_back(f.finding.rule);
    }
  }
  return m;
}

bool MatrixDaysOfWindow(std::int64_t start, std::int64_t end, std::int64_t* first,
                        std::int64_t* last) {
  *first = 1;
  *last = 0;
  if (start == 0 && end == 0) return true;
  *first = start / 86400;
  *last = end / 86400;
  return *last - *first < static_cast<std::int64_t>(kMatrixMostDays);
}

}  // namespace mvra::app
