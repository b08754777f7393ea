// mvra basic-info RECORDFILE [--set FIELD=VALUE ...] [--json]: shows the
// basic info stored in a record file, one FIELD=VALUE line per field (or
// one JSON object); with --set, changes the named fields and writes the
// record back. Before each write the file as it was is kept as the next
// numbered backup "FILE.bak.N", so every earlier version stays; the
// library keeps the one before its write as "FILE.bak" too.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/session/basic_info_fields.h"
#include "app/catalog/catalog_sync.h"
#include "command.h"
#include "app/session/expansion.h"
#include "app/render/json.h"
#include "app/session/library.h"
#include "app/session/record_busy.h"
#include "mvra.h"
#include "app/render/text.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--set", kIniOption, kLogOption};
constexpr const char* kFlags[] = {kJsonFlag};
constexpr int kMaxBackups = 100000;

void Show(const Output& io, const OptData_BasicInfo& info) {
  for (const BasicInfoField& f : BasicInfoFields()) {
    const std::string value = ShowField(info, f);
    std::fprintf(io.out, "%s=%s\n", f.name,
                 f.kind == FieldKind::kText ? ShowText(value).c_str() : value.c_str());
  }
}

void ShowJson(const Output& io, const std::string& path, const OptData_BasicInfo& info) {
  JsonWriter json;
  json.BeginObject();
  json.PathField("file", path);
  json.Key("basic_info").BeginObject();
  for (const BasicInfoField& f : BasicInfoFields()) {
    json.Key(f.name);
    if (f.kind == FieldKind::kText) {
      json.Text(FieldValue(info, f));
    } else {
      json.Number(std::stoll(FieldValue(info, f)));
    }
  }
  json.EndObject();
  json.EndObject();
  std::fputs(json.str().c_str(), io.out);
}

struct Change {
  const BasicInfoField* field;
  std::string value;  // as the field takes it (texts in code page 932)
};

std::int32_t IntField(const OptData_BasicInfo& info, const char* name) {
  const BasicInfoField* f = FindBasicInfoField(name);
  std::int32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const char*>(&info) + f->offset, sizeof v);
  return v;
}

bool Changed(const std::vector<Change>& changes, const char* name) {
  for (const Change& c : changes) {
    if (std::strcmp(c.field->name, name) == 0) return true;
  }
  return false;
}

// The record after the changes must still make sense: a change that
// leaves it absurd is refused naming the field. Rules about fields left
// alone are not enforced, so a file that is odd already can still be
// given a toll name.
bool Sensible(const OptData_BasicInfo& info, const std::vector<Change>& changes,
              std::string* why) {
  struct NotNegative {
    const char* field;
    const char* what;
  };
  static constexpr NotNegative kNotNegative[] = {
      {"lMaxSpd", "a speed"},           {"lRecStartDistance", "a distance"},
      {"lRecEndDistance", "a distance"}, {"lWorkDayNum", "a count of days"},
      {"lWorkTime", "a duration"},
  };
  for (const NotNegative& n : kNotNegative) {
    if (Changed(changes, n.field) && IntField(info, n.field) < 0) {
      *why = std::string(n.field) + " is " + n.what + " and cannot be negative";
      return false;
    }
  }
  if ((Changed(changes, "lRecStartTime") || Changed(changes, "lRecEndTime")) &&
      IntField(info, "lRecEndTime") < IntField(info, "lRecStartTime")) {
    *why = std::string(Changed(changes, "lRecEndTime") ? "lRecEndTime" : "lRecStartTime") +
           ": the operation would end before it starts";
    return false;
  }
  if ((Changed(changes, "lRecStartDistance") || Changed(changes, "lRecEndDistance")) &&
      IntField(info, "lRecEndDistance") < IntField(info, "lRecStartDistance")) {
    *why = std::string(Changed(changes, "lRecEndDistance") ? "lRecEndDistance"
                                                            : "lRecStartDistance") +
           ": the odometer would run backwards";
    return false;
  }
  if (Changed(changes, "lMaxSpdTime05sec")) {
    const std::int32_t half = IntField(info, "lMaxSpdTime05sec");
    if (half != 0 && half != 1) {
      *why = "lMaxSpdTime05sec is 0 or 1 (the half-second flag)";
      return false;
    }
  }
  return true;
}

// A file another writer holds is no fault of the file: say so, and that
// another try will do.
int Busy(const Output& io, const char* command, const std::string& path) {
  return Failure(io, command,
                 path + " is busy: another program or mvra run is writing it (or a record "
                        "file beside it); nothing was written; try again when it is done");
}

int ReadInfo(const Output& io, const char* command, const std::string& path,
             OptData_BasicInfo* info) {
  if (const std::int32_t rc = MVRA_OptionDataRead(path.c_str()); rc != 0) {
    if (RecordFileBusy(path, rc)) return Busy(io, command, path);
    return RecordFailure(io, command, path, "the record file's option data cannot be read", rc);
  }
  if (const std::int32_t rc = MVRA_GetOpt_BasicInfo(info); rc != 0) {
    return RecordFailure(io, command, path, "the basic info cannot be read", rc);
  }
  return kExitOk;
}

// Copies the file as it is to the first free "PATH.bak.N".
bool KeepNumberedBackup(const std::string& path, std::string* backup, std::string* why) {
  for (int n = 1; n <= kMaxBackups; ++n) {
    const std::string name = path + ".bak." + std::to_string(n);
    const std::string local = LocalPath(name);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(local, ec))) continue;
    if (std::filesystem::copy_file(LocalPath(path), local, std::filesystem::copy_options::none,
                                   ec)) {
      *backup = name;
      return true;
    }
    if (ec == std::errc::file_exists) continue;  // taken meanwhile
    *why = "cannot keep a backup of " + path + " as " + name + ": " + ec.message();
    return false;
  }
  *why = "every backup name of " + path + " is taken";
  return false;
}

int Run(const Output& io, const char* command, const std::string& path,
        const std::vector<Change>& changes, bool as_json) {
  OptData_BasicInfo info{};
  if (const int rc = ReadInfo(io, command, path, &info); rc != kExitOk) return rc;
  if (changes.empty()) {
    if (as_json) {
      ShowJson(io, path, info);
    } else {
      Show(io, info);
    }
    return kExitOk;
  }
  for (const Change& c : changes) {
    std::string error;
    if (!SetField(&info, *c.field, c.value, &error)) {  // checked before already
      std::fprintf(io.err, "mvra %s: %s\n", command, ShowPath(error).c_str());
      return kExitUsage;
    }
  }
  if (std::string why; !Sensible(info, changes, &why)) {
    std::fprintf(io.err, "mvra %s: refused, nothing was written: %s\n", command, ShowPath(why).c_str());
    return kExitUsage;
  }
  std::string backup;
  if (std::string why; !KeepNumberedBackup(path, &backup, &why)) {
    return Failure(io, command, why + "; nothing was written");
  }
  // A backup is kept only of a write that happened. When the write fails
  // the file still holds what the backup holds (the library leaves it as
  // it was), so the copy goes again.
  auto drop_backup = [&] {
    std::error_code ec;
    std::filesystem::remove(LocalPath(backup), ec);
  };
  if (const std::int32_t rc = MVRA_SetOpt_BasicInfo(&info); rc != 0) {
    drop_backup();
    return LibraryFailure(io, command, "the basic info cannot be set", rc);
  }
  if (const std::int32_t rc = MVRA_OptionDataWrite(path.c_str()); rc != 0) {
    drop_backup();
    if (RecordFileBusy(path, rc)) return Busy(io, command, path);
    return RecordFailure(io, command, path, "the record file cannot be written", rc);
  }
  // The write reads the file back; what it now holds is shown.
  OptData_BasicInfo written{};
  if (const int rc = ReadInfo(io, command, path, &written); rc != kExitOk) return rc;
  if (as_json) {
    ShowJson(io, path, written);
  } else {
    Show(io, written);
  }
  std::fprintf(io.err, "mvra %s: %zu field%s written; the file as it was is kept as %s\n",
               command, changes.size(), changes.size() == 1 ? "" : "s", ShowPath(backup).c_str());
  return kExitOk;
}

}  // namespace

int RunBasicInfo(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("basic-info");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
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
    std::string v = value.substr(eq + 1);
    if (field->kind == FieldKind::kText) {
      // Typed as UTF-8, stored in the code page of the library's texts.
      std::string cp932;
      if (!TypedText(v, &cp932)) {
        return UsageError(io, self,
                          std::string(field->name) +
                              " holds a character the record's code page (932) lacks, or the "
                              "text is not UTF-8");
      }
      v = cp932;
    }
    if (!SetField(&scratch, *field, v, &error)) return UsageError(io, self, error);
    changes.push_back({field, v});
  }
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    // A change is read, backed up, written and catalogued under the edit
    // lock: a second run is told the file is busy rather than writing over
    // the first run's change with what it read before.
    std::unique_ptr<platform::EditLock> edit;
    if (!changes.empty() && !LockRecordEdit(path, &edit)) return Busy(io, self.name, path);
    const int rc = Run(io, self.name, path, changes, parsed.HasFlag(kJsonFlag));
    if (rc == kExitOk && !changes.empty()) CatalogRecordsChanged(parsed, io, self.name, {{path}});
    return rc;
  });
}

}  // namespace mvra::cli
