// A library set up to log into a test folder at a fixed local time, and
// the lines it wrote.
#ifndef MVRA_TESTS_SUPPORT_LOG_CAPTURE_H_
#define MVRA_TESTS_SUPPORT_LOG_CAPTURE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "support/fake_driver.h"
#include "support/fault_env.h"
#include "support/temp_dir.h"

namespace mvra::test {

// Local time of the fixed clock: 2026-12-18 10:20:30 at UTC+9.
inline constexpr platform::CivilTime kLogNow = {2026, 12, 18, 10, 20, 30};
inline constexpr std::int32_t kLogOffset = 9 * 3600;

class LogCapture {
 public:
  // Writes a settings file naming the test folder as the log folder, fixes
  // the clock at kLogNow and installs the fake driver over the fault Env.
  LogCapture();

  // MVRA_Open with the settings file and the stem "Lib".
  std::int32_t Open(std::int32_t* rw_number = nullptr);

  // The messages of the log file of month `yyyymm`, date, time and CRLF
  // stripped; a line not of that form fails the test.
  std::vector<std::string> Lines(const char* yyyymm = "202612") const;
  std::string Raw(const char* yyyymm = "202612") const;
  void Clear(const char* yyyymm = "202612") const;

  const std::string& ini() const { return ini_; }

  TempDir dir;
  FaultEnv env;
  ScopedFakeDriver driver{&env};

 private:
  std::string ini_;
};

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_LOG_CAPTURE_H_
