#include "platform/profile_folder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#include <vector>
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

std::string CurrentFolder() {
#if defined(_WIN32)
  char folder[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
  if (n == 0 || n >= sizeof folder) return "";
  return std::string(folder, n);
#else
  std::vector<char> folder(4096);
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE || folder.size() >= (1u << 20)) return "";
    folder.resize(folder.size() * 2);
  }
  return std::string(folder.data());
#endif
}

}  // namespace mvra::platform
