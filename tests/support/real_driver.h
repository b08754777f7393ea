// For the tests that run the real card driver library: whether the build
// made it where the library looks for it.
#ifndef MVRA_TESTS_SUPPORT_REAL_DRIVER_H_
#define MVRA_TESTS_SUPPORT_REAL_DRIVER_H_

#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace mvra::test {

inline bool RealDriverBuilt() {
  return std::filesystem::exists(std::string(MVRA_TEST_LIB_DIR) + "/" +
                                 platform::DriverLibraryName());
}

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_REAL_DRIVER_H_
