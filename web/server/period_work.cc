#include "web/server/period_work.h"

#include <vector>

#include "app/catalog/catalog_sync.h"
#include "app/catalog/catalog.h"
#include "app/session/library.h"

namespace mvra::web {

bool ReadPeriodFilter(const std::map<std::string, std::string>& query, const std::string& ini,
                      app::ParsedArgs* parsed, app::ListFilter* filter, std::string* why,
                      std::string* field) {
  parsed->options[app::kIniOption] = ini;
  // Each parameter alone first, so that a refusal names its parameter.
  for (const char* name : {"driver", "car", "from", "to"}) {
    const auto it = query.find(name);
    if (it == query.end() || it->second.empty()) continue;
    app::ParsedArgs alone;
    alone.options["--" + std::string(name)] = it->second;
    app::ListFilter ignored;
    if (!app::ParseListFilter(alone, &ignored, why)) {
      *field = name;
      return false;
    }
    parsed->options["--" + std::string(name)] = it->second;
  }
  if (!app::ParseListFilter(*parsed, filter, why)) {
    *field = "from";  // each was good alone: the window is the wrong way round
    return false;
  }
  return true;
}

int GatherPeriodWork(const app::Output& io, const char* command, const app::ParsedArgs& parsed,
                     const app::ListFilter& filter, PeriodWork* work) {
  const app::CatalogPlace place = app::CatalogPlaceOf(parsed);
  work->folder = place.records_folder;
  std::vector<app::RecordFile> files;
  std::string problem;
  if (!app::FindRecordFiles(work->folder, &files, &problem)) {
    return app::Failure(io, command, problem);
  }
  app::RefreshCounts counts;
  std::vector<app::CatalogEntry> entries;
  if (app::CatalogBuiltIn()) {
    if (!app::ReadCatalogFolder(io, command, place, work->folder, files, false, &counts, &entries,
                                /*read_only_ok=*/true, /*with_rules=*/true)) {
      return app::kExitFailure;
    }
  } else {
    app::DecodeEntries(files, &counts, &entries);
  }
  const app::Listing listing = app::ListEntries(io, command, entries, filter);
  work->left_out = listing.left_out;
  work->any = !listing.rows.empty();
  if (!work->any) return app::kExitOk;
  const app::rules::Thresholds limits;
  work->records = app::ChecksOfEntries(io, command, listing.rows, limits);
  work->outcome = app::CheckAll(work->records.checked, limits);
  return work->records.left_out.unreadable.empty() ? app::kExitOk : app::kExitFailure;
}

}  // namespace mvra::web
