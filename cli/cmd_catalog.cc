// mvra catalog [FOLDER] [--rebuild]: brings the catalog of the data folder
// up to date with the record files at or below FOLDER (by default where
// imports put them): decodes what is new or changed, drops what is gone.
// --rebuild decodes every file again, and starts a new catalog when the
// old one is not a catalog of this mvra (the old file is kept beside it).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/catalog/catalog_sync.h"
#include "command.h"
#include "app/render/json.h"
#include "app/session/library.h"
#include "app/render/text.h"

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
      std::fprintf(io.err, "mvra %s: %s: %s\n", self.name, ShowPath(e.path).c_str(),
                   ShowPath(e.problem).c_str());
    }
    if (parsed.HasFlag("--json")) {
      JsonWriter j;
      j.BeginObject().PathField("catalog", place.catalog_file).PathField("folder", folder);
      j.Field("records", static_cast<std::int64_t>(entries.size()));
      j.Field("decoded", static_cast<std::int64_t>(counts.decoded));
      j.Field("unchanged", static_cast<std::int64_t>(counts.unchanged));
      j.Field("removed", static_cast<std::int64_t>(counts.removed));
      j.Field("busy", static_cast<std::int64_t>(counts.busy));
      j.Field("repaired", static_cast<std::int64_t>(counts.repaired));
      j.Key("unreadable").BeginArray();
      for (const CatalogEntry& e : entries) {
        if (e.status == 0) continue;
        j.BeginObject().PathField("file", e.path).Field("status", std::int64_t{e.status});
        j.PathField("problem", e.problem).EndObject();
      }
      j.EndArray().EndObject();
      const std::string text = j.str();
      std::fwrite(text.data(), 1, text.size(), io.out);
      return kExitOk;
    }
    std::fprintf(io.out,
                 "catalog: %s\nfolder: %s\nrecord files: %zu (decoded now %zu, unchanged %zu, "
                 "removed %zu, unreadable %zu)\n",
                 ShowPath(place.catalog_file).c_str(), ShowPath(folder).c_str(), entries.size(), counts.decoded,
                 counts.unchanged, counts.removed, unreadable);
    if (counts.busy > 0) {
      std::fprintf(io.err, "mvra %s: %zu record file%s held open by another program, left for "
                   "the next run\n", self.name, counts.busy, counts.busy == 1 ? " was" : "s were");
    }
    return kExitOk;
  });
}

}  // namespace mvra::cli
