// A change of a record's basic info, as basic-info --set makes it: every
// change checked first, the record after it checked to make sense, the
// file as it was kept as the next numbered backup "FILE.bak.N" (so every
// earlier version stays), then written and read back.
#ifndef MVRA_APP_SESSION_BASIC_INFO_EDIT_H_
#define MVRA_APP_SESSION_BASIC_INFO_EDIT_H_

#include <span>
#include <cstdint>
#include <string>
#include <vector>

#include "app/output/io.h"
#include "app/session/basic_info_fields.h"
#include "mvra.h"

namespace mvra::app {

struct BasicInfoChange {
  const BasicInfoField* field;
  std::string value;  // as the field takes it (texts in code page 932)
  std::string named;  // the field's name as typed (its own or the friendly one)
};

// Reads "FIELD=VALUE" as typed (texts as UTF-8, stored in code page 932);
// FIELD is the record's own name or the friendly one.
// False with `error` for a form, a field or a value that does not fit.
bool ReadBasicInfoChange(const std::string& assignment, BasicInfoChange* change,
                         std::string* error);

// A file another writer holds is no fault of the file: say so, and that
// another try will do.
int SayBusy(const Output& io, const char* command, const std::string& path);

// Reads the basic info of `path` (the library must be open): kExitOk, or
// the exit code having said why on err (a busy file as SayBusy).
int ReadBasicInfoFor(const Output& io, const char* command, const std::string& path,
                     OptData_BasicInfo* info);

// Makes `changes` to the record `path` under the caller's edit lock. A
// changed driver, co-driver or car code also sets its name, from the
// current master (where the master lacks the code: the no-match text, as
// an import writes it), unless the same changes set that name too. It
// keeps the backup only of a write that happened, and gives the basic info
// as written and the backup's name. kExitOk, or the exit code having said
// why on err (kExitUsage for a change refused).
int EditBasicInfo(const Output& io, const char* command, const std::string& path,
                  std::span<const BasicInfoChange> changes, OptData_BasicInfo* written,
                  std::string* backup);

// A backup of a record file beside it: "FILE.bak.N" kept by a change
// (number N), or "FILE.bak" kept by the library's own write (number 0).
struct BasicInfoBackup {
  int number = 0;
  std::string path;
  std::uintmax_t size = 0;
};

// The backups of `path` there are now, by number.
std::vector<BasicInfoBackup> BasicInfoBackups(const std::string& path);

// Puts the backup `backup` (one of BasicInfoBackups) back as the record
// `path`, under the caller's edit lock: the backup must read as a record
// file; the file as it is now is first kept as the next "FILE.bak.N"
// (`kept`), then replaced whole by a copy of the backup, which stays.
// kExitOk, or the exit code having said why on err; nothing is changed
// then.
int RestoreBasicInfoBackup(const Output& io, const char* command, const std::string& path,
                           const std::string& backup, std::string* kept);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_BASIC_INFO_EDIT_H_
