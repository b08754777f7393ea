// mvra basic-info RECORDFILE [--set FIELD=VALUE ...] [--json]: shows the
// basic info stored in a record file, one FIELD=VALUE line per field (or
// one JSON object); with --set, changes the named fields and writes the
// record back. Before each write the file as it was is kept as the next
// numbered backup "FILE.bak.N", so every earlier version stays; the
// library keeps the one before its write as "FILE.bak" too. --fields lists
// the fields by both their names.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/catalog/catalog_sync.h"
#include "app/output/say.h"
#include "app/render/basic_info_view.h"
#include "app/session/basic_info_edit.h"
#include "app/session/library.h"
#include "app/session/record_busy.h"
#include "command.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--set", kIniOption, kLogOption};
constexpr const char* kFlags[] = {kJsonFlag, "--fields"};
}  // namespace

int RunBasicInfo(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("basic-info");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.HasFlag("--fields")) {
    PrintBasicInfoFieldList(io.out);
    return kExitOk;
  }
  if (parsed.positional.size() != 1) return UsageError(io, self, "one RECORDFILE expected");
  const std::string& path = parsed.positional[0];
  if (path.size() >= 256) return UsageError(io, self, "RECORDFILE is longer than 255 bytes");
  // Every change is checked before the library is asked for anything.
  std::vector<BasicInfoChange> changes;
  for (const auto& [name, value] : parsed.sequence) {
    if (name != "--set") continue;
    BasicInfoChange change;
    if (!ReadBasicInfoChange(value, &change, &error)) return UsageError(io, self, error);
    changes.push_back(change);
  }
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    // A change is read, backed up, written and catalogued under the edit
    // lock: a second run is told the file is busy rather than writing over
    // the first run's change with what it read before.
    std::unique_ptr<platform::EditLock> edit;
    if (!changes.empty() && !LockRecordEdit(path, &edit)) return SayBusy(io, self.name, path);
    OptData_BasicInfo info{};
    std::string backup;
    const int rc = changes.empty() ? ReadBasicInfoFor(io, self.name, path, &info)
                                   : EditBasicInfo(io, self.name, path, changes, &info, &backup);
    if (rc != kExitOk) return rc;
    if (parsed.HasFlag(kJsonFlag)) {
      std::fputs(BasicInfoDocument(path, info).c_str(), io.out);
    } else {
      PrintBasicInfoLines(io.out, info);
    }
    if (changes.empty()) return kExitOk;
    Say(io, self.name, "%zu field%s written; the file as it was is kept as %s", changes.size(),
        Plural(changes.size()), ShownPath(backup));
    CatalogRecordsChanged(parsed, io, self.name, {{path}});
    return kExitOk;
  });
}

}  // namespace mvra::cli
