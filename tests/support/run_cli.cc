#include "support/run_cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace mvra::test {

CliResult RunCli(const TempDir& scratch, const std::string& args) {
#if defined(_WIN32)
  // cmd.exe quotes with '"' and returns the program's exit code; the outer
  // pair of quotes is the one cmd /c removes.
  std::string quoted = args;
  std::replace(quoted.begin(), quoted.end(), '\'', '"');
  const std::string cmd = "\"\"" MVRA_TEST_BIN_DIR "/mvra.exe\" " + quoted + " >\"" +
                          scratch.Path("out") + "\" 2>\"" + scratch.Path("err") + "\"\"";
  const int rc = std::system(cmd.c_str());
  const auto lf = [](std::string text) {
    std::string::size_type at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1), ++at;
    return text;
  };
  return {rc, lf(scratch.ReadFile("out")), lf(scratch.ReadFile("err"))};
#else
  // The exit status comes back through a file, so that no OS call is
  // needed to decode what system() returns.
  const std::string cmd = "env -u LD_LIBRARY_PATH '" MVRA_TEST_BIN_DIR "/mvra' " + args + " >'" +
                          scratch.Path("out") + "' 2>'" + scratch.Path("err") + "'; echo $? >'" +
                          scratch.Path("rc") + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return {std::atoi(scratch.ReadFile("rc").c_str()), scratch.ReadFile("out"),
          scratch.ReadFile("err")};
#endif
}

}  // namespace mvra::test
