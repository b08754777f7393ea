// mvra names --refresh [FOLDER] [--dry-run]: writes the names the crew and
// car masters hold now into the basic info of the record files at or below
// FOLDER (by default where imports put them) whose names differ, each with
// the backup basic-info --set keeps, and lists what it changed.
#include <cstdio>
#include <string>
#include <vector>

#include "app/catalog/catalog_sync.h"
#include "app/output/nothing.h"
#include "app/output/say.h"
#include "app/render/maintenance_view.h"
#include "app/session/library.h"
#include "app/session/name_refresh.h"
#include "command.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--refresh", "--dry-run"};

}  // namespace

int RunNames(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("names");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (!parsed.HasFlag("--refresh")) return UsageError(io, self, "--refresh expected");
  if (parsed.positional.size() > 1) return UsageError(io, self, "at most one FOLDER expected");
  const bool dry_run = parsed.HasFlag("--dry-run");
  CatalogPlace place;
  std::string folder;
  std::vector<RecordFile> files;
  if (const int rc = PrepareRecordFolder(self.name, parsed, io, &place, &folder, &files, false);
      rc != kExitOk) {
    return rc;
  }
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    const std::vector<std::string> missing = MissingMasters();
    for (const std::string& m : missing) {
      Say(io, self.name, "%s is not there: its records keep the names they hold", ShownPath(m));
    }
    if (missing.size() == MasterFiles().size()) {
      return Failure(io, self.name, "no master to take names from: put Crew.csv and Car.csv "
                                    "where the settings' FilePath names (see \"Master files\")");
    }
    if (files.empty()) return NothingToDo(io, self.name, "no record file in " + folder);
    std::vector<std::string> paths;
    for (const RecordFile& f : files) paths.push_back(f.path);
    std::vector<NameRefresh> refreshed;
    const int rc = RefreshNames(io, self.name, paths, *NoMatch().current, dry_run, &refreshed);
    PrintNameRefresh(io.out, refreshed);
    std::fprintf(io.out, "%s: %zu of %zu record files%s\n",
                 dry_run ? "names to change" : "names changed", refreshed.size(), paths.size(),
                 dry_run ? " (dry run: nothing written)" : "");
    std::vector<std::string> written;
    for (const NameRefresh& r : refreshed) {
      if (r.written) written.push_back(r.file);
    }
    CatalogRecordsChanged(parsed, io, self.name, written);
    return rc;
  });
}

}  // namespace mvra::cli
