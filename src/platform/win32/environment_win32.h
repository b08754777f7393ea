// Reading an environment variable on Windows as ANSI (code page 932)
// bytes. Shared by the library's Windows environment and the Windows card
// reader driver, which reads its card paths from the environment.
#ifndef MVRA_PLATFORM_WIN32_ENVIRONMENT_WIN32_H_
#define MVRA_PLATFORM_WIN32_ENVIRONMENT_WIN32_H_

#include <windows.h>

#include <string>

namespace mvra::platform {

// The value of variable `name` (ASCII) in the ANSI code page; false when
// the variable is not defined. It is read through the wide function and
// converted: GetEnvironmentVariableA on some systems (Wine) counts the
// value in characters, not bytes, and cuts a double-byte value short.
inline bool ReadAnsiEnvironment(const char* name, std::string* value) {
  std::wstring wide_name;
  for (const char* c = name; *c != '\0'; ++c) wide_name.push_back(static_cast<unsigned char>(*c));
  if (wide_name.empty()) return false;
  std::wstring wide(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n =
        GetEnvironmentVariableW(wide_name.c_str(), wide.data(), static_cast<DWORD>(wide.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
      value->clear();
      return true;
    }
    if (n < wide.size()) {
      wide.resize(n);
      break;
    }
    wide.assign(n, L'\0');  // n is the size needed, terminator included
  }
  const int chars = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  std::string ansi(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, ansi.data(), bytes, nullptr, nullptr);
  *value = std::move(ansi);
  return true;
}

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_WIN32_ENVIRONMENT_WIN32_H_
