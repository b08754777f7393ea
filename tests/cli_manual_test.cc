// The manual page docs/mvra.1 and the application's --help describe the
// same application: the same commands, each with the same options, the
// same exit statuses, and every environment variable the help names.
// Each is written once by hand, so a command or an option added to one and
// not the other fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using Names = std::set<std::string>;

// The manual's text with the roff escapes of its words undone: "\-" is a
// dash, font changes vanish; comment lines are dropped.
std::string ManualText() {
  std::ifstream in(MVRA_SOURCE_DIR "/docs/mvra.1", std::ios::binary);
  EXPECT_TRUE(in) << "cannot read docs/mvra.1";
  std::string text, line;
  while (std::getline(in, line)) {
    if (line.rfind(".\\\"", 0) == 0) continue;
    text += line + "\n";
  }
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
  return text;
}

// The part of the manual from the line `heading` up to the next section
// (.SH) or, when `subsections` is true, also the next subsection (.SS).
std::string Section(const std::string& manual, const std::string& heading, bool subsections) {
  const std::size_t start = manual.find("\n" + heading + "\n");
  if (start == std::string::npos) return "";
  std::size_t end = manual.find("\n.SH", start + 1);
  if (subsections) end = std::min(end, manual.find("\n.SS", start + 1));
  return manual.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

Names Matches(const std::string& text, const std::regex& pattern, int group = 1) {
  Names names;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    names.insert((*it)[group].str());
  }
  return names;
}

// Options as a usage line or a manual writes them: "-o", "--slot".
Names Options(const std::string& text) {
  static const std::regex option(R"((?:^|[\s\[|(])(-[a-z0-9]|--[a-z0-9][a-z0-9-]*))");
  return Matches(text, option);
}

class CliManualTest : public testing::Test {
 protected:
  void SetUp() override {
    help_ = test::RunCli(dir_, "--help", "help");
    ASSERT_EQ(help_.exit_code, 0) << help_.err;
    manual_ = ManualText();
    ASSERT_FALSE(manual_.empty());
  }

  // The commands the help lists: the lines of its "commands:" block that
  // start with a name two spaces in.
  Names HelpCommands() const {
    const std::size_t start = help_.out.find("commands:\n");
    const std::size_t end = help_.out.find("\n\n", start);
    return Matches(help_.out.substr(start, end - start), std::regex(R"(\n  ([a-z][a-z0-9-]*) )"));
  }

  test::TempDir dir_;
  test::CliResult help_;
  std::string manual_;
};

TEST_F(CliManualTest, BothNameTheSameCommands) {
  const Names commands = HelpCommands();
  ASSERT_GE(commands.size(), 10u) << help_.out;
  const Names sections =
      Matches(Section(manual_, ".SH COMMANDS", false), std::regex(R"(\n\.SS ([a-z][a-z0-9-]*)\n)"));
  EXPECT_EQ(commands, sections);
}

TEST_F(CliManualTest, EachCommandHasTheSameOptionsInBoth) {
  for (const std::string& command : HelpCommands()) {
    SCOPED_TRACE(command);
    const test::CliResult usage = test::RunCli(dir_, command + " --help", command);
    ASSERT_EQ(usage.exit_code, 0) << usage.err;
    // The usage lines alone, not the summary after them.
    const std::size_t summary = usage.out.rfind('\n', usage.out.size() - 2);
    const Names in_help = Options(usage.out.substr(0, summary));
    const std::string section = Section(manual_, ".SS " + command, true);
    ASSERT_FALSE(section.empty()) << "no section " << command << " in docs/mvra.1";
    EXPECT_EQ(in_help, Options(section));
  }
}

TEST_F(CliManualTest, BothNameTheOptionsOfTheApplicationItself) {
  const std::string synopsis = Section(manual_, ".SH SYNOPSIS", false);
  const std::string options = Section(manual_, ".SH OPTIONS", false);
  for (const char* option : {"--help", "--version"}) {
    EXPECT_NE(help_.out.find(option), std::string::npos) << option;
    EXPECT_TRUE(Options(synopsis).count(option)) << option;
    EXPECT_TRUE(Options(options).count(option)) << option;
  }
}

TEST_F(CliManualTest, BothListTheSameExitStatuses) {
  const std::size_t start = help_.out.find("exit status:\n");
  ASSERT_NE(start, std::string::npos) << help_.out;
  const std::string block = help_.out.substr(start, help_.out.find("\n\n", start) - start);
  const Names in_help = Matches(block, std::regex(R"(\n  ([0-9]+)  )"));
  const Names in_manual =
      Matches(Section(manual_, ".SH EXIT STATUS", false), std::regex(R"(\n\.B ([0-9]+)\n)"));
  EXPECT_EQ(in_help, in_manual);
  EXPECT_EQ(in_help, (Names{"0", "1", "2", "3"}));
}

TEST_F(CliManualTest, TheManualDescribesEveryVariableTheHelpNamesAndTheDriverReads) {
  Names variables = Matches(help_.out, std::regex(R"(\b([A-Z][A-Z0-9]*_[A-Z0-9_]+)\b)"));
  ASSERT_TRUE(variables.count("VEXIO_CARD")) << help_.out;
  for (const char* driver : {"VEXIO_CARD2", "VEXIO_FAULT", "VEXIO_TRACE", "XDG_DATA_HOME"}) {
    variables.insert(driver);
  }
  const Names described = Matches(Section(manual_, ".SH ENVIRONMENT", false),
                                  std::regex(R"(\n\.BR? ([A-Z][A-Z0-9_]*)[\s,])"));
  for (const std::string& name : variables) {
    EXPECT_TRUE(described.count(name)) << name << " is not described under ENVIRONMENT";
  }
}

}  // namespace
}  // namespace mvra
