// What the application's output writer asks of the operating system: what
// a path names (kind, link, identity), and a new file created exclusively
// beside its target, written, flushed and renamed into place. Stateless,
// in the base the application links; one POSIX and one Win32 form.
//
// Paths are as the application holds them: the native form on POSIX,
// the ANSI code page on Windows.
#ifndef MVRA_PLATFORM_NEW_FILE_H_
#define MVRA_PLATFORM_NEW_FILE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/file_identity.h"

namespace mvra::platform {

enum class PathKind {
  kAbsent,   // nothing of that name (or a link that leads nowhere)
  kRegular,  // a regular file
  kFolder,
  kOther,    // a device, a FIFO, a socket
};

struct PathFacts {
  PathKind kind = PathKind::kAbsent;  // of what the path leads to, links followed
  bool link = false;                  // the name itself is a symbolic link (or reparse point)
  FileIdentity identity;              // valid unless kind is kAbsent
};

// What `path` names. False, with the OS's reason, when that cannot be
// told (no access to a folder on the way); an absent path is no failure.
bool InspectPath(const std::string& path, PathFacts* facts, std::string* error);

// Whether some handle holds `path` open without letting others write it,
// as the library holds a file it writes (a sharing violation on Windows,
// an exclusive flock(2) lock on POSIX). False when it is free or absent.
bool HeldOpen(const std::string& path);

// A file created new under an unpredictable name in a given folder,
// without following a link at that name (a name that exists, link or
// not, is never opened). Removed by the destructor unless committed.
class NewFile {
 public:
  virtual ~NewFile() = default;
  // Creates the file in the folder of `target` (a name beginning with the
  // target's, then a random part). Null, with the OS's reason, on failure.
  static std::unique_ptr<NewFile> CreateBeside(const std::string& target, std::string* error);

  // Writes all of `data` at the current position.
  virtual bool Write(std::span<const std::uint8_t> data, std::string* error) = 0;
  // Moves to `offset` from the start; past the end leaves a hole that
  // reads as zero (sparse where the file system can).
  virtual bool Seek(std::uint64_t offset, std::string* error) = 0;
  // Flushes the file to stable storage, closes it and renames it to
  // `target`: replacing what is there when `replace`, else failing when
  // the name exists. Then flushes the folder's entries (POSIX). On
  // failure the file is removed and `target` untouched.
  virtual bool Commit(const std::string& target, bool replace, std::string* error) = 0;
  // The temporary name, for messages and tests.
  virtual const std::string& path() const = 0;
};

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_NEW_FILE_H_
