// The record tree below the data folder and its store lock: the folder of
// the dated record folders, and the lock every writer of record files in
// it holds.
#ifndef MVRA_RECORD_RECORD_FOLDER_H_
#define MVRA_RECORD_RECORD_FOLDER_H_

#include <memory>
#include <string>

#include "platform/platform.h"

namespace mvra {

struct Settings;

// The folder of the dated record folders below the data folder.
std::string RecordRoot(const Settings& settings);

// Takes the data folder's store lock, "store.lock" in the folder of the
// dated record folders, waiting while another process holds it. A store holds it
// for all its writes, a rewrite of a record file's option part for its
// own, so that an import never removes an older copy while a person's
// edits are being written into it. Returns the IoError; *lock is empty
// unless it is kOk (kNotFound: no record folder yet).
[[nodiscard]] platform::IoError LockDataFolder(const Settings& settings,
                                               std::unique_ptr<platform::FileLock>* lock);

}  // namespace mvra

#endif  // MVRA_RECORD_RECORD_FOLDER_H_
