#include "platform/profile_folder.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace mvra::platform {

std::string ProfileFolder() {
#if defined(_WIN32)
  char folder[MAX_PATH + 1];
  const UINT n = GetWindowsDirectoryA(folder, sizeof folder);
  if (n == 0 || n >= sizeof folder) return "";
  return std::string(folder, n);
#else
  return "";
#endif
}

}  // namespace mvra::platform
