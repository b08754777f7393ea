#include "app/render/check_report.h"

#include <map>
#include <vector>

#include "app/render/csv.h"
#include "app/render/flat_rows.h"
#include "app/render/format.h"
#include "app/render/json.h"
#include "app/render/left_out.h"
#include "app/render/names.h"
#include "app/render/text.h"

namespace mvra::app {

void PrintCheckText(std::FILE* out, const NoMatchTexts& no_match, const rules::Thresholds& limits,
                    std::span<const RecordCheck> checked, int day_files,
                    const CheckOutcome& outcome) {
  const std::vector<FindingRow>& findings = outcome.findings;
  std::fprintf(out, "rules (each limit can be changed with the option named)\n");
  for (const RuleLine& r : DescribeRules(limits)) {
    std::fprintf(out, "  %-19s %s  [%s]\n", r.rule, r.text.c_str(), r.options);
  }
  std::fprintf(out, "records checked: %zu", checked.size());
  if (day_files > 0) {
    std::fprintf(out, " (24-hour day files left out: %d; their driving is in the operation files)",
                 day_files);
  }
  std::fprintf(out, "\n");
  std::map<std::string, std::vector<const StretchRow*>> stretches_of;  // by file
  for (const StretchRow& row : outcome.stretches) stretches_of[row.file].push_back(&row);
  for (const RecordCheck& r : checked) {
    std::fprintf(out, "%s\n  driver %s, car %s, %s to %s, %s\n", ShowPath(r.path).c_str(),
                 CodeNamed(r.info.lDriverCode, DriverName(no_match, r.info.lDriverCode, r.info.szDriverName,
                                                       sizeof r.info.szDriverName))
                     .c_str(),
                 CodeNamed(r.info.lCarCode,
                           CarName(no_match, r.info.lCarCode, r.info.szCarName, sizeof r.info.szCarName))
                     .c_str(),
                 FormatPosition(r.start).c_str(), FormatPosition(r.end).c_str(),
                 FormatDistance(r.distance).c_str());
    // The stretches that start in this record (they may run on into the
    // driver's next one).
    const auto own = stretches_of.find(r.path);
    for (const StretchRow* row : own == stretches_of.end() ? std::vector<const StretchRow*>{}
                                                           : own->second) {
      if (row->driver_code != r.info.lDriverCode) continue;
      const rules::Stretch& s = row->stretch;
      std::fprintf(out, "  continuous driving %s to %s: %s, breaks %s\n",
                   FormatPosition(s.start).c_str(), FormatPosition(s.end).c_str(),
                   FormatHalfSeconds(s.driving).c_str(), FormatHalfSeconds(s.breaks).c_str());
    }
  }
  PrintFindingRows(out, no_match, findings);
}

void PrintFindingRows(std::FILE* out, const NoMatchTexts& no_match,
                      std::span<const FindingRow> findings) {
  std::fprintf(out, "findings: %zu\n", findings.size());
  for (const FindingRow& row : findings) {
    const rules::Finding& f = row.finding;
    std::fprintf(out, "  %-19s %s to %s  %-11s %s\n    driver %s, car %s\n    %s\n",
                 rules::RuleName(f.rule), FormatPosition(f.start).c_str(),
                 FormatPosition(f.end).c_str(), FindingFigure(f).c_str(), f.what.c_str(),
                 CodeNamed(row.driver_code, MasterNameOf(no_match, Master::kCrew, row.driver_code, row.driver_name,
                                                   sizeof OptData_BasicInfo::szDriverName))
                     .c_str(),
                 CodeNamed(row.car_code, MasterNameOf(no_match, Master::kCar, row.car_code, row.car_name,
                                                sizeof OptData_BasicInfo::szCarName))
                     .c_str(),
                 ShowPath(row.file).c_str());
    if (!row.other_file.empty()) std::fprintf(out, "    and %s\n", ShowPath(row.other_file).c_str());
  }
}

void FindingsJson(JsonWriter& j, std::span<const FindingRow> findings,
                  std::span<const std::string> offices) {
  j.Key("findings").BeginArray();
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const FindingRow& row = findings[i];
    const rules::Finding& f = row.finding;
    j.BeginObject();
    if (i < offices.size()) j.PathField("office", offices[i]);
    j.Field("rule", rules::RuleName(f.rule));
    j.Field("driver", std::int64_t{row.driver_code});
    j.Field("car", std::int64_t{row.car_code});
    j.Field("start", IsoPosition(f.start));
    j.Field("end", IsoPosition(f.end));
    j.Key("value").Fixed(f.value, f.decimals);
    j.Field("unit", f.unit);
    j.PathField("file", row.file);
    if (!row.other_file.empty()) j.PathField("other_file", row.other_file);
    j.EndObject();
  }
  j.EndArray();
}

std::string CheckJson(const rules::Thresholds& t, std::span<const FindingRow> findings,
                      const LeftOut& left_out, std::span<const std::string> offices) {
  JsonWriter j;
  j.BeginObject().Key("rules").BeginObject();
  j.Key("continuous-driving").BeginObject();
  j.Field("limit_min", std::int64_t{t.continuous_driving_minutes});
  j.Field("break_total_min", std::int64_t{t.break_total_minutes});
  j.Field("break_minimum_min", std::int64_t{t.break_minimum_minutes});
  j.EndObject();
  j.Key("daily-driving").BeginObject().Field("limit_min", std::int64_t{t.daily_driving_minutes});
  j.EndObject();
  j.Key("weekly-driving").BeginObject().Field("limit_min", std::int64_t{t.weekly_driving_minutes});
  j.EndObject();
  j.Key("binding-time").BeginObject().Field("limit_min", std::int64_t{t.binding_minutes});
  j.EndObject();
  j.Key("monthly-binding-time").BeginObject();
  j.Field("limit_min", std::int64_t{t.monthly_binding_minutes});
  j.EndObject();
  j.Key("rest").BeginObject().Field("minimum_min", std::int64_t{t.rest_minutes}).EndObject();
  j.Key("speeding").BeginObject();
  j.Field("limit_kmh", std::int64_t{t.speed_limit_kmh});
  j.Field("longer_than_s", std::int64_t{t.speeding_seconds});
  j.EndObject();
  j.Key("idling").BeginObject().Field("limit_min", std::int64_t{t.idling_minutes}).EndObject();
  j.Key("suspect-data").BeginObject().Field("speed_kmh", std::int64_t{t.suspect_speed_kmh});
  j.EndObject();
  j.Key("overlapping-records").BeginObject().EndObject();
  j.Key("unrecorded-distance").BeginObject();
  j.Key("gap_km").Fixed(std::int64_t{t.odometer_gap_units}, 2);
  j.EndObject();
  j.EndObject();
  FindingsJson(j, findings, offices);
  LeftOutJson(j, left_out);
  j.EndObject();
  return j.str();
}

std::string CheckCsv(std::span<const FindingRow> findings, std::span<const std::string> offices) {
  std::vector<FlatRow> rows;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const FindingRow& row = findings[i];
    const rules::Finding& f = row.finding;
    rows.push_back({TextCell(rules::RuleName(f.rule)), NumberCell(row.driver_code),
                    NumberCell(row.car_code), TextCell(IsoPosition(f.start)),
                    TextCell(IsoPosition(f.end)), NumberCell(f.value, f.decimals),
                    TextCell(f.unit), TextCell(PathText(row.file))});
    if (!offices.empty()) rows.back().push_back(TextCell(i < offices.size() ? PathText(offices[i]) : ""));
  }
  std::vector<std::string_view> columns = {"rule", "driver", "car",  "start",
                                           "end",  "value",  "unit", "file"};
  if (!offices.empty()) columns.push_back("office");
  CsvWriter csv;
  FlatRowsCsv(csv, columns, rows);
  return csv.str();
}

}  // namespace mvra::app
