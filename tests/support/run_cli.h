// Runs the built mvra application as a user would, through the system's
// shell, for the end-to-end tests of its commands.
#ifndef MVRA_TESTS_SUPPORT_RUN_CLI_H_
#define MVRA_TESTS_SUPPORT_RUN_CLI_H_

#include <string>

#include "support/temp_dir.h"

namespace mvra::test {

struct CliResult {
  int exit_code;
  std::string out;
  std::string err;
};

// Runs `mvra ARGS` without the test's library path (the application finds
// the library beside itself), its output caught in files of `scratch`.
// ARGS quote with single quotes, as a POSIX shell does; on Windows they
// become double quotes for cmd.exe, and the CR LF line ends of the
// application's text output come back as LF.
CliResult RunCli(const TempDir& scratch, const std::string& args);

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_RUN_CLI_H_
