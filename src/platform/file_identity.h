// Which file a path names, whatever the spelling: "./F", "dir/../F", a
// link and a hard link to F all name one file (the device and inode of
// POSIX, the volume and file index of Windows). The OS is asked by
// InspectPath (platform/new_file.h) and StatRegularFile
// (platform/file_stamp.h).
#ifndef MVRA_PLATFORM_FILE_IDENTITY_H_
#define MVRA_PLATFORM_FILE_IDENTITY_H_

#include <compare>
#include <cstdint>

namespace mvra::platform {

struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_FILE_IDENTITY_H_
