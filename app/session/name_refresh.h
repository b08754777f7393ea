// Bringing the names a record holds in line with the masters as they are
// now: the driver's name where the crew master has the record's driver
// code, the car's where the car master has its car number. Each changed
// record is written as basic-info --set writes it: under the edit lock,
// the file as it was kept as its next numbered backup.
#ifndef MVRA_APP_SESSION_NAME_REFRESH_H_
#define MVRA_APP_SESSION_NAME_REFRESH_H_

#include <span>
#include <string>
#include <vector>

#include "app/output/io.h"
#include "app/session/basic_info_edit.h"
#include "app/session/current_masters.h"
#include "mvra.h"

namespace mvra::app {

// The changes that bring `info`'s names in line with `masters`; none where
// they agree already or the master lacks the code.
std::vector<BasicInfoChange> NameChangesOf(const OptData_BasicInfo& info,
                                           const CurrentMasters& masters);

// One record whose names differ from the masters: each field's name as the
// record held it and as the master has it (code page 932), and the backup
// kept of it (empty on a dry run or when it was not written).
struct NameRefresh {
  struct Field {
    const char* field;
    std::string before;
    std::string after;
  };
  std::string file;
  std::vector<Field> fields;
  std::string backup;
  bool written = false;
};

// Looks into every record file of `files` (the library open) and, unless
// `dry_run`, writes the changes of each that differs. `refreshed` gets the
// records that differ, in the order given. kExitOk; kExitFailure when a
// file could not be read or written (said on err), the others done.
int RefreshNames(const Output& io, const char* command, std::span<const std::string> files,
                 const CurrentMasters& masters, bool dry_run, std::vector<NameRefresh>* refreshed);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_NAME_REFRESH_H_
