// mvra basic-info RECORDFILE [--set FIELD=VALUE ...]: shows the basic info
// stored in a record file, one FIELD=VALUE line per field; with --set,
// changes the named fields and writes the record back. The library keeps
// the previous file beside it with ".bak" appended.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "basic_info_fields.h"
#include "catalog_sync.h"
#include "command.h"
#include "library.h"
#include "mvra.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--set", kIniOption, kLogOption};

void Show(const Output& io, const OptData_BasicInfo& info) {
  for (const BasicInfoField& f : BasicInfoFields()) {
    std::fprintf(io.out, "%s=", f.name);
    const std::string value = ShowField(info, f);
    std::fwrite(value.data(), 1, value.size(), io.out);
    std::fputc('\n', io.out);
  }
}

struct Change {
  const BasicInfoField* field;
  std::string value;
};

int ReadInfo(const Output& io, const char* command, const std::string& path,
             OptData_BasicInfo* info) {
  if (const std::int32_t rc = MVRA_OptionDataRead(path.c_str()); rc != 0) {
    return LibraryFailure(io, command, "the record file's option data cannot be read", rc);
  }
  if (const std::int32_t rc = MVRA_GetOpt_BasicInfo(info); rc != 0) {
    return LibraryFailure(io, command, "the basic info cannot be read", rc);
  }
  return kExitOk;
}

int Run(const Output& io, const char* command, const std::string& path,
        const std::vector<Change>& changes) {
  OptData_BasicInfo info{};
  if (const int rc = ReadInfo(io, command, path, &info); rc != kExitOk) return rc;
  if (changes.empty()) {
    Show(io, info);
    return kExitOk;
  }
  for (const Change& c : changes) {
    std::string error;
    if (!SetField(&info, *c.field, c.value, &error)) {  // checked before already
      std::fprintf(io.err, "mvra %s: %s\n", command, error.c_str());
      return kExitUsage;
    }
  }
  if (const std::int32_t rc = MVRA_SetOpt_BasicInfo(&info); rc != 0) {
    return LibraryFailure(io, command, "the basic info cannot be set", rc);
  }
  if (const std::int32_t rc = MVRA_OptionDataWrite(path.c_str()); rc != 0) {
    return LibraryFailure(io, command, "the record file cannot be written", rc);
  }
  // The write reads the file back; what it now holds is shown.
  OptData_BasicInfo written{};
  if (const int rc = ReadInfo(io, command, path, &written); rc != kExitOk) return rc;
  Show(io, written);
  std::fprintf(io.err, "mvra %s: %zu field%s written; the previous file is %s.bak\n", command,
               changes.size(), changes.size() == 1 ? "" : "s", path.c_str());
  return kExitOk;
}

}  // namespace

int RunBasicInfo(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("basic-info");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one RECORDFILE expected");
  const std::string& path = parsed.positional[0];
  if (path.size() >= 256) return UsageError(io, self, "RECORDFILE is longer than 255 bytes");
  // Every change is checked before the library is asked for anything.
  std::vector<Change> changes;
  OptData_BasicInfo scratch{};
  for (const auto& [name, value] : parsed.sequence) {
    if (name != "--set") continue;
    const std::size_t eq = value.find('=');
    if (eq == std::string::npos) return UsageError(io, self, "--set takes FIELD=VALUE");
    const BasicInfoField* field = FindBasicInfoField(value.substr(0, eq));
    if (field == nullptr) return UsageError(io, self, "no field " + value.substr(0, eq));
    const std::string v = value.substr(eq + 1);
    if (!SetField(&scratch, *field, v, &error)) return UsageError(io, self, error);
    changes.push_back({field, v});
  }
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    const int rc = Run(io, self.name, path, changes);
    if (rc == kExitOk && !changes.empty()) CatalogRecordsChanged(parsed, io, self.name, {{path}});
    return rc;
  });
}

}  // namespace mvra::cli
