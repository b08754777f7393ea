// mvra list [FOLDER] [--driver CODE] [--car CODE] [--from DATE] [--to DATE]
//           [--by driver|car|day] [--24h] [--json]:
// one row per record file at or below FOLDER (by default where imports put
// them): date, driver and car with their names, start, end, distance,
// maximum speed, running time and longest continuous driving; with --by,
// totals per driver, car or day instead. Answers from the catalog, which it
// first brings up to date (only new or changed files are decoded).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "app/catalog/catalog_sync.h"
#include "app/options/range.h"
#include "app/output/nothing.h"
#include "command.h"
#include "app/render/format.h"
#include "app/render/json.h"
#include "app/render/left_out.h"
#include "app/session/library.h"
#include "app/render/table.h"
#include "app/render/text.h"
#include "app/session/record_set.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--driver", "--car", kFromOption, kToOption, "--by",
                                    kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--json", "--24h"};

struct Filter {
  long long driver = -1;
  long long car = -1;
  MVRA_RANGE_TIME range{};
  bool day_records = false;
};

bool Matches(const Filter& f, const CatalogEntry& e) {
  const RecordFigures& r = e.figures;
  if (e.status != 0) return false;
  if (r.kind == RecordKind::kDay && !f.day_records) return false;
  if (f.driver >= 0 && r.info.lDriverCode != f.driver) return false;
  if (f.car >= 0 && r.info.lCarCode != f.car) return false;
  return Overlaps(f.range, r.start, r.end);
}

std::string Field(const char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return std::string(field, n);
}

std::string Code(std::int64_t code) {
  char text[24];
  std::snprintf(text, sizeof text, "%08lld", static_cast<long long>(code));
  return text;
}

std::string Named(std::int64_t code, const std::string& cp932_name) {
  return cp932_name.empty() ? Code(code) : Code(code) + " " + ShowText(cp932_name);
}

std::string DriverName(const OptData_BasicInfo& b) {
  return Field(b.szDriverName, sizeof b.szDriverName);
}
std::string CarName(const OptData_BasicInfo& b) { return Field(b.szCarName, sizeof b.szCarName); }

std::string Date(std::uint32_t position) { return FormatPosition(position).substr(0, 10); }

std::string Clock(std::uint32_t position) { return FormatPosition(position).substr(11); }

// The end on the clock, with its date when it falls on a later day.
std::string EndClock(std::uint32_t start, std::uint32_t end) {
  return Date(end) == Date(start) ? Clock(end) : FormatPosition(end);
}

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// With day records among them, a column tells the two kinds apart.
void PrintRecords(const Output& io, const std::vector<const CatalogEntry*>& rows, bool kinds) {
  std::vector<std::string> header = {"date", "driver", "car", "start", "end", "distance",
                                     "max speed", "running time", "longest continuous driving",
                                     "file"};
  std::vector<bool> right = {false, false, false, false, false, true, true, true, true, false};
  if (kinds) {
    header.insert(header.begin() + 1, "kind");
    right.insert(right.begin() + 1, false);
  }
  Table table(header, right);
  for (const CatalogEntry* e : rows) {
    const RecordFigures& r = e->figures;
    std::vector<std::string> row = {
        Date(r.start),
        Named(r.info.lDriverCode, MasterName(Master::kCrew, r.info.lDriverCode, DriverName(r.info),
                                             sizeof r.info.szDriverName)),
        Named(r.info.lCarCode, MasterName(Master::kCar, r.info.lCarCode, CarName(r.info),
                                          sizeof r.info.szCarName)), Clock(r.start), EndClock(r.start, r.end),
        FormatDistance(r.distance), FormatSpeed(r.max_speed), FormatHalfSeconds(r.running_time),
        FormatHalfSeconds(r.longest_driving), ShowPath(FileName(e->path))};
    if (kinds) row.insert(row.begin() + 1, r.kind == RecordKind::kDay ? "24h" : "operation");
    table.Add(row);
  }
  table.Print(io.out);
}

void RecordJson(JsonWriter& j, const CatalogEntry& e) {
  const RecordFigures& r = e.figures;
  j.BeginObject();
  j.PathField("file", e.path);
  j.Field("kind", r.kind == RecordKind::kDay ? "day" : "operation");
  j.Field("date", Date(r.start));
  j.Key("driver").BeginObject().Field("code", std::int64_t{r.info.lDriverCode});
  j.Key("name").Text(DriverName(r.info)).EndObject();
  j.Key("car").BeginObject().Field("code", std::int64_t{r.info.lCarCode});
  j.Key("name").Text(CarName(r.info)).EndObject();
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

struct Total {
  std::string key;        // code or date
  std::string name;       // code page 932, of the latest record
  std::size_t records = 0;
  std::int64_t distance = 0;
  std::int64_t running_time = 0;  // half-seconds
  std::int32_t max_speed = 0;
  std::int32_t longest_driving = 0;  // half-seconds
  std::uint32_t first = 0xFFFFFFFFu;
  std::uint32_t last = 0;
};

std::vector<Total> Totals(const std::string& by, const std::vector<const CatalogEntry*>& rows) {
  std::map<std::string, Total> totals;
  for (const CatalogEntry* e : rows) {
    const RecordFigures& r = e->figures;
    std::string key;
    std::string name;
    if (by == "driver") {
      key = Code(r.info.lDriverCode);
      name = DriverName(r.info);
    } else if (by == "car") {
      key = Code(r.info.lCarCode);
      name = CarName(r.info);
    } else {
      key = Date(r.start);
    }
    Total& t = totals[key];
    t.key = key;
    if (!name.empty()) t.name = name;
    ++t.records;
    t.distance += r.distance;
    t.running_time += r.running_time;
    t.max_speed = std::max(t.max_speed, r.max_speed);
    t.longest_driving = std::max(t.longest_driving, r.longest_driving);
    t.first = std::min(t.first, r.start);
    t.last = std::max(t.last, r.end);
  }
  std::vector<Total> out;
  for (auto& [key, t] : totals) out.push_back(std::move(t));
  return out;
}

void PrintTotals(const Output& io, const std::string& by, const std::vector<Total>& totals) {
  Table table({by, "records", "distance", "running time", "max speed",
               "longest continuous driving",
               "first start", "last end"},
              {false, true, true, true, true, true, false, false});
  for (const Total& t : totals) {
    std::string name = t.name;
    if (!name.empty() && by != "day") {
      const auto code = static_cast<std::int32_t>(std::stoll(t.key));
      name = by == "driver"
                 ? MasterName(Master::kCrew, code, name, sizeof OptData_BasicInfo::szDriverName)
                 : MasterName(Master::kCar, code, name, sizeof OptData_BasicInfo::szCarName);
    }
    table.Add({name.empty() ? t.key : t.key + " " + ShowText(name),
               std::to_string(t.records), FormatDistance(t.distance),
               FormatHalfSeconds(t.running_time), FormatSpeed(t.max_speed),
               FormatHalfSeconds(t.longest_driving), FormatPosition(t.first),
               FormatPosition(t.last)});
  }
  table.Print(io.out);
}

void TotalJson(JsonWriter& j, const std::string& by, const Total& t) {
  j.BeginObject();
  if (by == "day") {
    j.Field("date", t.key);
  } else {
    j.Field("code", static_cast<std::int64_t>(std::stoll(t.key)));
    j.Key("name").Text(t.name);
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

bool ParseFilter(const ParsedArgs& parsed, Filter* f, std::string* error) {
  if (parsed.Has("--driver") && !ParseNumber(parsed.Get("--driver", ""), 0, 99999999, &f->driver)) {
    return *error = "--driver is a code of 0 to 99999999", false;
  }
  if (parsed.Has("--car") && !ParseNumber(parsed.Get("--car", ""), 0, 99999999, &f->car)) {
    return *error = "--car is a code of 0 to 99999999", false;
  }
  if (!ParseRange(parsed, &f->range, error)) return false;
  const std::string by = parsed.Get("--by", "");
  if (parsed.Has("--by") && by != "driver" && by != "car" && by != "day") {
    return *error = "--by is driver, car or day", false;
  }
  f->day_records = parsed.HasFlag("--24h");
  return true;
}

}  // namespace

int RunList(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("list");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() > 1) return UsageError(io, self, "at most one FOLDER expected");
  Filter filter;
  if (!ParseFilter(parsed, &filter, &error)) return UsageError(io, self, error);
  const std::string by = parsed.Get("--by", "");
  const bool json = parsed.HasFlag("--json");
  CatalogPlace place;
  std::string folder;
  std::vector<RecordFile> files;
  if (const int rc = PrepareCatalogFolder(self.name, parsed, io, &place, &folder, &files);
      rc != kExitOk) {
    return rc;
  }
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    RefreshCounts counts;
    std::vector<CatalogEntry> entries;
    if (!ReadCatalogFolder(io, self.name, place, folder, files, false, &counts, &entries,
                           /*read_only_ok=*/true)) {
      return kExitFailure;
    }
    if (counts.busy > 0) {
      std::fprintf(io.err, "mvra %s: %zu record file%s held open by another program and left "
                   "out; list again to see %s\n", self.name, counts.busy,
                   counts.busy == 1 ? " was" : "s were", counts.busy == 1 ? "it" : "them");
    }
    // Each operation once: of the readable rows, one file per operation.
    LeftOut left_out;
    std::vector<std::string> paths;
    std::vector<std::uint32_t> starts;
    std::map<std::string, const CatalogEntry*> by_path;
    for (const CatalogEntry& e : entries) {
      if (e.status != 0) {
        if (NoteNotRead(e.path, e.status, e.problem, &left_out)) {
          std::fprintf(io.err, "mvra %s: %s is left out: %s\n", self.name,
                       ShowPath(e.path).c_str(), ShowPath(e.problem).c_str());
        }
        continue;
      }
      paths.push_back(e.path);
      starts.push_back(static_cast<std::uint32_t>(e.figures.info.lRecStartTime));
      by_path[e.path] = &e;
    }
    RecordSet set = OnePerOperation(paths, starts);
    std::vector<const CatalogEntry*> rows;
    std::vector<std::string> used;
    for (const std::string& path : set.files) {
      const CatalogEntry& e = *by_path.at(path);
      if (!Matches(filter, e)) continue;
      rows.push_back(&e);
      used.push_back(path);
    }
    for (Duplicate& d : set.left_out.duplicates) left_out.duplicates.push_back(std::move(d));
    for (std::string& v : set.left_out.vanished) left_out.vanished.push_back(std::move(v));
    KeepDuplicatesOf(used, &left_out);
    if (json) {
      JsonWriter j;
      j.BeginObject().PathField("folder", folder);
      if (by.empty()) {
        j.Key("records").BeginArray();
        for (const CatalogEntry* e : rows) RecordJson(j, *e);
        j.EndArray();
      } else {
        j.Field("by", by);
        j.Key("totals").BeginArray();
        for (const Total& t : Totals(by, rows)) TotalJson(j, by, t);
        j.EndArray();
      }
      LeftOutJson(j, left_out);
      j.EndObject();
      const std::string text = j.str();
      std::fwrite(text.data(), 1, text.size(), io.out);
      NoteVanished(io, self.name, left_out);
    }
    if (rows.empty()) {
      if (!json) NoteVanished(io, self.name, left_out);
      return NothingToDo(io, self.name,
                         entries.empty() ? "no record files under " + folder
                                         : "no record file under " + folder +
                                               " matches the filters and the window");
    }
    if (json) return kExitOk;
    if (by.empty()) {
      PrintRecords(io, rows, filter.day_records);
    } else {
      PrintTotals(io, by, Totals(by, rows));
    }
    PrintLeftOut(io, self.name, left_out);
    return kExitOk;
  });
}

}  // namespace mvra::cli
