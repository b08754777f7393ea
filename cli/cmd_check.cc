// mvra check RECORD...|FOLDER: the working-time and driving-rule report
// over one record file or a whole period: every rule with its limit, the
// continuous driving stretches of each record, and every finding with its
// driver, car, time span, figure and record file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/catalog/catalog.h"
#include "app/catalog/catalog_sync.h"
#include "app/options/range.h"
#include "app/output/nothing.h"
#include "command.h"
#include "app/session/expansion.h"
#include "app/render/format.h"
#include "app/render/json.h"
#include "app/session/library.h"
#include "mvra.h"
#include "app/rules/record_check.h"
#include "app/render/left_out.h"
#include "app/render/text.h"
#include "app/session/record_set.h"

namespace mvra::cli {
namespace {

constexpr const char* kPlainOptions[] = {"--driver", "--car", kFromOption, kToOption,
                                         kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--json", "--no-catalog"};

struct Filter {
  bool driver = false;
  long long driver_code = 0;
  bool car = false;
  long long car_code = 0;
  MVRA_RANGE_TIME range{};
};

std::string Field(const char* text, std::size_t width) {
  std::size_t n = 0;
  while (n < width && text[n] != '\0') ++n;
  return std::string(text, n);
}

std::string Code(std::int32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "%08d", static_cast<int>(code));
  return text;
}

std::string Named(std::int32_t code, const std::string& cp932) {
  const std::string name = ShowText(cp932);
  return name.empty() ? Code(code) : Code(code) + " " + name;
}

std::string Figure(const rules::Finding& f) {
  std::string text;
  std::int64_t v = f.value;
  if (v < 0) {
    text = "-";
    v = -v;
  }
  std::int64_t scale = 1;
  for (int k = 0; k < f.decimals; ++k) scale *= 10;
  char digits[48];
  if (f.decimals == 0) {
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v));
  } else {
    std::snprintf(digits, sizeof digits, "%lld.%0*lld", static_cast<long long>(v / scale),
                  f.decimals, static_cast<long long>(v % scale));
  }
  return text + digits + " " + f.unit;
}

// The record overlaps the window (its basic-info operation times).
bool InWindow(const OptData_BasicInfo& info, const MVRA_RANGE_TIME& range) {
  return OverlapsSeconds(range, info.lRecStartTime, info.lRecEndTime);
}

// A catalog entry with rule data; `fresh` when its stamp was found to be
// the file's own during this run.
struct CachedRecord {
  CatalogEntry entry;
  bool fresh = false;
};
// By catalog key.
using CachedRecords = std::map<std::string, CachedRecord>;

// The rule data the catalog holds for the names of the command line, after
// a refresh of the folders among them (which decodes only new or changed
// record files). Nothing when the catalog is not built in, cannot be
// opened, or the check's limits for the findings of a record alone differ
// from those the catalog's findings were made with: then every record is
// decoded.
CachedRecords LoadCached(const Output& io, const char* command, const ParsedArgs& parsed,
                         const rules::Thresholds& limits) {
  namespace fs = std::filesystem;
  CachedRecords cached;
  if (!CatalogBuiltIn()) return cached;
  if (RecordRuleLimits(limits) != RecordRuleLimits(rules::Thresholds{})) return cached;
  const std::unique_ptr<Catalog> catalog = OpenCatalog(io, command, CatalogPlaceOf(parsed), false);
  if (catalog == nullptr) {
    std::fprintf(io.err, "mvra %s: every record file is decoded instead\n", command);
    return cached;
  }
  // Folders to read back: those named (refreshed first), and the folders
  // of the record files named alone (read once for all their files).
  std::set<std::string> folders;
  std::map<std::string, FileStamp> seen;  // the stamps of the files in the named folders
  for (std::string name : parsed.positional) {
    std::error_code ec;
    // As CollectRecordFiles takes a name with backslashes.
    if (!fs::exists(fs::path(name), ec) && name.find('\\') != std::string::npos) {
      std::replace(name.begin(), name.end(), '\\', '/');
    }
    const std::string key = CatalogKey(name);
    if (!fs::is_directory(fs::path(key), ec)) {
      folders.insert(key.substr(0, key.rfind('/')));
      continue;
    }
    folders.insert(key);
    std::vector<RecordFile> found;
    std::string error;
    RefreshCounts counts;
    if (!FindRecordFiles(key, &found, &error) ||
        !RefreshCatalog(*catalog, key, found, false, io, &counts)) {
      if (error.empty()) error = catalog->error();
      std::fprintf(io.err, "mvra %s: the catalog was not brought up to date: %s\n", command,
                   ShowPath(error).c_str());
    }
    ReportRepaired(io, command, counts);
    for (const RecordFile& f : found) seen[f.path] = f.stamp;
  }
  for (const std::string& folder : folders) {
    std::vector<CatalogEntry> entries;
    if (!catalog->Entries(folder, &entries, true)) continue;
    for (CatalogEntry& e : entries) {
      if (!e.has_rules) continue;
      const auto it = seen.find(e.path);
      const bool fresh = it != seen.end() && it->second == e.stamp;
      const std::string key = e.path;
      cached[key] = CachedRecord{std::move(e), fresh};
    }
  }
  return cached;
}

// The catalogued rule data of `path` when it is that of the file as it is
// now; else null.
const CatalogEntry* CachedFor(const CachedRecords& cached, const std::string& path) {
  if (cached.empty()) return nullptr;
  const auto it = cached.find(CatalogKey(path));
  if (it == cached.end()) return nullptr;
  const CatalogEntry& e = it->second.entry;
  FileStamp now;
  if (!it->second.fresh && (!StampOf(e.path, &now) || !(now == e.stamp))) return nullptr;
  return &e;
}

// The window leaves the decoded record whole, so that a decode within it
// is the record's whole decode.
bool LeavesWhole(const CatalogEntry& e, const MVRA_RANGE_TIME& range) {
  if (range.lStart == 0) return true;
  const std::int64_t from = std::int64_t{range.lStart} * 2 + (range.lStart_05sec != 0 ? 1 : 0);
  const std::int64_t to = std::int64_t{range.lEnd} * 2 + (range.lEnd_05sec != 0 ? 1 : 0);
  return e.figures.start >= from && e.figures.end <= to;
}

void PrintText(const Output& io, const rules::Thresholds& limits,
               const std::vector<RecordCheck>& checked, int day_files,
               const CheckOutcome& outcome) {
  const std::vector<FindingRow>& findings = outcome.findings;
  std::fprintf(io.out, "rules (each limit can be changed with the option named)\n");
  for (const RuleLine& r : DescribeRules(limits)) {
    std::fprintf(io.out, "  %-19s %s  [%s]\n", r.rule, r.text.c_str(), r.options);
  }
  std::fprintf(io.out, "records checked: %zu", checked.size());
  if (day_files > 0) {
    std::fprintf(io.out, " (24-hour day files left out: %d; their driving is in the operation files)",
                 day_files);
  }
  std::fprintf(io.out, "\n");
  std::map<std::string, std::vector<const StretchRow*>> stretches_of;  // by file
  for (const StretchRow& row : outcome.stretches) stretches_of[row.file].push_back(&row);
  for (const RecordCheck& r : checked) {
    std::fprintf(io.out, "%s\n  driver %s, car %s, %s to %s, %s\n", ShowPath(r.path).c_str(),
                 Named(r.info.lDriverCode,
                       MasterName(Master::kCrew, r.info.lDriverCode,
                                  Field(r.info.szDriverName, sizeof r.info.szDriverName),
                                  sizeof r.info.szDriverName))
                     .c_str(),
                 Named(r.info.lCarCode,
                       MasterName(Master::kCar, r.info.lCarCode,
                                  Field(r.info.szCarName, sizeof r.info.szCarName),
                                  sizeof r.info.szCarName))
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
      std::fprintf(io.out, "  continuous driving %s to %s: %s, breaks %s\n",
                   FormatPosition(s.start).c_str(), FormatPosition(s.end).c_str(),
                   FormatHalfSeconds(s.driving).c_str(), FormatHalfSeconds(s.breaks).c_str());
    }
  }
  std::fprintf(io.out, "findings: %zu\n", findings.size());
  for (const FindingRow& row : findings) {
    const rules::Finding& f = row.finding;
    std::fprintf(io.out, "  %-18s %s to %s  %-11s %s\n    driver %s, car %s\n    %s\n",
                 rules::RuleName(f.rule), FormatPosition(f.start).c_str(),
                 FormatPosition(f.end).c_str(), Figure(f).c_str(), f.what.c_str(),
                 Named(row.driver_code, MasterName(Master::kCrew, row.driver_code, row.driver_name,
                                                   sizeof OptData_BasicInfo::szDriverName))
                     .c_str(),
                 Named(row.car_code, MasterName(Master::kCar, row.car_code, row.car_name,
                                                sizeof OptData_BasicInfo::szCarName))
                     .c_str(),
                 ShowPath(row.file).c_str());
  }
}

void PrintJson(const Output& io, const rules::Thresholds& t,
               const std::vector<FindingRow>& findings, const LeftOut& left_out) {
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
  j.Key("rest").BeginObject().Field("minimum_min", std::int64_t{t.rest_minutes}).EndObject();
  j.Key("speeding").BeginObject();
  j.Field("limit_kmh", std::int64_t{t.speed_limit_kmh});
  j.Field("longer_than_s", std::int64_t{t.speeding_seconds});
  j.EndObject();
  j.Key("idling").BeginObject().Field("limit_min", std::int64_t{t.idling_minutes}).EndObject();
  j.Key("suspect-data").BeginObject().Field("speed_kmh", std::int64_t{t.suspect_speed_kmh});
  j.EndObject();
  j.EndObject();
  j.Key("findings").BeginArray();
  for (const FindingRow& row : findings) {
    const rules::Finding& f = row.finding;
    j.BeginObject();
    j.Field("rule", rules::RuleName(f.rule));
    j.Field("driver", std::int64_t{row.driver_code});
    j.Field("car", std::int64_t{row.car_code});
    j.Field("start", IsoPosition(f.start));
    j.Field("end", IsoPosition(f.end));
    j.Key("value").Fixed(f.value, f.decimals);
    j.Field("unit", f.unit);
    j.PathField("file", row.file);
    j.EndObject();
  }
  j.EndArray();
  LeftOutJson(j, left_out);
  j.EndObject();
  std::fputs(j.str().c_str(), io.out);
}

int Check(const Output& io, const char* command, const RecordSet& set, const Filter& filter,
          const rules::Thresholds& limits, bool json, const CachedRecords& cached) {
  std::vector<RecordCheck> checked;
  int day_files = 0;
  LeftOut left_out = set.left_out;
  std::vector<std::string> used;  // the files whose records the check took
  for (const std::string& path : set.files) {
    const CatalogEntry* e = CachedFor(cached, path);
    if (e != nullptr) {
      // The catalogued basic info is the file's: the filters need no read.
      const OptData_BasicInfo& info = e->figures.info;
      if (filter.driver && info.lDriverCode != filter.driver_code) continue;
      if (filter.car && info.lCarCode != filter.car_code) continue;
      if (!InWindow(info, filter.range)) continue;
    }
    if (e != nullptr && LeavesWhole(*e, filter.range)) {
      used.push_back(path);
      if (e->rules.day24) {
        ++day_files;
        continue;
      }
      const RecordFigures& f = e->figures;
      checked.push_back(CheckFromRuleData(path, f.info, f.start, f.end, f.distance, e->rules));
      continue;
    }
    OptData_BasicInfo info{};
    if (const std::int32_t rc = RetryWhileBusy(path, [&] { return ReadBasicInfo(path, &info); });
        rc != 0) {
      if (NoteNotRead(path, rc, "the basic info cannot be read", &left_out)) {
        LibraryFailure(io, command, path + " is not a readable record file", rc);
      }
      continue;
    }
    if (filter.driver && info.lDriverCode != filter.driver_code) continue;
    if (filter.car && info.lCarCode != filter.car_code) continue;
    if (!InWindow(info, filter.range)) continue;
    RecordData data;
    std::string what;
    DecodeOptions options;
    options.limits = limits;
    if (const std::int32_t rc = RetryWhileBusy(
            path, [&] { return DecodeRecord(path, filter.range, options, &data, &what); });
        rc != 0) {
      if (NoteNotRead(path, rc, what, &left_out)) {
        LibraryFailure(io, command, path + ": " + what, rc);
      }
      continue;
    }
    used.push_back(path);
    if (data.day24) {
      ++day_files;
      continue;
    }
    checked.push_back(CheckRecord(data, limits));
  }
  KeepDuplicatesOf(used, &left_out);
  if (checked.empty() && left_out.unreadable.empty()) {
    NoteVanished(io, command, left_out);
    if (json) PrintJson(io, limits, {}, left_out);
    return NothingToDo(io, command,
                       "no operation record file matches the filters and the window (" +
                           std::to_string(set.files.size()) + " record file" +
                           (set.files.size() == 1 ? "" : "s") + " looked at)");
  }
  const CheckOutcome outcome = CheckAll(checked, limits);
  if (json) {
    PrintJson(io, limits, outcome.findings, left_out);
    NoteVanished(io, command, left_out);
  } else {
    PrintText(io, limits, checked, day_files, outcome);
    PrintLeftOut(io, command, left_out);
  }
  return left_out.unreadable.empty() ? kExitOk : kExitFailure;
}

}  // namespace

int RunCheck(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("check");
  std::vector<const char*> options(std::begin(kPlainOptions), std::end(kPlainOptions));
  for (const char* o : ThresholdOptions()) options.push_back(o);
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, options, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.empty()) return UsageError(io, self, "a RECORD file or FOLDER expected");
  Filter filter;
  if (parsed.Has("--driver")) {
    filter.driver = true;
    if (!ParseNumber(parsed.Get("--driver", ""), 0, 99999999, &filter.driver_code)) {
      return UsageError(io, self, "--driver is a code of 0 to 99999999");
    }
  }
  if (parsed.Has("--car")) {
    filter.car = true;
    if (!ParseNumber(parsed.Get("--car", ""), 0, 99999999, &filter.car_code)) {
      return UsageError(io, self, "--car is a code of 0 to 99999999");
    }
  }
  if (!ParseRange(parsed, &filter.range, &error)) return UsageError(io, self, error);
  rules::Thresholds limits;
  if (!ParseThresholds(parsed, &limits, &error)) return UsageError(io, self, error);
  std::vector<std::string> files;
  if (!CollectRecordFiles(parsed.positional, &files, &error)) {
    std::fprintf(io.err, "mvra %s: %s\n", self.name, ShowPath(error).c_str());
    return kExitFailure;
  }
  for (const std::string& f : files) {
    if (f.size() >= MVRA_MAX_PATH) {
      std::fprintf(io.err, "mvra %s: %s: the path is longer than 259 bytes\n", self.name,
                   ShowPath(f).c_str());
      return kExitFailure;
    }
  }
  const bool json = parsed.HasFlag("--json");
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    const CachedRecords cached = parsed.HasFlag("--no-catalog")
                                     ? CachedRecords{}
                                     : LoadCached(io, self.name, parsed, limits);
    return Check(io, self.name, OnePerOperation(files), filter, limits, json, cached);
  });
}

}  // namespace mvra::cli
