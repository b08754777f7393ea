#include "app/render/record_list.h"

#include "app/session/current_masters.h"

#include <string>
#include <vector>

#include "app/catalog/fleet_rows.h"
#include "app/render/csv.h"
#include "app/render/flat_rows.h"
#include "app/render/format.h"
#include "app/render/json.h"
#include "app/render/left_out.h"
#include "app/render/names.h"
#include "app/render/table.h"
#include "app/render/text.h"

namespace mvra::app {
namespace {

std::string Date(std::uint32_t position) { return FormatPosition(position).substr(0, 10); }

std::string Clock(std::uint32_t position) { return FormatPosition(position).substr(11); }

// The end on the clock, with its date when it falls on a later day.
std::string EndClock(std::uint32_t start, std::uint32_t end) {
  return Date(end) == Date(start) ? Clock(end) : FormatPosition(end);
}

void RecordJson(JsonWriter& j, const CatalogEntry& e, const std::string* id,
                const CurrentMasters* current, const std::string* office) {
  const RecordFigures& r = e.figures;
  j.BeginObject();
  if (id != nullptr) j.Field("id", *id);
  if (office != nullptr) j.PathField("office", *office);
  j.PathField("file", e.path);
  j.Field("kind", r.kind == RecordKind::kDay ? "day" : "operation");
  j.Field("date", Date(r.start));
  // A day file is the vehicle's day: it names no driver whose work it is,
  // only the day's last driver.
  j.Key(r.kind == RecordKind::kDay ? "last_driver" : "driver").BeginObject();
  j.Field("code", std::int64_t{r.info.lDriverCode});
  j.Key("name")
      .Text(ListedName(current, Master::kCrew, r.info.lDriverCode,
                     FieldString(r.info.szDriverName, sizeof r.info.szDriverName)))
      .EndObject();
  if (r.kind == RecordKind::kDay) j.Key("driver").Null();
  j.Key("car").BeginObject().Field("code", std::int64_t{r.info.lCarCode});
  j.Key("name")
      .Text(ListedName(current, Master::kCar, r.info.lCarCode,
                     FieldString(r.info.szCarName, sizeof r.info.szCarName)))
      .EndObject();
  j.Field("start", FormatIsoPosition(r.start));
  j.Field("end", FormatIsoPosition(r.end));
  j.Key("distance_km").Fixed(r.distance, 2);
  j.Key("max_speed_kmh").Fixed(r.max_speed, 1);
  j.Field("max_speed_at", FormatIsoPosition(r.max_speed_at));
  j.Key("running_time_s").Fixed(std::int64_t{r.running_time} * 5, 1);
  j.Key("longest_continuous_driving_s").Fixed(std::int64_t{r.longest_driving} * 5, 1);
  j.Key("longest_continuous_driving_start");
  if (r.longest_driving == 0) {
    j.Null();
  } else {
    j.Text(FormatIsoPosition(r.longest_driving_from));
  }
  j.EndObject();
}

void TotalJson(JsonWriter& j, const std::string& by, const RecordTotal& t,
               const CurrentMasters* current, const std::string* office) {
  j.BeginObject();
  if (office != nullptr) j.PathField("office", *office);
  if (by == "day") {
    j.Field("date", t.key);
  } else {
    const auto code = static_cast<std::int32_t>(std::stoll(t.key));
    j.Field("code", std::int64_t{code});
    j.Key("name").Text(ListedName(current, by == "driver" ? Master::kCrew : Master::kCar, code, t.name));
  }
  j.Field("records", static_cast<std::int64_t>(t.records));
  j.Key("distance_km").Fixed(t.distance, 2);
  j.Key("running_time_s").Fixed(t.running_time * 5, 1);
  j.Key("max_speed_kmh").Fixed(t.max_speed, 1);
  j.Key("longest_continuous_driving_s").Fixed(std::int64_t{t.longest_driving} * 5, 1);
  j.Field("first_start", FormatIsoPosition(t.first));
  j.Field("last_end", FormatIsoPosition(t.last));
  j.EndObject();
}


// The totals of `rows` by `by`, each office's apart when `offices` (one
// per row, the rows by office) is given, else all as one.
std::vector<OfficeTotals> TotalsByOffice(const std::string& by,
                                         std::span<const CatalogEntry* const> rows,
                                         std::span<const std::string> offices) {
  if (offices.empty()) return {OfficeTotals{"", TotalsBy(by, rows)}};
  FleetListing listing;
  listing.rows.assign(rows.begin(), rows.end());
  listing.offices.assign(offices.begin(), offices.end());
  return FleetTotalsBy(by, listing);
}

}  // namespace

std::string ListedName(const CurrentMasters* current, Master master, std::int32_t code,
                       std::string held) {
  if (current != nullptr) {
    if (const std::string* now = current->NameOf(master, code)) return *now;
  }
  return held;
}

// With day records among them, a column tells the two kinds apart.
void PrintRecordRows(std::FILE* out, const NoMatchTexts& no_match, std::span<const CatalogEntry* const> rows, bool kinds,
                     std::span<const std::string> offices) {
  std::vector<std::string> header = {"date", "driver", "car", "start", "end", "distance",
                                     "max speed", "running time", "longest continuous driving",
                                     "file"};
  std::vector<bool> right = {false, false, false, false, false, true, true, true, true, false};
  if (kinds) {
    header.insert(header.begin() + 1, "kind");
    right.insert(right.begin() + 1, false);
  }
  const bool with_office = !offices.empty();
  if (with_office) {
    header.insert(header.begin(), "office");
    right.insert(right.begin(), false);
  }
  Table table(header, right);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CatalogEntry* e = rows[i];
    const RecordFigures& r = e->figures;
    std::vector<std::string> row = {
        Date(r.start),
        r.kind == RecordKind::kDay
            ? "(the car's day)"
            : CodeNamed(r.info.lDriverCode, DriverName(no_match, r.info.lDriverCode,
                                                       r.info.szDriverName,
                                                       sizeof r.info.szDriverName)),
        CodeNamed(r.info.lCarCode, CarName(no_match, r.info.lCarCode, r.info.szCarName, sizeof r.info.szCarName)), Clock(r.start), EndClock(r.start, r.end),
        FormatDistance(r.distance), FormatSpeed(r.max_speed), FormatHalfSeconds(r.running_time),
        FormatHalfSeconds(r.longest_driving), ShowPath(e->path.substr(e->path.rfind('/') + 1))};
    if (kinds) row.insert(row.begin() + 1, r.kind == RecordKind::kDay ? "24h" : "operation");
    if (with_office) row.insert(row.begin(), i < offices.size() ? ShowPath(offices[i]) : "");
    table.Add(row);
  }
  table.Print(out);
}

void PrintRecordTotals(std::FILE* out, const NoMatchTexts& no_match, const std::string& by, std::span<const RecordTotal> totals,
                       std::span<const std::string> offices) {
  std::vector<std::string> header = {by, "records", "distance", "running time", "max speed",
                                     "longest continuous driving", "first start", "last end"};
  std::vector<bool> right = {false, true, true, true, true, true, false, false};
  const bool with_office = !offices.empty();
  if (with_office) {
    header.insert(header.begin(), "office");
    right.insert(right.begin(), false);
  }
  Table table(header, right);
  for (std::size_t i = 0; i < totals.size(); ++i) {
    const RecordTotal& t = totals[i];
    std::string name = t.name;
    if (by != "day") {
      const auto code = static_cast<std::int32_t>(std::stoll(t.key));
      name = by == "driver"
                 ? MasterNameOf(no_match, Master::kCrew, code, name, sizeof OptData_BasicInfo::szDriverName)
                 : MasterNameOf(no_match, Master::kCar, code, name, sizeof OptData_BasicInfo::szCarName);
    }
    std::vector<std::string> row = {name.empty() ? t.key : t.key + " " + ShowText(name),
                                    std::to_string(t.records), FormatDistance(t.distance),
                                    FormatHalfSeconds(t.running_time), FormatSpeed(t.max_speed),
                                    FormatHalfSeconds(t.longest_driving), FormatPosition(t.first),
                                    FormatPosition(t.last)};
    if (with_office) row.insert(row.begin(), i < offices.size() ? ShowPath(offices[i]) : "");
    table.Add(row);
  }
  table.Print(out);
}

std::string RecordListJson(const std::string& folder, const std::string& by,
                           std::span<const CatalogEntry* const> rows, const LeftOut& left_out,
                           std::span<const std::string> ids,
                           const CurrentMasters* current, std::span<const std::string> offices) {
  JsonWriter j;
  j.BeginObject().PathField("folder", folder);
  if (by.empty()) {
    j.Key("records").BeginArray();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      RecordJson(j, *rows[i], i < ids.size() ? &ids[i] : nullptr, current,
                 i < offices.size() ? &offices[i] : nullptr);
    }
    j.EndArray();
  } else {
    j.Field("by", by);
    j.Key("totals").BeginArray();
    for (const OfficeTotals& o : TotalsByOffice(by, rows, offices)) {
      for (const RecordTotal& t : o.totals) {
        TotalJson(j, by, t, current, offices.empty() ? nullptr : &o.office);
      }
    }
    j.EndArray();
  }
  LeftOutJson(j, left_out);
  j.EndObject();
  return j.str();
}

std::string RecordListCsv(const std::string& by, std::span<const CatalogEntry* const> rows,
                          const CurrentMasters* current, std::span<const std::string> offices) {
  std::vector<FlatRow> flat;
  std::vector<std::string_view> columns;
  auto seconds = [](std::int64_t half_seconds) { return NumberCell(half_seconds * 5, 1); };
  if (by.empty()) {
    columns = {"file", "kind", "date", "driver_code", "driver_name", "car_code", "car_name",
               "start", "end", "distance_km", "max_speed_kmh", "max_speed_at", "running_time_s",
               "longest_continuous_driving_s", "longest_continuous_driving_start"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const CatalogEntry* e = rows[i];
      const RecordFigures& r = e->figures;
      flat.push_back({TextCell(PathText(e->path)),
                      TextCell(r.kind == RecordKind::kDay ? "day" : "operation"),
                      TextCell(Date(r.start)), NumberCell(r.info.lDriverCode),
                      TextCell(TextUtf8(ListedName(current, Master::kCrew, r.info.lDriverCode,
                                                 FieldString(r.info.szDriverName,
                                                             sizeof r.info.szDriverName)))),
                      NumberCell(r.info.lCarCode),
                      TextCell(TextUtf8(ListedName(current, Master::kCar, r.info.lCarCode,
                                                 FieldString(r.info.szCarName,
                                                             sizeof r.info.szCarName)))),
                      TextCell(FormatIsoPosition(r.start)), TextCell(FormatIsoPosition(r.end)),
                      NumberCell(r.distance, 2), NumberCell(r.max_speed, 1),
                      TextCell(FormatIsoPosition(r.max_speed_at)), seconds(r.running_time),
                      seconds(r.longest_driving),
                      r.longest_driving == 0 ? NullCell()
                                             : TextCell(FormatIsoPosition(r.longest_driving_from))});
      if (!offices.empty()) flat.back().push_back(TextCell(PathText(offices[i])));
    }
  } else {
    if (by == "day") {
      columns = {"date"};
    } else {
      columns = {"code", "name"};
    }
    for (std::string_view c : {"records", "distance_km", "running_time_s", "max_speed_kmh",
                               "longest_continuous_driving_s", "first_start", "last_end"}) {
      columns.push_back(c);
    }
    for (const OfficeTotals& o : TotalsByOffice(by, rows, offices)) {
    for (const RecordTotal& t : o.totals) {
      FlatRow row;
      if (by == "day") {
        row.push_back(TextCell(t.key));
      } else {
        const auto code = static_cast<std::int32_t>(std::stoll(t.key));
        row.push_back(NumberCell(code));
        row.push_back(TextCell(TextUtf8(
            ListedName(current, by == "driver" ? Master::kCrew : Master::kCar, code, t.name))));
      }
      for (FlatCell c : {NumberCell(static_cast<std::int64_t>(t.records)), NumberCell(t.distance, 2),
                         seconds(t.running_time), NumberCell(t.max_speed, 1),
                         seconds(t.longest_driving), TextCell(FormatIsoPosition(t.first)),
                         TextCell(FormatIsoPosition(t.last))}) {
        row.push_back(std::move(c));
      }
      if (!offices.empty()) row.push_back(TextCell(PathText(o.office)));
      flat.push_back(std::move(row));
    }
    }
  }
  if (!offices.empty()) columns.push_back("office");
  CsvWriter csv;
  FlatRowsCsv(csv, columns, flat);
  return csv.str();
}

}  // namespace mvra::app
