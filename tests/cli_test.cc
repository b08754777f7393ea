// The mvra application, run as a separate process: help and version, the
// settings as the library loads them, card images and the card listing,
// command-line errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace mvra {
namespace {

struct Result {
  int exit_code;
  std::string out;
  std::string err;
};

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("VEXIO_CARD");
    ::unsetenv("VEXIO_FAULT");
    ::unsetenv("VEXIO_TRACE");
    dir_.MakeFolder("log");
    // Logs of failed calls go to the test's folder.
    dir_.WriteFile("lib.ini", "[PathName]\nFilePath=" + dir_.Path("log") +
                                  "\nDataFolder=" + dir_.Path("data") + "\n");
  }
  void TearDown() override {
    ::unsetenv("VEXIO_CARD");
    ::unsetenv("VEXIO_TRACE");
    ::unsetenv("MVRA_CLI_TEST_HOME");
  }

  // Runs `mvra ARGS` through the shell as a user would, without the test's
  // library path; the exit status comes back through a file so that no OS
  // call is needed to decode it.
  Result Run(const std::string& args) {
    const std::string cmd = "env -u LD_LIBRARY_PATH '" MVRA_TEST_BIN_DIR "/mvra' " + args + " >'" + dir_.Path("out") +
                            "' 2>'" + dir_.Path("err") + "'; echo $? >'" + dir_.Path("rc") + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return {std::atoi(dir_.ReadFile("rc").c_str()), dir_.ReadFile("out"), dir_.ReadFile("err")};
  }

  std::string MakeCard(const std::string& extra) {
    const std::string image = dir_.Path("card.img");
    const Result r = Run("make-card '" + image + "' " + extra);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return image;
  }

  std::string CardArgs() { return "card --ini '" + dir_.Path("lib.ini") + "' --log t"; }

  test::TempDir dir_;
};

TEST_F(CliTest, HelpListsEveryCommandAndVersionPrints) {
  Result r = Run("--help");
  EXPECT_EQ(r.exit_code, 0);
  for (const char* name : {"settings INIFILE", "card [--slot N]", "make-card IMAGE"}) {
    EXPECT_NE(r.out.find(name), std::string::npos) << name;
  }
  r = Run("--version");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("mvra ", 0), 0u) << r.out;
  EXPECT_EQ(Run("card --help").exit_code, 0);
}

TEST_F(CliTest, BadCommandLinesExitWithUsage) {
  const char* cases[] = {
      "",
      "frobnicate",
      "settings",
      "settings a.ini b.ini",
      "settings --verbose a.ini",
      "card --slot 3",
      "card --slot",
      "card extra",
      "make-card",
      "make-card x.img --size 5",
      "make-card x.img --driver-code 100000000",
      "make-card x.img --driver-code 12ab",
  };
  for (const char* args : cases) {
    const Result r = Run(args);
    EXPECT_EQ(r.exit_code, 2) << args;
    EXPECT_FALSE(r.err.empty()) << args;
  }
  EXPECT_FALSE(dir_.Exists("x.img"));
}

TEST_F(CliTest, SettingsPrintsWhatTheLibraryLoadsInOrder) {
  ::setenv("MVRA_CLI_TEST_HOME", "/home/u", 1);
  dir_.WriteFile("lang.txt", "[Velmora_Dll]\nNoMatchDriver=nobody\nNoMatchCar=no car\n");
  dir_.WriteFile("s.ini",
                 "[General]\nAdminName2=Chief\nAdminPass2=secret\n"
                 "LeftStamp=ABCDEFGHIJKLMN\n"
                 "[PathName]\nDataFolder=%MVRA_CLI_TEST_HOME%\\data\n"
                 "FilePath=x%MVRA_CLI_TEST_HOME%\nLanguageFile=" +
                     dir_.Path("lang.txt") +
                     "\n[FileName]\nCarMasterFile=Cars.csv\n"
                     "[Setting]\nStopTime=0\nSavePeriod=2000\nDllLogPeriod=3651\n"
                     "CardReadSize=99999999\n");
  const Result r = Run("settings '" + dir_.Path("s.ini") + "'");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string expected;
  for (int i = 1; i <= 12; ++i) {
    expected += "AdminName" + std::to_string(i) + "=" + (i == 2 ? "Chief" : "") + "\n";
    expected += "AdminPass" + std::to_string(i) + "=" + (i == 2 ? "********" : "") + "\n";
  }
  expected +=
      "LeftStamp=ABCDEFGHIJ\n"
      "RightStamp=\x89\x5e\x8d\x73\x8e\xd2\n"
      "DataFolder=/home/u\\data\n"
      "FilePath=x%MVRA_CLI_TEST_HOME%\n"
      "LanguageFile=" + dir_.Path("lang.txt") + "\n"
      "CrewMasterFile=Crew.csv\n"
      "CarMasterFile=Cars.csv\n"
      "StopTime=10\n"
      "SavePeriod=2000\n"
      "DllLogPeriod=60\n"
      "CardReadSize=99999999\n"
      "NoMatchDriver=nobody\n"
      "NoMatchCar=no car\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.out.find("secret"), std::string::npos) << "a password was printed";
}

TEST_F(CliTest, CardListsTheDirectoryOfAFreshImageReadOnly) {
  const std::string image = MakeCard("--driver-code 4321 --stamp 1000 --size 11542528");
  const std::string before = dir_.ReadFile("card.img");
  ASSERT_EQ(before.size(), 11542528u);
  EXPECT_EQ(before.substr(0, 0x80000), std::string(0x80000, '\xFF'));
  EXPECT_EQ(before.substr(0x80000, 16), std::string("MVRSDCAD00004321"));
  EXPECT_EQ(before.substr(0x82000), std::string(before.size() - 0x82000, '\xFF'));

  ::setenv("VEXIO_CARD", image.c_str(), 1);
  ::setenv("VEXIO_TRACE", dir_.Path("trace").c_str(), 1);
  for (const char* slot : {"", " --slot 2"}) {
    const Result r = Run(CardArgs() + slot);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "driver code: 00004321\n"
              "layout stamp: 0x000003E8\n"
              "files: 2\n"
              "DIGI_SPDDAT start=0x00082000 end=0x00A81FFF size=10485760 stamp=0x000003E8\n"
              "DIGI_24H001 start=0x00A82000 end=0x00B01FFF size=524288 stamp=0x000003E8\n");
  }
  EXPECT_EQ(dir_.ReadFile("card.img"), before);
  const std::string trace = dir_.ReadFile("trace");
  EXPECT_NE(trace.find("read 0x00080000 8192 0\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("write"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("erase"), std::string::npos) << trace;
}

TEST_F(CliTest, CardFailuresExitWithTheStatus) {
  const std::string image = MakeCard("--driver-code 1");
  dir_.WriteFile("blank.img", std::string(0x100000, '\xFF'));
  struct Case {
    const char* what;
    std::string card;   // VEXIO_CARD, empty for unset
    const char* fault;  // VEXIO_FAULT
    const char* status; // in the message
  } cases[] = {
      {"no reader", "", "", "status 1000"},
      {"card taken out", dir_.Path("absent.img"), "", "status 1000"},
      {"card check reports 1002", image, "cardcheck=1002", "status 9040"},
      {"not a recorder card", dir_.Path("blank.img"), "", "status 2001"},
      {"management block unreadable", image, "read=1007", "status 1003"},
  };
  for (const Case& c : cases) {
    if (c.card.empty()) {
      ::unsetenv("VEXIO_CARD");
    } else {
      ::setenv("VEXIO_CARD", c.card.c_str(), 1);
    }
    ::setenv("VEXIO_FAULT", c.fault, 1);
    const Result r = Run(CardArgs());
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_NE(r.err.find(c.status), std::string::npos) << c.what << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.what;
  }
  ::unsetenv("VEXIO_FAULT");
}

}  // namespace
}  // namespace mvra
