// mvra import [--slot N] and mvra import-file SAVEDFILE: bring a card's
// recording (or a saved data file) into record files in the data folder,
// print a summary of what came in and every record file written, then the older copies of the same
// operations the import replaced (removed) and those it kept because a
// person edited them.
//
// The library lists at most 128 saved paths; what it writes beyond those,
// and what it removes, is found by comparing the data folder's record
// files before and after the import.
#include <cstdint>
#include <optional>
#include <string>

#include "app/catalog/catalog_sync.h"
#include "app/output/nothing.h"
#include "app/output/say.h"
#include "app/render/import_list.h"
#include "app/session/expansion.h"
#include "app/session/import_outcome.h"
#include "app/session/import_summary.h"
#include "app/session/library.h"
#include "app/session/master_check.h"
#include "command.h"
#include "mvra.h"

namespace mvra::cli {
namespace {

constexpr const char* kCardOptions[] = {"--slot", kIniOption, kLogOption};
constexpr const char* kFileOptions[] = {kIniOption, kLogOption};
constexpr const char* kFlags[] = {kJsonFlag};

// Says, before the import, what would make the names it writes wrong: a
// master file the library would read wrongly, a language file it could
// not read.
void WarnBeforeImport(const Output& io, const char* command) {
  for (const std::string& warning : MasterFileWarnings(MasterFiles())) {
    Say(io, command, "warning: %s", ShownPath(warning));
  }
  if (const std::string problem = LanguageFileProblem(); !problem.empty()) {
    Say(io, command, "warning: %s", ShownPath(problem));
  }
}

// After a failure the files written before it stay in the data folder;
// they are shown so that nothing saved goes unnoticed.
int Finish(const Output& io, const char* command, const std::string& source, int slot,
           std::int32_t card_driver, std::int32_t status, const FolderScan& before,
           const ParsedArgs& parsed) {
  const bool as_json = parsed.HasFlag(kJsonFlag);
  const ImportOutcome o = CompareScans(before, ScanRecordFiles());
  CachedRecords catalogued;
  CatalogRecordsChanged(parsed, io, command, o.saved, &catalogued);
  const bool failed = status != MVRA_OK && status != MVRA_SAVED_LIST_FULL;
  std::optional<ImportSummary> summary;
  if (!o.saved.empty()) summary = SummariseImport(io, command, o, card_driver, catalogued);
  if (!failed || !o.saved.empty() || as_json) {
    PrintImportOutcome(io, o, summary ? &*summary : nullptr, NoMatch(), status, as_json);
  }
  if (failed) {
    const std::string what = "the import of " + source + " failed" +
                             (o.saved.empty() ? "" : " after the files listed were saved");
    return slot > 0 ? CardFailure(io, command, slot, what, status)
                    : RecordFailure(io, command, source, what, status);
  }
  if (!o.saved.empty()) {
    for (const std::string& master : MissingMasters()) {
      Say(io, command,
          "%s is not there: the records saved name its codes by the no-match text. Put it "
          "there before the next import (see \"Master files\" in the README); mvra "
          "basic-info --set gives a saved record its names",
          ShownPath(master));
    }
  }
  if (o.listed < o.saved.size()) {
    Say(io, command, "the library listed %zu of the %zu record files written; all are shown",
        o.listed, o.saved.size());
  }
  if (o.saved.empty()) {
    return NothingToDo(io, command, source + " holds no recording: nothing was imported");
  }
  return kExitOk;
}

}  // namespace

int RunImport(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("import");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kCardOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (!parsed.positional.empty()) return UsageError(io, self, "unexpected " + parsed.positional[0]);
  long long slot = 1;
  if (parsed.Has("--slot") && !ParseNumber(parsed.Get("--slot", ""), 1, 2, &slot)) {
    return UsageError(io, self, "--slot is 1 or 2");
  }
  return WithLibrary(self.name, parsed, io, [&](std::int32_t rw) {
    WarnBeforeImport(io, self.name);
    const FolderScan before = ScanRecordFiles();
    const std::int32_t driver = CardDriverCode(rw, static_cast<std::int32_t>(slot));
    const std::int32_t rc = ImportCard(rw, static_cast<std::int32_t>(slot));
    return Finish(io, self.name, "the card in slot " + std::to_string(slot),
                  static_cast<int>(slot), driver, rc, before, parsed);
  });
}

int RunImportFile(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("import-file");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kFileOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one SAVEDFILE expected");
  const std::string& file = parsed.positional[0];
  if (file.size() >= MVRA_MAX_PATH) {
    return UsageError(io, self, "SAVEDFILE is longer than 259 bytes");
  }
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    WarnBeforeImport(io, self.name);
    const FolderScan before = ScanRecordFiles();
    const std::int32_t rc = ImportSavedFile(file);
    return Finish(io, self.name, file, 0, -1, rc, before, parsed);
  });
}

}  // namespace mvra::cli
