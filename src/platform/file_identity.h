// Which file a path names, whatever the spelling: "./F", "dir/../F", a
// link and a hard link to F all name one file. The C++ library can only
// compare two paths at a time, so this one call goes to the OS (the device
// and inode of POSIX, the volume and file index of Windows); it lives with
// the platform layer, in the stateless base the application links.
#ifndef MVRA_PLATFORM_FILE_IDENTITY_H_
#define MVRA_PLATFORM_FILE_IDENTITY_H_

#include <compare>
#include <cstdint>
#include <string>

namespace mvra::platform {

struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the file `path` names (links followed). False when it
// cannot be opened or asked.
bool IdentifyFile(const std::string& path, FileIdentity* identity);

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_FILE_IDENTITY_H_
