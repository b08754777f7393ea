// Runs the built mvra application as a user would, through the system's
// shell, for the end-to-end tests of its commands.
#ifndef MVRA_TESTS_SUPPORT_RUN_CLI_H_
#define MVRA_TESTS_SUPPORT_RUN_CLI_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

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
// application's text output come back as LF. The files are "out", "err"
// and "rc" followed by `tag`, which keeps the files of runs apart.
CliResult RunCli(const TempDir& scratch, const std::string& args, const std::string& tag = "");

// One run of RunCliTogether: `mvra ARGS` as for RunCli, with environment
// variables of its own (set for its process alone) and its own tag.
struct CliRun {
  std::string args;
  std::string tag;
  std::vector<std::pair<std::string, std::string>> env = {};
};
// Starts every run at once, each mvra in a process of its own started from
// a thread of its own (through the system's shell: sh, or cmd.exe on
// Windows), and waits for all of them. The results are in the runs' order.
std::vector<CliResult> RunCliTogether(const TempDir& scratch, const std::vector<CliRun>& runs);

// The lines of an output, without their line ends; a last line without
// one counts.
std::vector<std::string> Lines(const std::string& text);
// The record files an import's output lists in its "saved files: N"
// block, in the order listed (the operation files, then the day files);
// empty when there is no such block or it does not hold N paths.
std::vector<std::string> ImportedPaths(const std::string& out);
// How many times `what` stands in `text`, overlaps included.
std::size_t Count(const std::string& text, const std::string& what);

// The application's settings file "lib.ini" in a test's folder: log
// folder "log" (made here), data folder "data", crew and car masters
// "log/Crew.csv" and "log/Car.csv". With no-match texts, a language file
// "lang.txt" that holds them is written and named too. `extra` ends the
// settings file.
struct CliSettings {
  std::string crew = "";  // the crew master's lines
  std::string cars = "";  // the car master's lines
  const char* no_driver = nullptr;  // both or neither
  const char* no_car = nullptr;
  std::string extra = "";
};
void WriteCliSettings(const TempDir& dir, const CliSettings& settings);

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_RUN_CLI_H_
