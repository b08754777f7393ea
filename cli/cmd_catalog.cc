// mvra catalog [FOLDER] [--rebuild]: brings the catalog of the data folder
// up to date with the record files at or below FOLDER (by default where
// imports put them): decodes what is new or changed, drops what is gone.
// --rebuild decodes every file again, and starts a new catalog when the
// old one is not a catalog of this mvra (the old file is kept beside it).
#include <cstdio>
#include <string>
#include <vector>

#include "app/catalog/catalog_sync.h"
#include "app/output/say.h"
#include "app/render/catalog_view.h"
#include "app/session/library.h"
#include "command.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--rebuild", "--json"};

}  // namespace

int RunCatalog(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("catalog");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() > 1) return UsageError(io, self, "at most one FOLDER expected");
  const bool rebuild = parsed.HasFlag("--rebuild");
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
    if (!ReadCatalogFolder(io, self.name, place, folder, files, rebuild, &counts, &entries)) {
      return kExitFailure;
    }
    std::size_t unreadable = 0;
    for (const CatalogEntry& e : entries) {
      if (e.status == 0) continue;
      ++unreadable;
      Say(io, self.name, "%s: %s", ShownPath(e.path), ShownPath(e.problem));
    }
    if (parsed.HasFlag("--json")) {
      const std::string text = CatalogJson(place.catalog_file, folder, entries, counts);
      std::fwrite(text.data(), 1, text.size(), io.out);
      return kExitOk;
    }
    PrintCatalogSummary(io.out, place.catalog_file, folder, entries.size(), counts, unreadable);
    if (counts.busy > 0) {
      Say(io, self.name, "%zu record file%s held open by another program, left for the next run",
          counts.busy, Plural(counts.busy, " was", "s were"));
    }
    return kExitOk;
  });
}

}  // namespace mvra::cli
