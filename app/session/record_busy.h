// Whether a record file is busy: another program, or another mvra run,
// holds it or one of the files the library writes it through open while
// it writes them. The library answers such a file with the status of a
// file it could not open or write (MVRA_E_FILE_OPEN, MVRA_E_FILE_WRITE);
// this tells that case apart from a file that is missing or refused.
// Runs of mvra that change record files take an edit lock first, so that
// they find each other busy before they start.
#ifndef MVRA_APP_SESSION_RECORD_BUSY_H_
#define MVRA_APP_SESSION_RECORD_BUSY_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/edit_lock.h"

namespace mvra::app {

// True when `status` is one a busy file gives and `path` (as the library
// takes it), its backup "PATH.bak" or the temporaries "PATH.tmp" and
// "PATH.bak.tmp" are held open by a writer right now, or, for a file that
// could not be opened, when it is there and opens now.
bool RecordFileBusy(const std::string& path, std::int32_t status);

// Runs `read`, a library call on the record file `path`, again while it
// fails with MVRA_E_FILE_OPEN and the file is still there: the library
// opens a record file for itself alone while it reads it, so another
// process looking into the same file (an import beside this command,
// checking its older copies) makes the open fail for a moment. Gives up
// after about a second and returns the last status.
std::int32_t RetryWhileBusy(const std::string& path, const std::function<std::int32_t()>& read);

// Takes the edit lock of the folder of the record file `path`, held by
// *lock, for a read, backup and rewrite of it. False when another run
// holds it: the file is busy. A folder that cannot be locked (it is not
// there) gives true with no lock: the library then refuses the file.
bool LockRecordEdit(const std::string& path, std::unique_ptr<platform::EditLock>* lock);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_RECORD_BUSY_H_
