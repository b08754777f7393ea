#include "app/catalog/listing.h"

#include <algorithm>
#include <map>

#include "app/options/range.h"
#include "app/output/say.h"
#include "app/render/format.h"
#include "app/render/names.h"

namespace mvra::app {

bool ListTakes(const ListFilter& f, const CatalogEntry& e) {
  const RecordFigures& r = e.figures;
  if (e.status != 0) return false;
  if (r.kind == RecordKind::kDay && !f.day_records) return false;
  // A day file is the vehicle's day, not a driver's work: it carries the
  // day's last driver, so a driver asked for does not take it.
  if (r.kind == RecordKind::kDay && !f.records.driver.any) return false;
  if (!f.records.TakesCrew(r.info)) return false;
  return Overlaps(f.records.range, r.start, r.end);
}

bool ParseListFilter(const ParsedArgs& parsed, ListFilter* filter, std::string* error) {
  if (!ParseRecordFilter(parsed, &filter->records, error)) return false;
  const std::string by = parsed.Get("--by", "");
  if (parsed.Has("--by") && by != "driver" && by != "car" && by != "day") {
    return *error = "--by is driver, car or day", false;
  }
  filter->day_records = parsed.HasFlag("--24h");
  return true;
}

Listing ListEntries(const Output& io, const char* command,
                    const std::vector<CatalogEntry>& entries, const ListFilter& filter) {
  // Each operation once: of the readable rows, one file per operation.
  Listing out;
  std::vector<std::string> paths;
  std::vector<std::uint32_t> starts;
  std::map<std::string, const CatalogEntry*> by_path;
  for (const CatalogEntry& e : entries) {
    if (e.status != 0) {
      if (NoteNotRead(e.path, e.status, e.problem, &out.left_out)) {
        Say(io, command, "%s is left out: %s", ShownPath(e.path), ShownPath(e.problem));
      }
      continue;
    }
    paths.push_back(e.path);
    starts.push_back(static_cast<std::uint32_t>(e.figures.info.lRecStartTime));
    by_path[e.path] = &e;
  }
  RecordSet set = OnePerOperation(paths, starts);
  std::vector<std::string> used;
  for (const std::string& path : set.files) {
    const CatalogEntry& e = *by_path.at(path);
    if (!ListTakes(filter, e)) continue;
    out.rows.push_back(&e);
    used.push_back(path);
  }
  for (Duplicate& d : set.left_out.duplicates) out.left_out.duplicates.push_back(std::move(d));
  for (std::string& v : set.left_out.vanished) out.left_out.vanished.push_back(std::move(v));
  KeepDuplicatesOf(used, &out.left_out);
  return out;
}

std::vector<RecordTotal> TotalsBy(const std::string& by,
                                  std::span<const CatalogEntry* const> rows) {
  std::map<std::string, RecordTotal> totals;
  for (const CatalogEntry* e : rows) {
    const RecordFigures& r = e->figures;
    // The totals are those of the operations: a day file's driving is in
    // them already, and its driver is only the day's last.
    if (r.kind == RecordKind::kDay) continue;
    std::string key;
    std::string name;
    if (by == "driver") {
      key = CodeText(r.info.lDriverCode);
      name = FieldString(r.info.szDriverName, sizeof r.info.szDriverName);
    } else if (by == "car") {
      key = CodeText(r.info.lCarCode);
      name = FieldString(r.info.szCarName, sizeof r.info.szCarName);
    } else {
      key = FormatPosition(r.start).substr(0, 10);
    }
    RecordTotal& t = totals[key];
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
  std::vector<RecordTotal> out;
  for (auto& [key, t] : totals) out.push_back(std::move(t));
  return out;
}

}  // namespace mvra::app
