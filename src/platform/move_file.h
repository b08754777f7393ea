// Moving a file to a name that must not exist yet, for archiving: what is
// at the target is never replaced, and across file systems the file is
// copied, flushed to stable storage and only then removed where it was.
// Stateless, in the base the application links; one POSIX and one Win32
// form. Paths as the application holds them (the ANSI code page on
// Windows).
#ifndef MVRA_PLATFORM_MOVE_FILE_H_
#define MVRA_PLATFORM_MOVE_FILE_H_

#include <string>

namespace mvra::platform {

enum class MoveResult {
  kMoved,         // `to` holds the file, `from` is gone
  kTargetExists,  // something is at `to`: nothing was changed
  kFailed,        // nothing was changed (the reason in `error`), unless
                  // only the removal of `from` failed after a safe copy
};

// Moves the regular file `from` to `to` (whose folder exists). On the same
// file system the name moves at once; otherwise the bytes go to a file
// created new at `to`, which is flushed before `from` is removed. On a
// failed copy what was made at `to` is removed again. When the copy is safe
// but `from` cannot be removed, both stay and `error` says so.
MoveResult MoveFileNoReplace(const std::string& from, const std::string& to, std::string* error);

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_MOVE_FILE_H_
