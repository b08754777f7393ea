#include "support/run_cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace mvra::test {

namespace {

// The command line of one run, and what it left behind once it is done.
// No gtest assertion here: RunCliTogether calls these from its threads.
std::string CommandOf(const TempDir& scratch, const CliRun& run) {
  const std::string out = "out" + run.tag, err = "err" + run.tag;
#if defined(_WIN32)
  // cmd.exe quotes with '"' and returns the program's exit code; the outer
  // pair of quotes is the one cmd /c removes. A variable set in the command
  // holds for the process cmd.exe starts and no other.
  std::string quoted = run.args;
  std::replace(quoted.begin(), quoted.end(), '\'', '"');
  std::string env;
  for (const auto& [name, value] : run.env) env += "set \"" + name + "=" + value + "\" && ";
  return "\"" + env + "\"" MVRA_TEST_BIN_DIR "/mvra.exe\" " + quoted + " >\"" +
         scratch.Path(out) + "\" 2>\"" + scratch.Path(err) + "\"\"";
#else
  // The exit status comes back through a file, so that no OS call is
  // needed to decode what system() returns.
  std::string env;
  for (const auto& [name, value] : run.env) env += " " + name + "='" + value + "'";
  return "env -u LD_LIBRARY_PATH" + env + " '" MVRA_TEST_BIN_DIR "/mvra' " + run.args + " >'" +
         scratch.Path(out) + "' 2>'" + scratch.Path(err) + "'; echo $? >'" +
         scratch.Path("rc" + run.tag) + "'";
#endif
}

CliResult ResultOf(const TempDir& scratch, const CliRun& run, int status) {
  const std::string out = scratch.ReadFile("out" + run.tag), err = scratch.ReadFile("err" + run.tag);
#if defined(_WIN32)
  const auto lf = [](std::string text) {
    std::string::size_type at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1), ++at;
    return text;
  };
  return {status, lf(out), lf(err)};
#else
  const std::string rc = scratch.ReadFile("rc" + run.tag);
  return {status != 0 || rc.empty() ? -1 : std::atoi(rc.c_str()), out, err};
#endif
}

}  // namespace

CliResult RunCli(const TempDir& scratch, const std::string& args, const std::string& tag) {
  const CliRun run{args, tag};
  const std::string cmd = CommandOf(scratch, run);
  const int status = std::system(cmd.c_str());
#if !defined(_WIN32)
  EXPECT_EQ(status, 0) << cmd;
#endif
  return ResultOf(scratch, run, status);
}

std::vector<CliResult> RunCliTogether(const TempDir& scratch, const std::vector<CliRun>& runs) {
  std::vector<int> status(runs.size(), -1);
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    threads.emplace_back([&, k] { status[k] = std::system(CommandOf(scratch, runs[k]).c_str()); });
  }
  for (std::thread& t : threads) t.join();
  std::vector<CliResult> results;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    results.push_back(ResultOf(scratch, runs[k], status[k]));
  }
  return results;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    // A final newline adds no empty line, but a blank one inside is kept.
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> ImportedPaths(const std::string& out) {
  const std::vector<std::string> lines = Lines(out);
  std::size_t k = 0;
  while (k < lines.size() && lines[k].rfind("saved files: ", 0) != 0) ++k;
  if (k == lines.size()) return {};
  const std::size_t expected = std::stoul(lines[k].substr(13));
  std::vector<std::string> paths;
  for (++k; k < lines.size() && lines[k].rfind("older copies ", 0) != 0; ++k) {
    if (lines[k].rfind("operation files: ", 0) == 0 || lines[k].rfind("day files: ", 0) == 0) {
      continue;
    }
    paths.push_back(lines[k]);
  }
  if (paths.size() != expected) return {};
  return paths;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Steps by one, so matches may overlap: aa occurs twice in aaa.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void WriteCliSettings(const TempDir& dir, const CliSettings& settings) {
  dir.MakeFolder("log");
  dir.WriteFile("log/Crew.csv", settings.crew);
  dir.WriteFile("log/Car.csv", settings.cars);
  // No language file unless no-match texts are given.
  std::string language = "\nLanguageFile=";
  if (settings.no_driver != nullptr) {
    dir.WriteFile("lang.txt", std::string("[Velmora_Dll]\nNoMatchDriver=") + settings.no_driver +
                                  "\nNoMatchCar=" + settings.no_car + "\n");
    language = "\nLanguageFile=" + dir.Path("lang.txt");
  }
  dir.WriteFile("lib.ini", "[PathName]\nFilePath=" + dir.Path("log") + "\nDataFolder=" +
                               dir.Path("data") + language +
                               "\n[FileName]\nCrewMasterFile=Crew.csv\nCarMasterFile=Car.csv\n" +
                               settings.extra);
}

}  // namespace mvra::test
