// mvra prune [FOLDER] [--archive DIR]: the record files at or below FOLDER
// (by default where imports put them) that started more than the settings'
// SavePeriod days ago. Lists them; with --archive moves each with its
// companion and backups into DIR, below the same folders, never over a
// file there, and drops them from the catalog. Nothing is deleted.
#include <cstdio>
#include <string>
#include <vector>

#include "app/catalog/catalog_sync.h"
#include "app/output/nothing.h"
#include "app/output/say.h"
#include "app/render/format.h"
#include "app/render/left_out.h"
#include "app/render/maintenance_view.h"
#include "app/session/library.h"
#include "app/session/record_archive.h"
#include "command.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--archive", kIniOption, kLogOption};

}  // namespace

int RunPrune(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("prune");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error)) return UsageError(io, self, error);
  if (parsed.positional.size() > 1) return UsageError(io, self, "at most one FOLDER expected");
  CatalogPlace place;
  std::string folder;
  std::vector<RecordFile> files;
  if (const int rc = PrepareRecordFolder(self.name, parsed, io, &place, &folder, &files, false);
      rc != kExitOk) {
    return rc;
  }
  const bool archiving = parsed.Has("--archive");
  const std::string archive = archiving ? CatalogKey(parsed.Get("--archive", "")) : "";
  if (archiving) {
    if (const std::string why = ArchiveFolderRefusal(archive, folder, place.records_folder);
        !why.empty()) {
      return UsageError(io, self, "--archive: " + why);
    }
  }
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    const std::int32_t days = SavePeriodSetting();
    const std::int64_t first_kept = FirstKeptDay(LocalToday(), days);
    const std::string before = FormatTime(first_kept * 86400).substr(0, 10);
    std::vector<std::string> paths;
    for (const RecordFile& f : files) paths.push_back(f.path);
    LeftOut left_out;
    const std::vector<DueRecord> due = DueForPruning(paths, first_kept, &left_out);
    for (const Unreadable& u : left_out.unreadable) {
      Say(io, self.name, "%s: %s, left where it is", ShownPath(u.file), ShownPath(u.what));
    }
    NoteVanished(io, self.name, left_out);
    const int failed = left_out.unreadable.empty() ? kExitOk : kExitFailure;
    if (due.empty()) {
      if (failed != kExitOk) return failed;
      return NothingToDo(io, self.name,
                         "no record file in " + folder + " started before " + before +
                             " (SavePeriod " + std::to_string(days) + " days)");
    }
    std::fprintf(io.out, "record files started before %s (SavePeriod %d days): %zu\n",
                 before.c_str(), static_cast<int>(days), due.size());
    if (!archiving) {
      PrintDueRecords(io.out, due, {});
      return failed;
    }
    const ArchiveOutcome outcome = ArchiveRecords(due, folder, archive);
    if (!outcome.taken.empty()) {
      for (const std::string& t : outcome.taken) {
        Say(io, self.name, "%s already holds a file of that name", ShownPath(t));
      }
      return Failure(io, self.name, "refused, nothing was moved: the archive " + archive +
                                        " must not hold what is archived; choose another "
                                        "folder or move those files away first");
    }
    for (const std::string& b : outcome.busy) {
      Say(io, self.name, "%s is busy: left where it is; prune again later", ShownPath(b));
    }
    if (!outcome.error.empty()) Say(io, self.name, "%s", ShownPath(outcome.error));
    PrintDueRecords(io.out, due, outcome.moved);
    const std::size_t records = outcome.archived.size();
    const std::vector<std::string>& gone = outcome.archived;
    const bool ok = outcome.ok();
    std::fprintf(io.out, "archived: %zu of %zu record files (%zu files) in %s\n", records,
                 due.size(), outcome.moved.size(), ShowRecordPath(archive).c_str());
    CatalogRecordsChanged(parsed, io, self.name, gone);
    return ok ? failed : kExitFailure;
  });
}

}  // namespace mvra::cli
