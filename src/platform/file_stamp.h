// What tells one version of a file from another as the file system keeps
// it: size, time of the last write, time of the last change of its status
// and the file's number on its volume. A copy that keeps size and time of
// change (cp -p, rsync -t, tar x) still gets another status-change time,
// and a file put in place by a rename another number. The C++ library has
// no portable way to ask for the last two, so this one call goes to the
// system (stat; GetFileInformationByHandle on Windows); it lives with the
// platform layer, in the stateless base the application links.
#ifndef MVRA_PLATFORM_FILE_STAMP_H_
#define MVRA_PLATFORM_FILE_STAMP_H_

#include <cstdint>
#include <string>

#include "platform/file_identity.h"

namespace mvra::platform {

struct FileStatus {
  std::int64_t size = 0;
  std::int64_t write_time = 0;   // nanoseconds since 1970-01-01 UTC
  std::int64_t change_time = 0;  // nanoseconds since 1970-01-01 UTC; 0 when the system keeps none
  FileIdentity identity;         // device and inode; volume and file index on Windows
};

// The status of the regular file `path` (links followed). False when it
// is gone, is no regular file or cannot be asked. On Windows the file is
// opened for its attributes only, which no other opener's sharing refuses.
bool StatRegularFile(const std::string& path, FileStatus* status);

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_FILE_STAMP_H_
