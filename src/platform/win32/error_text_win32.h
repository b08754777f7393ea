// The system's words for a Windows error code, as the platform's messages
// give them: one line, without its closing full stop.
#ifndef MVRA_PLATFORM_WIN32_ERROR_TEXT_WIN32_H_
#define MVRA_PLATFORM_WIN32_ERROR_TEXT_WIN32_H_

#include <windows.h>

#include <string>

namespace mvra::platform {

inline std::string ErrorText(DWORD error) {
  char text[256];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, text, sizeof text, nullptr);
  std::string reason = n > 0 ? std::string(text, n) : "Windows error " + std::to_string(error);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason;
}

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_WIN32_ERROR_TEXT_WIN32_H_
