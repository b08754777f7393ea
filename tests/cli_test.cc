// The mvra application, run as a separate process: help and version, the
// settings as the library loads them, card images and the card listing,
// simulated cards, imports, reports, charts, basic info and card
// initialisation, command-line errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../cli/simulated_recording.h"
#include "card_image.h"
#include "expected.h"
#include "streams.h"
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
#if defined(_WIN32)
    // cmd.exe quotes with '"' and returns the program's exit code; the
    // outer pair of quotes is the one cmd /c removes.
    std::string quoted = args;
    std::replace(quoted.begin(), quoted.end(), '\'', '"');
    const std::string cmd = "\"\"" MVRA_TEST_BIN_DIR "/mvra.exe\" " + quoted + " >\"" +
                            dir_.Path("out") + "\" 2>\"" + dir_.Path("err") + "\"\"";
    const int rc = std::system(cmd.c_str());
    // The application writes text mode: lines end in CR LF.
    auto lines = [](std::string text) {
      std::string::size_type at = 0;
      while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1), ++at;
      return text;
    };
    return {rc, lines(dir_.ReadFile("out")), lines(dir_.ReadFile("err"))};
#else
    const std::string cmd = "env -u LD_LIBRARY_PATH '" MVRA_TEST_BIN_DIR "/mvra' " + args + " >'" + dir_.Path("out") +
                            "' 2>'" + dir_.Path("err") + "'; echo $? >'" + dir_.Path("rc") + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return {std::atoi(dir_.ReadFile("rc").c_str()), dir_.ReadFile("out"), dir_.ReadFile("err")};
#endif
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
  for (const char* name : {"settings INIFILE", "card [--slot N]", "make-card IMAGE",
                           "simulate-card IMAGE", "import [--slot N]", "import-file SAVEDFILE",
                           "report RECORDFILE", "chart RECORDFILE --svg OUT.svg",
                           "basic-info RECORDFILE", "init-card --driver-code N"}) {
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
      "simulate-card",
      "simulate-card x.img --days 0",
      "simulate-card x.img --days 15",
      "simulate-card x.img --seed -1",
      "import --slot 0",
      "import x.bin",
      "import-file",
      "report",
      "report r.bin --from 2024-02-30",
      "report r.bin --from 200 --to 100",
      "report r.bin --to 12:00",
      "chart r.bin",
      "chart r.bin --svg x.svg --width 10",
      "basic-info r.bin --set szEtcTollName1",
      "basic-info r.bin --set szNoSuchField=1",
      "basic-info r.bin --set szEtcTollName1=ABCDEFGHIJKLMNOPQRSTUVWXYZ",
      "basic-info r.bin --set lShareCode=100000000",
      "basic-info r.bin --set lRecStartTime=yesterday",
      "init-card",
      "init-card --driver-code -1",
      "init-card --driver-code 5 --force=1",
      "init-card --driver-code 5 --slot 3",
  };
  for (const char* args : cases) {
    const Result r = Run(args);
    EXPECT_EQ(r.exit_code, 2) << args;
    EXPECT_FALSE(r.err.empty()) << args;
  }
  EXPECT_FALSE(dir_.Exists("x.img"));
  EXPECT_FALSE(dir_.Exists("x.svg"));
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


// Text helpers for the application's output.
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

// The rest of the first line that begins with `key` (indentation included),
// without the spaces after the key.
std::string ValueOf(const std::string& out, const std::string& key) {
  for (const std::string& line : Lines(out)) {
    if (line.rfind(key, 0) != 0) continue;
    const std::size_t v = line.find_first_not_of(' ', key.size());
    return v == std::string::npos ? "" : line.substr(v);
  }
  return "<no " + key + ">";
}

// A library path (backslashes between parts) as this OS names the file.
std::string Local(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string Clock(std::uint32_t position) {
  using namespace std::chrono;
  const sys_seconds t{seconds{position / 2}};
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{t - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d%s", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()), position % 2 ? ".5" : "");
  return text;
}

std::string Km(std::uint32_t units) {
  char text[32];
  std::snprintf(text, sizeof text, "%u.%02u km", units / 100, units % 100);
  return text;
}

std::string Kmh(std::uint32_t tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " km/h";
}

// Well-formed enough for any SVG reader: one root, every element closed in
// order, attribute values quoted, no stray markup characters in text.
bool WellFormedXml(const std::string& xml, std::string* why) {
  std::vector<std::string> open;
  std::size_t at = 0;
  bool root_seen = false;
  if (xml.rfind("<?xml ", 0) == 0) at = xml.find("?>") + 2;
  while ((at = xml.find('<', at)) != std::string::npos) {
    const std::size_t end = xml.find('>', at);
    if (end == std::string::npos) return *why = "unclosed tag", false;
    const std::string tag = xml.substr(at + 1, end - at - 1);
    if (std::count(tag.begin(), tag.end(), '"') % 2 != 0 || tag.find('<') != std::string::npos) {
      return *why = "bad tag " + tag, false;
    }
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return *why = "mismatched " + tag, false;
      open.pop_back();
    } else {
      if (open.empty() && root_seen) return *why = "second root " + tag, false;
      root_seen = true;
      if (tag.back() != '/') open.push_back(tag.substr(0, tag.find_first_of(" \n")));
    }
    const std::size_t next = xml.find('<', end);
    const std::string text = xml.substr(end + 1, next == std::string::npos ? std::string::npos
                                                                           : next - end - 1);
    if (text.find('>') != std::string::npos) return *why = "stray > in " + text, false;
    for (std::size_t amp = text.find('&'); amp != std::string::npos; amp = text.find('&', amp + 1)) {
      if (text.find(';', amp) == std::string::npos) return *why = "bare & in " + text, false;
    }
    at = end;
  }
  if (!open.empty()) return *why = "unclosed " + open.back(), false;
  return root_seen || (*why = "no root", false);
}

// A card of the simulated fleet, imported into the test's data folder, with
// crew and car masters naming some of its drivers and cars.
class CliRecordTest : public CliTest {
 protected:
  static constexpr int kDays = 2;
  static constexpr std::uint32_t kSeed = 7;
  static constexpr std::uint32_t kDriver = 12345678;

  void SetUp() override {
    CliTest::SetUp();
    dir_.WriteFile("log/Crew.csv", "12345678,Taro,x,Sales,y,1\r\n23456789,Hanako,x,Haul,y,2\r\n");
    dir_.WriteFile("log/Car.csv", "4321,Truck A\r\n");
    dir_.WriteFile("lang.txt", "[Velmora_Dll]\nNoMatchDriver=unknown\nNoMatchCar=unknown\n");
    dir_.WriteFile("lib.ini", "[PathName]\nFilePath=" + dir_.Path("log") + "\nDataFolder=" +
                                  dir_.Path("data") + "\nLanguageFile=" + dir_.Path("lang.txt") +
                                  "\n[FileName]\nCrewMasterFile=Crew.csv\nCarMasterFile=Car.csv\n");
    profile_ = cli::SimulatedRecording(kDays, kSeed, kDriver);
    ASSERT_FALSE(profile_.operations.empty());
  }

  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }

  std::string SimulateCard() {
    const std::string image = dir_.Path("card.img");
    const Result r = Run("simulate-card '" + image + "' --days " + std::to_string(kDays) +
                         " --seed " + std::to_string(kSeed) + " --driver-code " +
                         std::to_string(kDriver));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ::setenv("VEXIO_CARD", image.c_str(), 1);
    return image;
  }

  // Imports the simulated card; returns the saved paths as printed.
  std::vector<std::string> ImportCard() {
    SimulateCard();
    const Result r = Run("import" + Ini());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return {};
    EXPECT_EQ(lines[0], "saved files: " + std::to_string(lines.size() - 1));
    lines.erase(lines.begin());
    return lines;
  }

  // What a decode of operation k alone gives, from the simulator's model.
  sim::Expected ExpectOperation(std::size_t k) {
    sim::Profile one;
    one.operations.push_back(profile_.operations[k]);
    return sim::ExpectSpeed(one);
  }

  std::string RecordName(const sim::Operation& op, int sequence) {
    char name[96];
    std::snprintf(name, sizeof name, "202404%02u\\%08u_%08u_%03d.bin",
                  (op.start_seconds - cli::kSimulatedFirstDay) / 86400 + 1,
                  static_cast<unsigned>(op.driver_code), static_cast<unsigned>(op.car_code),
                  sequence);
    return dir_.Path("data") + "\\Data\\Public\\RecData\\" + name;
  }

  std::string Head(const std::string& path, std::size_t n) {
    std::string bytes = dir_.ReadFile(path.substr(dir_.path().size() + 1));
    return bytes.substr(0, n);
  }

  sim::Profile profile_;
};

TEST_F(CliRecordTest, ImportSavesEveryOperationAndDayAndListsThePaths) {
  const std::vector<std::string> paths = ImportCard();
  // One record file per operation, in recording order, then one per day of
  // 24-hour data.
  const std::size_t ops = profile_.operations.size();
  ASSERT_EQ(paths.size(), ops + kDays);
  for (std::size_t k = 0; k < ops; ++k) {
    EXPECT_EQ(paths[k], RecordName(profile_.operations[k], 1));
  }
  for (const std::string& p : paths) {
    EXPECT_EQ(p.compare(p.size() - 4, 4, ".bin"), 0) << p;
    EXPECT_FALSE(dir_.ReadFile(Local(p).substr(dir_.path().size() + 1)).empty()) << p;
  }
  // The card starts a new recording period: nothing is left to import.
  const Result again = Run("import" + Ini());
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, "saved files: 0\n");
}

TEST_F(CliRecordTest, ReportShowsTheFiguresOfEachOperation) {
  const std::vector<std::string> paths = ImportCard();
  ASSERT_GE(paths.size(), profile_.operations.size());
  const sim::Expected whole = sim::ExpectSpeed(profile_);
  int all_stops = 0;
  for (std::size_t k = 0; k < profile_.operations.size(); ++k) {
    SCOPED_TRACE("operation " + std::to_string(k));
    const sim::Operation& op = profile_.operations[k];
    const sim::Expected e = ExpectOperation(k);
    const Result r = Run("report '" + paths[k] + "'" + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;

    std::uint32_t max = 0;
    std::uint32_t max_at = 0;
    for (std::size_t i = 0; i < e.samples.size(); ++i) {
      if (e.samples[i].speed > max) {
        max = e.samples[i].speed;
        max_at = e.first_position + static_cast<std::uint32_t>(i);
      }
    }
    EXPECT_EQ(ValueOf(r.out, "maximum speed:"), Kmh(max) + " at " + Clock(max_at));
    EXPECT_EQ(ValueOf(r.out, "  maximum speed:"), Kmh(max) + " at " + Clock(max_at));
    EXPECT_EQ(ValueOf(r.out, "  start:"), Clock(op.StartPosition()));
    EXPECT_EQ(ValueOf(r.out, "  distance:"), Km(e.samples.back().distance));
    EXPECT_EQ(ValueOf(r.out, "  distance reading:"),
              Km(op.start_odometer) + " to " + Km(e.operations[0].end_distance));
    char driver[64];
    std::snprintf(driver, sizeof driver, "%08u", static_cast<unsigned>(op.driver_code));
    const std::string names = op.driver_code == kDriver       ? " Taro (Sales)"
                              : op.driver_code == 23456789u ? " Hanako (Haul)"
                                                            : " unknown(" + std::string(driver) + ")";
    EXPECT_EQ(ValueOf(r.out, "  driver:"), driver + names);

    // Stops of at least the 10-minute StopTime after the first movement, as
    // the simulator recorded them (an ignition-off pause reads as a stop).
    std::string stops;
    int count = 0;
    bool moved = false;
    for (std::size_t i = 0; i < e.samples.size();) {
      if (e.samples[i].speed != 0) {
        moved = true;
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < e.samples.size() && e.samples[j].speed == 0) ++j;
      if (moved && j - i >= 1200) {
        const auto first = e.first_position + static_cast<std::uint32_t>(i);
        const auto last = e.first_position + static_cast<std::uint32_t>(j - 1);
        stops += "  " + Clock(first) + " to " + Clock(last) + "\n";
        ++count;
      }
      i = j;
    }
    EXPECT_EQ(ValueOf(r.out, "stops:"), std::to_string(count));
    std::string listed;
    for (const std::string& line : Lines(r.out.substr(r.out.find("stops:")))) {
      if (line.rfind("  ", 0) == 0) listed += line.substr(0, line.find("  ", 2)) + "\n";
    }
    EXPECT_EQ(listed, stops);
    all_stops += count;
    // The event records of a record file are the whole card's.
    EXPECT_EQ(ValueOf(r.out, "first start:"),
              Clock(profile_.operations[0].start_seconds * 2) + ", " +
                  Km(profile_.operations[0].start_odometer));
    EXPECT_EQ(ValueOf(r.out, "last end:").substr(0, 19),
              Clock(whole.operations.back().end_position).substr(0, 19));
  }
  EXPECT_GT(all_stops, 0) << "the simulated recording should hold long stops";
}

TEST_F(CliRecordTest, ReportOfARangeStartsAtTheRange) {
  const std::vector<std::string> paths = ImportCard();
  ASSERT_FALSE(paths.empty());
  const std::uint32_t from = profile_.operations[0].start_seconds + 600;
  const Result r = Run("report '" + paths[0] + "' --from " + std::to_string(from) +
                       " --to '" + Clock((from + 300) * 2) + "'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ValueOf(r.out, "  start:"), Clock(from * 2));
  const sim::Expected e = ExpectOperation(0);
  std::uint32_t max = 0;
  for (std::uint32_t p = from * 2; p <= (from + 300) * 2; ++p) {
    if (const sim::ExpectedSample* s = e.At(p)) max = std::max<std::uint32_t>(max, s->speed);
  }
  EXPECT_EQ(ValueOf(r.out, "maximum speed:").substr(0, Kmh(max).size()), Kmh(max));
}

TEST_F(CliRecordTest, ReportAndChartFailuresExitWithTheStatus) {
  dir_.WriteFile("short.bin", "not a record file");
  struct Case {
    std::string args;
    const char* status;
  } cases[] = {
      {"report '" + dir_.Path("absent.bin") + "'", "status 3004"},
      {"report '" + dir_.Path("short.bin") + "'", "status 3003"},
      {"chart '" + dir_.Path("absent.bin") + "' --svg '" + dir_.Path("x.svg") + "'",
       "status 3004"},
      {"basic-info '" + dir_.Path("absent.bin") + "'", "status 3004"},
      {"import-file '" + dir_.Path("absent.bin") + "'", "status 3004"},
      {"import-file '" + dir_.Path("short.bin") + "'", "status 3003"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args + Ini());
    EXPECT_EQ(r.exit_code, 1) << c.args;
    EXPECT_NE(r.err.find(c.status), std::string::npos) << c.args << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args << ": " << r.out;
  }
  EXPECT_FALSE(dir_.Exists("x.svg"));
}

TEST_F(CliRecordTest, ImportFileSavesTheOperationsOfASavedDataFile) {
  ASSERT_TRUE(sim::WriteFileBytes(dir_.Path("saved.dat"),
                                  sim::MakeSavedDataFile(sim::EncodeSpeedStream(profile_),
                                                         sim::EncodeEngineStream(profile_))));
  const Result r = Run("import-file '" + dir_.Path("saved.dat") + "'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  // A saved data file carries no 24-hour data: one file per operation.
  ASSERT_EQ(lines.size(), profile_.operations.size() + 1);
  EXPECT_EQ(lines[0], "saved files: " + std::to_string(profile_.operations.size()));
  for (std::size_t k = 0; k < profile_.operations.size(); ++k) {
    EXPECT_EQ(lines[k + 1], RecordName(profile_.operations[k], 1));
  }
  // The same file again replaces each record file by a second one.
  const Result again = Run("import-file '" + dir_.Path("saved.dat") + "'" + Ini());
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(Lines(again.out)[1], RecordName(profile_.operations[0], 2));
  EXPECT_FALSE(dir_.Exists(Local(RecordName(profile_.operations[0], 1)).substr(dir_.path().size() + 1)));
}

TEST_F(CliRecordTest, ChartIsWellFormedSvgWithOneColumnPerPixel) {
  const std::vector<std::string> paths = ImportCard();
  ASSERT_FALSE(paths.empty());
  const std::uint32_t start = profile_.operations[0].start_seconds;
  struct Case {
    std::string extra;
    std::size_t columns;
  } cases[] = {
      {" --width 300", 300},
      {"", 900},
      // 100 seconds are 200 samples: fewer than the pixels, one column each.
      {" --from " + std::to_string(start + 60) + " --to " + std::to_string(start + 160), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    const std::string svg_path = dir_.Path("chart.svg");
    const Result r = Run("chart '" + paths[0] + "' --svg '" + svg_path + "'" + c.extra + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind(svg_path + ": " + std::to_string(c.columns) + " columns", 0), 0u)
        << r.out;
    const std::string svg = dir_.ReadFile("chart.svg");
    std::string why;
    EXPECT_TRUE(WellFormedXml(svg, &why)) << why;
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    for (const char* label : {"speed (km/h)", "engine (rpm)", "distance (km)"}) {
      EXPECT_NE(svg.find(label), std::string::npos) << label;
    }
    // Speed and engine bands go out along the maxima and back along the
    // minima; the distance line has one point per column.
    std::size_t at = 0;
    std::vector<std::size_t> points;
    while ((at = svg.find("points=\"", at)) != std::string::npos) {
      at += 8;
      const std::string list = svg.substr(at, svg.find('"', at) - at);
      points.push_back(static_cast<std::size_t>(std::count(list.begin(), list.end(), ',')));
    }
    EXPECT_EQ(points, (std::vector<std::size_t>{2 * c.columns, 2 * c.columns, c.columns}));
    const std::string operation_name = "12345678_00004321_001.bin: driver 12345678, car 00004321";
    EXPECT_NE(svg.find("<title>" + operation_name + "</title>"), std::string::npos);
  }
}

TEST_F(CliRecordTest, BasicInfoRoundTripChangesOnlyTheFieldsSet) {
  const std::vector<std::string> paths = ImportCard();
  ASSERT_FALSE(paths.empty());
  const std::string file = "'" + paths[0] + "'";
  const std::string local = Local(paths[0]).substr(dir_.path().size() + 1);
  const std::string original = dir_.ReadFile(local);
  const Result before = Run("basic-info " + file + Ini());
  ASSERT_EQ(before.exit_code, 0) << before.err;
  const std::vector<std::string> old_lines = Lines(before.out);
  ASSERT_EQ(old_lines.size(), 25u);
  EXPECT_EQ(ValueOf(before.out, "lDriverCode="), "12345678");
  EXPECT_EQ(ValueOf(before.out, "szDriverName="), "Taro");
  EXPECT_EQ(ValueOf(before.out, "lRecStartTime="),
            std::to_string(profile_.operations[0].start_seconds) + " (" +
                Clock(profile_.operations[0].start_seconds * 2) + ")");

  const std::string full(23, 'Z');  // a field of 24 bytes holds 23 and the NUL
  const Result set = Run("basic-info " + file + " --set 'szEtcTollName1=Tokyo & <Bay>'" +
                         " --set szEtcTollName8=" + full + " --set lShareCode=23456789" +
                         " --set 'lRecEndTime=2024-04-01 12:00:00' --set 'szEtcTollName1=Tokyo Bay'"
                         " --set lShareCode=0023456789" + Ini());
  ASSERT_EQ(set.exit_code, 0) << set.err;
  EXPECT_TRUE(dir_.Exists(local + ".bak"));
  EXPECT_EQ(dir_.ReadFile(local + ".bak"), original);

  // A fresh process reads back what was written; the last --set of a field wins.
  const Result after = Run("basic-info " + file + Ini());
  ASSERT_EQ(after.exit_code, 0) << after.err;
  EXPECT_EQ(after.out, set.out);
  const std::vector<std::string> new_lines = Lines(after.out);
  ASSERT_EQ(new_lines.size(), 25u);
  for (std::size_t i = 0; i < new_lines.size(); ++i) {
    const std::string name = new_lines[i].substr(0, new_lines[i].find('='));
    if (name == "lShareCode") {
      EXPECT_EQ(new_lines[i], "lShareCode=23456789");
    } else if (name == "lRecEndTime") {
      EXPECT_EQ(new_lines[i], "lRecEndTime=1711972800 (2024-04-01 12:00:00)");
    } else if (name == "szEtcTollName1") {
      EXPECT_EQ(new_lines[i], "szEtcTollName1=Tokyo Bay");
    } else if (name == "szEtcTollName8") {
      EXPECT_EQ(new_lines[i], "szEtcTollName8=" + full);
    } else {
      EXPECT_EQ(new_lines[i], old_lines[i]);
    }
  }
  // The report shows the share as stored (no name was set) and, in the
  // decoded data's summary, with its crew master name.
  const Result report = Run("report " + file + Ini());
  ASSERT_EQ(report.exit_code, 0) << report.err;
  EXPECT_EQ(ValueOf(report.out, "  share:"), "23456789");
  EXPECT_EQ(ValueOf(report.out.substr(report.out.find("decoded data")), "  share:"),
            "23456789 Hanako");
  EXPECT_EQ(ValueOf(report.out, "  szEtcTollName8:"), full);

  // A text too long for its field is refused before anything is written.
  const std::string written = dir_.ReadFile(local);
  const Result refused = Run("basic-info " + file + " --set szEtcTollName2=" + full + "Z" + Ini());
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(dir_.ReadFile(local), written);
}

TEST_F(CliRecordTest, InitCardRefusesARecordingUnlessForcedAndExplainsWhy) {
  const std::string image = SimulateCard();
  const std::string before = Head(image, 0xB10000);
  Result r = Run("init-card --driver-code 4711" + Ini());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("status 2021"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("mvra import"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
  EXPECT_EQ(Head(image, 0xB10000), before) << "a refused card was changed";

  // Forced: an image of the recording is kept in the data folder first.
  r = Run("init-card --driver-code 4711 --24h --force" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out)[0], "card in slot 1 initialised for driver 00004711, 24-hour data on");
  std::vector<std::string> images;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir_.Path("data/Image"))) {
    if (f.is_regular_file()) images.push_back(f.path().filename().string());
  }
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].substr(0, 9), "12345678_");  // named after the card's former driver
  EXPECT_EQ(images[0].substr(images[0].size() - 14), "_99999_001.img");
  r = Run("card" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out)[0], "driver code: 00004711");
  EXPECT_EQ(Run("import" + Ini()).out, "saved files: 0\n");
  // A card holding no recording needs no --force.
  r = Run("init-card --driver-code 99999999 --slot 2" + Ini());
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST_F(CliRecordTest, ForcedInitWhoseImageCannotBeSavedSaysTheCardWasWiped) {
  const std::string image = SimulateCard();
  // A file where the image folder should go: the image cannot be saved.
  dir_.MakeFolder("data");
  dir_.WriteFile("data/Image", "in the way");
  const Result r = Run("init-card --driver-code 4711 --force" + Ini());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("status 3009"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("was initialised"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("could not be saved"), std::string::npos) << r.err;
  const Result card = Run("card" + Ini());
  ASSERT_EQ(card.exit_code, 0) << card.err;
  EXPECT_EQ(Lines(card.out)[0], "driver code: 00004711");
}

TEST_F(CliRecordTest, ImportFailuresExitWithTheStatusAndListWhatWasSaved) {
  struct Case {
    const char* what;
    bool card;          // VEXIO_CARD set to the simulated card
    const char* fault;  // VEXIO_FAULT
    const char* status;
    bool saved;         // the record files were written before the failure
  } cases[] = {
      {"no reader", false, "", "status 9000", false},
      {"write-back of the card fails", true, "write=1007", "status 9050", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimulateCard();
    if (!c.card) ::unsetenv("VEXIO_CARD");
    ::setenv("VEXIO_FAULT", c.fault, 1);
    const Result r = Run("import" + Ini());
    ::unsetenv("VEXIO_FAULT");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.status), std::string::npos) << r.err;
    if (!c.saved) {
      EXPECT_TRUE(r.out.empty()) << r.out;
      continue;
    }
    // The recording is in the data folder although the card was not rebuilt.
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), profile_.operations.size() + kDays + 1);
    EXPECT_EQ(lines[0], "saved files: " + std::to_string(lines.size() - 1));
    EXPECT_EQ(lines[1], RecordName(profile_.operations[0], 1));
  }
}

}  // namespace
}  // namespace mvra
