#include "app/catalog/rule_cache.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "app/catalog/catalog_sync.h"
#include "app/output/say.h"
#include "app/session/record_read.h"

namespace mvra::app {

const CatalogEntry* CachedFor(const CachedRecords& cached, const std::string& path) {
  if (cached.empty()) return nullptr;
  const auto it = cached.find(CatalogKey(path));
  if (it == cached.end()) return nullptr;
  const CatalogEntry& e = it->second.entry;
  FileStamp now;
  if (!it->second.fresh && (!StampOf(e.path, &now) || !(now == e.stamp))) return nullptr;
  return &e;
}

bool LeavesWhole(const CatalogEntry& e, const MVRA_RANGE_TIME& range) {
  if (range.lStart == 0) return true;
  const std::int64_t from = std::int64_t{range.lStart} * 2 + (range.lStart_05sec != 0 ? 1 : 0);
  const std::int64_t to = std::int64_t{range.lEnd} * 2 + (range.lEnd_05sec != 0 ? 1 : 0);
  return e.figures.start >= from && e.figures.end <= to;
}

CachedRecords LoadCachedRules(const Output& io, const char* command, const ParsedArgs& parsed,
                              const rules::Thresholds& limits) {
  namespace fs = std::filesystem;
  CachedRecords cached;
  if (!CatalogBuiltIn()) return cached;
  if (RecordRuleLimits(limits) != RecordRuleLimits(rules::Thresholds{})) return cached;
  const std::unique_ptr<Catalog> catalog = OpenCatalog(io, command, CatalogPlaceOf(parsed), false);
  if (catalog == nullptr) {
    Say(io, command, "every record file is decoded instead");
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
      Say(io, command, "the catalog was not brought up to date: %s", ShownPath(error));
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

RecordSet OnePerOperation(std::span<const std::string> files, const CachedRecords& cached) {
  std::vector<std::uint32_t> starts;
  starts.reserve(files.size());
  for (const std::string& path : files) {
    const CatalogEntry* e = CachedFor(cached, path);
    if (e == nullptr) return OnePerOperation(files);
    starts.push_back(static_cast<std::uint32_t>(e->figures.info.lRecStartTime));
  }
  return OnePerOperation(files, starts);
}

CheckedRecords GatherChecks(const Output& io, const char* command, const RecordSet& set,
                            const RecordFilter& filter, const rules::Thresholds& limits,
                            const CachedRecords& cached) {
  CheckedRecords out;
  out.left_out = set.left_out;
  std::vector<std::string> used;  // the files whose records the check took
  for (const std::string& path : set.files) {
    const CatalogEntry* e = CachedFor(cached, path);
    // The catalogued basic info is the file's: the filters need no read.
    if (e != nullptr && !filter.Takes(e->figures.info)) continue;
    if (e != nullptr && LeavesWhole(*e, filter.range)) {
      used.push_back(path);
      if (e->rules.day24) {
        ++out.day_files;
        out.day_file_paths.push_back(path);
        continue;
      }
      const RecordFigures& f = e->figures;
      out.checked.push_back(CheckFromRuleData(path, f.info, f.start, f.end, f.distance, e->rules));
      continue;
    }
    RecordData data;
    DecodeOptions options;
    options.limits = limits;
    if (ReadFiltered(io, command, path, filter, options, &data, &out.left_out) !=
        RecordRead::kTaken) {
      continue;
    }
    used.push_back(path);
    if (data.day24) {
      ++out.day_files;
      out.day_file_paths.push_back(path);
      continue;
    }
    out.checked.push_back(CheckRecord(data, limits));
  }
  KeepDuplicatesOf(used, &out.left_out);
  return out;
}

CheckedRecords ChecksOfEntries(const Output& io, const char* command,
                               std::span<const CatalogEntry* const> rows,
                               const rules::Thresholds& limits) {
  const bool same = RecordRuleLimits(limits) == RecordRuleLimits(rules::Thresholds{});
  CachedRecords cached;
  RecordSet set;
  for (const CatalogEntry* e : rows) {
    set.files.push_back(e->path);
    // The listing has just brought the row up to date with its file.
    if (same && e->has_rules) cached[e->path] = CachedRecord{*e, true};
  }
  return GatherChecks(io, command, set, RecordFilter{}, limits, cached);
}

}  // namespace mvra::app
