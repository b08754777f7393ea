#include "app/session/basic_info_edit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "app/output/say.h"
#include "app/render/text.h"
#include "app/session/current_masters.h"
#include "app/session/expansion.h"
#include "app/session/library.h"
#include "app/session/record_busy.h"
#include "base/text.h"
#include "platform/new_file.h"

namespace mvra::app {
namespace {

constexpr int kMaxBackups = 100000;


std::int32_t IntField(const OptData_BasicInfo& info, const char* name) {
  const BasicInfoField* f = FindBasicInfoField(name);
  std::int32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const char*>(&info) + f->offset, sizeof v);
  return v;
}

// The change of the field `name` (the record's own name), or null.
const BasicInfoChange* ChangeOf(std::span<const BasicInfoChange> changes, const char* name) {
  for (const BasicInfoChange& c : changes) {
    if (std::strcmp(c.field->name, name) == 0) return &c;
  }
  return nullptr;
}

bool Changed(std::span<const BasicInfoChange> changes, const char* name) {
  return ChangeOf(changes, name) != nullptr;
}

// The field `name` as the user named it in the changes.
std::string Named(std::span<const BasicInfoChange> changes, const char* name) {
  const BasicInfoChange* c = ChangeOf(changes, name);
  return c != nullptr && !c->named.empty() ? c->named : std::string(name);
}

// A changed code's name, as an import writes it: the current master's
// name, else (for a driver or a car) the no-match text with the code.
struct CodeName {
  const char* code;
  const char* name;
  Master master;
  bool no_match_text;  // a code the master lacks gets the no-match text, else an empty name
};
constexpr CodeName kCodeNames[] = {
    {"lDriverCode", "szDriverName", Master::kCrew, true},
    {"lShareCode", "szShareName", Master::kCrew, false},
    {"lCarCode", "szCarName", Master::kCar, true},
};

void NameChangedCodes(std::span<const BasicInfoChange> changes, OptData_BasicInfo* info) {
  std::optional<CurrentMasters> masters;
  const NoMatchTexts no_match = NoMatch();
  for (const CodeName& n : kCodeNames) {
    if (!Changed(changes, n.code) || Changed(changes, n.name)) continue;
    if (!masters) masters = ReadCurrentMasters();
    const BasicInfoField& field = *FindBasicInfoField(n.name);
    char* at = reinterpret_cast<char*>(info) + field.offset;
    const std::int32_t code = IntField(*info, n.code);
    std::string name;
    if (const std::string* found = masters->NameOf(n.master, code)) {
      name = *found;
    } else if (n.no_match_text) {
      char text[96];
      std::snprintf(text, sizeof text, "%.40s(%08d)",
                    (n.master == Master::kCrew ? no_match.driver : no_match.car).c_str(),
                    static_cast<int>(code));
      name = text;
    }
    std::memset(at, 0, field.width);
    CopyField(at, field.width, name);
  }
}

// The record after the changes must still make sense: a change that
// leaves it absurd is refused naming the field. Rules about fields left
// alone are not enforced, so a file that is odd already can still be
// given a toll name.
bool Sensible(const OptData_BasicInfo& info, std::span<const BasicInfoChange> changes,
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
      *why = Named(changes, n.field) + " is " + n.what + " and cannot be negative";
      return false;
    }
  }
  if ((Changed(changes, "lRecStartTime") || Changed(changes, "lRecEndTime")) &&
      IntField(info, "lRecEndTime") < IntField(info, "lRecStartTime")) {
    *why = Named(changes, Changed(changes, "lRecEndTime") ? "lRecEndTime" : "lRecStartTime") +
           ": the operation would end before it starts";
    return false;
  }
  if ((Changed(changes, "lRecStartDistance") || Changed(changes, "lRecEndDistance")) &&
      IntField(info, "lRecEndDistance") < IntField(info, "lRecStartDistance")) {
    *why = Named(changes, Changed(changes, "lRecEndDistance") ? "lRecEndDistance"
                                                               : "lRecStartDistance") +
           ": the odometer would run backwards";
    return false;
  }
  if (Changed(changes, "lMaxSpdTime05sec")) {
    const std::int32_t half = IntField(info, "lMaxSpdTime05sec");
    if (half != 0 && half != 1) {
      *why = Named(changes, "lMaxSpdTime05sec") + " is 0 or 1 (the half-second flag)";
      return false;
    }
  }
  return true;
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

}  // namespace

bool ReadBasicInfoChange(const std::string& assignment, BasicInfoChange* change,
                         std::string* error) {
  const std::size_t eq = assignment.find('=');
  if (eq == std::string::npos) return *error = "--set takes FIELD=VALUE", false;
  const std::string named = assignment.substr(0, eq);
  const BasicInfoField* field = FindBasicInfoField(named);
  if (field == nullptr) {
    return *error = "no field " + named + " (basic-info --fields lists them)", false;
  }
  std::string v = assignment.substr(eq + 1);
  if (field->kind == FieldKind::kText) {
    // Typed as UTF-8, stored in the code page of the library's texts.
    std::string cp932;
    if (!TypedText(v, &cp932)) {
      *error = named +
               " holds a character the record's code page (932) lacks, or the text is not UTF-8";
      return false;
    }
    v = cp932;
  }
  OptData_BasicInfo scratch{};
  if (!SetField(&scratch, *field, v, error, named.c_str())) return false;
  *change = {field, v, named};
  return true;
}

// A file another writer holds is no fault of the file: say so, and that
// another try will do.
int SayBusy(const Output& io, const char* command, const std::string& path) {
  return Failure(io, command,
                 path + " is busy: another program or mvra run is writing it (or a record "
                        "file beside it); nothing was written; try again when it is done");
}

int ReadBasicInfoFor(const Output& io, const char* command, const std::string& path,
             OptData_BasicInfo* info) {
  if (const std::int32_t rc = MVRA_OptionDataRead(path.c_str()); rc != 0) {
    if (RecordFileBusy(path, rc)) return SayBusy(io, command, path);
    return RecordFailure(io, command, path, "the record file's option data cannot be read", rc);
  }
  if (const std::int32_t rc = MVRA_GetOpt_BasicInfo(info); rc != 0) {
    return RecordFailure(io, command, path, "the basic info cannot be read", rc);
  }
  return kExitOk;
}

int EditBasicInfo(const Output& io, const char* command, const std::string& path,
                  std::span<const BasicInfoChange> changes, OptData_BasicInfo* written,
                  std::string* backup_out) {
  OptData_BasicInfo info{};
  if (const int rc = ReadBasicInfoFor(io, command, path, &info); rc != kExitOk) return rc;
  for (const BasicInfoChange& c : changes) {
    std::string error;
    if (!SetField(&info, *c.field, c.value, &error,
                  c.named.empty() ? nullptr : c.named.c_str())) {  // checked before
      Failure(io, command, error);
      return kExitUsage;
    }
  }
  NameChangedCodes(changes, &info);
  if (std::string why; !Sensible(info, changes, &why)) {
    Say(io, command, "refused, nothing was written: %s", ShownPath(why));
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
    if (RecordFileBusy(path, rc)) return SayBusy(io, command, path);
    return RecordFailure(io, command, path, "the record file cannot be written", rc);
  }
  // The write reads the file back; what it now holds is shown.
  if (const int rc = ReadBasicInfoFor(io, command, path, written); rc != kExitOk) return rc;
  *backup_out = backup;
  return kExitOk;
}

std::vector<BasicInfoBackup> BasicInfoBackups(const std::string& path) {
  namespace fs = std::filesystem;
  std::vector<BasicInfoBackup> backups;
  const fs::path local(LocalPath(path));
  const std::string stem = local.filename().string() + ".bak";
  std::error_code ec;
  fs::directory_iterator it(local.parent_path().empty() ? fs::path(".") : local.parent_path(), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(stem, 0) != 0) continue;
    const std::string rest = name.substr(stem.size());
    long long number = 0;
    if (!rest.empty() && (rest[0] != '.' || !ParseNumber(rest.substr(1), 1, kMaxBackups, &number) ||
                          rest.substr(1) != std::to_string(number))) {
      continue;
    }
    std::error_code size_ec;
    if (!it->is_regular_file(size_ec)) continue;
    const std::uintmax_t size = it->file_size(size_ec);
    backups.push_back({static_cast<int>(number), path + ".bak" + rest, size_ec ? 0 : size});
  }
  std::sort(backups.begin(), backups.end(),
            [](const BasicInfoBackup& a, const BasicInfoBackup& b) { return a.number < b.number; });
  return backups;
}

int RestoreBasicInfoBackup(const Output& io, const char* command, const std::string& path,
                           const std::string& backup, std::string* kept) {
  // What is put back must be a record file the library reads.
  if (const std::int32_t rc = MVRA_OptionDataRead(backup.c_str()); rc != 0) {
    if (RecordFileBusy(backup, rc)) return SayBusy(io, command, backup);
    return RecordFailure(io, command, backup, "the backup cannot be read as a record file", rc);
  }
  std::ifstream in(LocalPath(backup), std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    return Failure(io, command, "cannot read " + backup + "; nothing was changed");
  }
  std::string why;
  std::unique_ptr<platform::NewFile> copy = platform::NewFile::CreateBeside(LocalPath(path), &why);
  if (copy == nullptr || !copy->Write(bytes, &why)) {
    return Failure(io, command, "cannot copy " + backup + ": " + why + "; nothing was changed");
  }
  std::string as_was;
  if (!KeepNumberedBackup(path, &as_was, &why)) {
    return Failure(io, command, why + "; nothing was changed");
  }
  if (!copy->Commit(LocalPath(path), /*replace=*/true, &why)) {
    std::error_code ec;
    std::filesystem::remove(LocalPath(as_was), ec);
    return Failure(io, command, "cannot put " + backup + " back as " + path + ": " + why +
                                    "; nothing was changed");
  }
  *kept = as_was;
  return kExitOk;
}

}  // namespace mvra::app
