// The application's lock for changing the record files of one folder: one
// mvra run at a time reads, backs up and rewrites a record file there, so
// that a second run never writes what it read before the first one's
// write, and says "busy" instead. Taken without waiting; held until
// destroyed; given up by a process that ends however it ends. It is no
// file of its own, and the library never takes it, so it never stands in
// the library's way.
#ifndef MVRA_PLATFORM_EDIT_LOCK_H_
#define MVRA_PLATFORM_EDIT_LOCK_H_

#include <memory>
#include <string>

namespace mvra::platform {

class EditLock {
 public:
  virtual ~EditLock() = default;
};

enum class EditLockResult {
  kTaken,
  kBusy,    // another process holds it
  kFailed,  // the folder cannot be locked (absent, no access)
};

// Tries to take the edit lock of `folder` (POSIX: an flock(2) lock of the
// folder; Win32: a named mutex of the session, named by the folder's
// identity).
EditLockResult TryEditLock(const std::string& folder, std::unique_ptr<EditLock>* lock);

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_EDIT_LOCK_H_
