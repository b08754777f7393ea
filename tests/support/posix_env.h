// setenv and unsetenv for the tests on Windows, where the C runtime calls
// them _putenv_s. Like the POSIX calls they change the process environment
// that the library, the driver and child processes see. The Windows build
// of the tests includes this header in every file.
#ifndef MVRA_TESTS_SUPPORT_POSIX_ENV_H_
#define MVRA_TESTS_SUPPORT_POSIX_ENV_H_

#if defined(_WIN32)
#include <stdlib.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && getenv(name) != nullptr) return 0;
  // An empty value would remove the variable: POSIX keeps it, defined and
  // empty, which Windows cannot express through this call.
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
#endif  // _WIN32

#endif  // MVRA_TESTS_SUPPORT_POSIX_ENV_H_
