#include "support/run_cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace mvra::test {

CliResult RunCli(const TempDir& scratch, const std::string& args, const std::string& tag) {
  const std::string out = "out" + tag, err = "err" + tag;
#if defined(_WIN32)
  // cmd.exe quotes with '"' and returns the program's exit code; the outer
  // pair of quotes is the one cmd /c removes.
  std::string quoted = args;
  std::replace(quoted.begin(), quoted.end(), '\'', '"');
  const std::string cmd = "\"\"" MVRA_TEST_BIN_DIR "/mvra.exe\" " + quoted + " >\"" +
                          scratch.Path(out) + "\" 2>\"" + scratch.Path(err) + "\"\"";
  const int status = std::system(cmd.c_str());
  const auto lf = [](std::string text) {
    std::string::size_type at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1), ++at;
    return text;
  };
  return {status, lf(scratch.ReadFile(out)), lf(scratch.ReadFile(err))};
#else
  // The exit status comes back through a file, so that no OS call is
  // needed to decode what system() returns.
  const std::string rc = "rc" + tag;
  const std::string cmd = "env -u LD_LIBRARY_PATH '" MVRA_TEST_BIN_DIR "/mvra' " + args + " >'" +
                          scratch.Path(out) + "' 2>'" + scratch.Path(err) + "'; echo $? >'" +
                          scratch.Path(rc) + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return {std::atoi(scratch.ReadFile(rc).c_str()), scratch.ReadFile(out),
          scratch.ReadFile(err)};
#endif
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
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
