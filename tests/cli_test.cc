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
#include <optional>
#include <string>
#include <vector>

#include "fleet_recording.h"
#include "card_image.h"
#include "expected.h"
#include "streams.h"
#include "support/run_cli.h"
#include "support/saved_variables.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using Result = test::CliResult;
using test::Lines;

// Tests run the application through Run and judge it by its exit code, its two output streams and
// the files it leaves. The fixture points the home folder, settings, data and logs into a
// temporary folder, and the card slots are chosen through VEXIO_CARD and VEXIO_CARD2, which a test
// sets before the run. MakeCard gives an empty card; CliRecordTest below adds a simulated
// recording whose model supplies the expected figures.
class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("VEXIO_CARD");
    ::unsetenv("VEXIO_CARD2");
    // The per-user settings and data live in the test's folder.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) saved_env_.Save(name);
    ::setenv("HOME", dir_.Path("home").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("VEXIO_FAULT");
    ::unsetenv("VEXIO_TRACE");
    dir_.MakeFolder("log");
    // Logs of failed calls go to the test's folder.
    dir_.WriteFile("lib.ini", "[PathName]\nFilePath=" + dir_.Path("log") +
                                  "\nDataFolder=" + dir_.Path("data") + "\n");
  }
  void TearDown() override {
    // Puts back the three per-user variables saved in SetUp. The variables below it are simply
    // unset, so a card or trace chosen by one test does not reach the next.
    saved_env_.Restore();
    ::unsetenv("VEXIO_CARD");
    ::unsetenv("VEXIO_CARD2");
    ::unsetenv("VEXIO_TRACE");
    ::unsetenv("MVRA_CLI_TEST_HOME");
  }

  // The arguments travel as one string, which is why callers put paths in single quotes.
  Result Run(const std::string& args) { return test::RunCli(dir_, args); }

  // The file name is fixed, so a second call within one test would meet the existing image and
  // fail unless extra holds --force.
  std::string MakeCard(const std::string& extra) {
    const std::string image = dir_.Path("card.img");
    const Result r = Run("make-card '" + image + "' " + extra);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return image;
  }

  // The log name t becomes the start of the log's file name, which the slot 2 test looks for as
  // "/t_" in the log folder.
  std::string CardArgs() { return "card --ini '" + dir_.Path("lib.ini") + "' --log t"; }

  test::TempDir dir_;
  test::SavedVariables saved_env_;
};

TEST_F(CliTest, HelpListsEveryCommandAndVersionPrints) {
  Result r = Run("--help");
  EXPECT_EQ(r.exit_code, 0);
  for (const char* name : {"settings [INIFILE]", "card [--slot N]", "make-card IMAGE",
                           "simulate-card IMAGE", "import [--slot N]", "import-file SAVEDFILE",
                           "report RECORDFILE", "chart RECORDFILE --svg OUT.svg",
                           "basic-info RECORDFILE", "init-card --driver-code N",
                           "restore-image IMAGE OUT.img", "  3  nothing to do"}) {
    EXPECT_NE(r.out.find(name), std::string::npos) << name;
  }
  r = Run("--version");
  EXPECT_EQ(r.exit_code, 0);
  // Searching backwards from position 0 can match just there, so this is a test for a prefix.
  EXPECT_EQ(r.out.rfind("mvra ", 0), 0u) << r.out;
  EXPECT_EQ(Run("card --help").exit_code, 0);
}

TEST_F(CliTest, BadCommandLinesExitWithUsage) {
  const char* cases[] = {
      "",
      "frobnicate",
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
      "simulate-card x.img --profile bus",
      "simulate-card x.img --start 2024-02-30",
      "simulate-card x.img --start 1999-12-31",
      "simulate-card x.img --start 2024-4-1",
      "simulate-card x.img --co-drivers 1,,2",
      "simulate-card x.img --car 100000000",
      "simulate-fleet",
      "simulate-fleet x.img y.img",
      "simulate-fleet x.img --drivers 0",
      "simulate-fleet x.img --cars 201",
      "simulate-fleet x.img --weeks 27",
      "simulate-fleet x.img --profile bus",
      "simulate-fleet x.img --plant speeding",
      "simulate-fleet x.img --start 2037-12-31 --weeks 4",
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
      "restore-image x.img",
      "restore-image a.img x.img c.img",
      "card --json=1",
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
  // The values probe one rule each: 14 letters are cut to the 10 of the stamp field; the variable
  // is expanded at the start of DataFolder but not after the x in FilePath; StopTime=0 and
  // DllLogPeriod=3651 fall back to 10 and 60, while SavePeriod=2000 and CardReadSize=99999999 are
  // kept.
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
  // All twelve pairs are printed, empty ones too. The password of six letters appears as eight
  // stars, so its length is not shown either.
  for (int i = 1; i <= 12; ++i) {
    expected += "AdminName" + std::to_string(i) + "=" + (i == 2 ? "Chief" : "") + "\n";
    expected += "AdminPass" + std::to_string(i) + "=" + (i == 2 ? "********" : "") + "\n";
  }
  expected +=
      "LeftStamp=ABCDEFGHIJ\n"
      "RightStamp=\xE9\x81\x8B\xE8\xA1\x8C\xE8\x80\x85\n"  // 運行者 as UTF-8
      // The separator of the settings file is held as this system's.
#ifdef _WIN32
      "DataFolder=/home/u\\data\n"
#else
      "DataFolder=/home/u/data\n"
#endif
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
  // Comparing the whole output fixes the order of the lines and rules out extra ones.
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.out.find("secret"), std::string::npos) << "a password was printed";
}

TEST_F(CliTest, CardListsTheDirectoryOfAFreshImageReadOnly) {
  // The size is an exact fit: 0x82000 bytes up to the end of the management block, 10485760 for
  // the first file and 524288 for the second make 11542528. The last file therefore ends on the
  // image's last byte.
  const std::string image = MakeCard("--driver-code 4321 --stamp 1000 --size 11542528");
  const std::string before = dir_.ReadFile("card.img");
  ASSERT_EQ(before.size(), 11542528u);
  // The three checks cover the image from front to back: erased bytes before the management block
  // at 0x80000, the block's mark followed by the driver code in eight digits, and erased bytes
  // from 0x82000 on.
  EXPECT_EQ(before.substr(0, 0x80000), std::string(0x80000, '\xFF'));
  EXPECT_EQ(before.substr(0x80000, 16), std::string("MVRSDCAD00004321"));
  EXPECT_EQ(before.substr(0x82000), std::string(before.size() - 0x82000, '\xFF'));

  ::setenv("VEXIO_CARD", image.c_str(), 1);
  ::setenv("VEXIO_CARD2", image.c_str(), 1);
  ::setenv("VEXIO_TRACE", dir_.Path("trace").c_str(), 1);
  // Both slots hold the same image, so the two listings may differ in the slot number alone.
  for (const char* slot : {"1", "2"}) {
    const Result r = Run(CardArgs() + " --slot " + slot);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              std::string("slot:          ") + slot + "\n" +
                  "driver code:   00004321\n"
                  "layout stamp:  0x000003E8\n"
                  "files:         2\n"
                  "SLOT  NAME         START       END               SIZE  STAMP\n"
                  "0     DIGI_SPDDAT  0x00082000  0x00A81FFF    10485760  0x000003E8\n"
                  "1     DIGI_24H001  0x00A82000  0x00B01FFF      524288  0x000003E8\n");
  }
  const Result json = Run(CardArgs() + " --json");
  ASSERT_EQ(json.exit_code, 0) << json.err;
  // The JSON gives addresses and stamps as decimal numbers where the table has hexadecimal:
  // 0x00082000 becomes 532480 and 0x000003E8 becomes 1000.
  EXPECT_EQ(json.out,
            "{\n  \"slot\": 1,\n  \"driver_code\": 4321,\n  \"layout_stamp\": 1000,\n"
            "  \"files\": [\n"
            "    {\n      \"slot\": 0,\n      \"name\": \"DIGI_SPDDAT\",\n"
            "      \"start\": 532480,\n      \"end\": 11018239,\n      \"size\": 10485760,\n"
            "      \"stamp\": 1000\n    },\n"
            "    {\n      \"slot\": 1,\n      \"name\": \"DIGI_24H001\",\n"
            "      \"start\": 11018240,\n      \"end\": 11542527,\n      \"size\": 524288,\n"
            "      \"stamp\": 1000\n    }\n  ]\n}\n");
  EXPECT_EQ(dir_.ReadFile("card.img"), before);
  const std::string trace = dir_.ReadFile("trace");
  // The read has to be found first: it proves that the trace was written at all, without which the
  // missing writes and erases below would mean nothing.
  EXPECT_NE(trace.find("read 0x00080000 8192 0\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("write"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("erase"), std::string::npos) << trace;
}

TEST_F(CliTest, CardFailuresExitWithTheStatus) {
  const std::string image = MakeCard("--driver-code 1");
  // At 0x100000 bytes the image is long enough to contain the management block at 0x80000, but the
  // block is erased and carries no mark. The failure is therefore about the content and not the
  // length.
  dir_.WriteFile("blank.img", std::string(0x100000, '\xFF'));
  // The status expected is the one the application reports, not the injected number: a card check
  // giving 1002 ends as 9040, and a read giving 1007 ends as 1003.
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
    // An empty text in the table means no card variable at all, hence the unset instead of an
    // empty value.
    if (c.card.empty()) {
      ::unsetenv("VEXIO_CARD");
    } else {
      ::setenv("VEXIO_CARD", c.card.c_str(), 1);
    }
    ::setenv("VEXIO_FAULT", c.fault, 1);
    const Result r = Run(CardArgs());
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_NE(r.err.find(c.status), std::string::npos) << c.what << ": " << r.err;
    // Output on the normal stream would let a caller take a failed listing for a card without
    // files.
    EXPECT_TRUE(r.out.empty()) << c.what;
  }
  ::unsetenv("VEXIO_FAULT");
}


// The rest of the first line that begins with `key` (indentation included),
// without the spaces after the key.
std::string ValueOf(const std::string& out, const std::string& key) {
  for (const std::string& line : Lines(out)) {
    // The key has to match from the first column, so "maximum speed:" and "  maximum speed:" find
    // different lines of the same report.
    if (line.rfind(key, 0) != 0) continue;
    const std::size_t v = line.find_first_not_of(' ', key.size());
    // A line with a key and nothing after it gives an empty text, which keeps it apart from a
    // missing line.
    return v == std::string::npos ? "" : line.substr(v);
  }
  // The marker names the key, so a failed comparison tells which line was missing. The day record
  // test also compares against it to show that a line is absent.
  return "<no " + key + ">";
}

// A path written with backslashes between parts as this OS names the file.
std::string Local(std::string path) {
#ifndef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  return path;
}

// Positions count half seconds since 1970, so the whole seconds are position / 2 and an odd
// position adds ".5". For example, 3423945600 gives 2024-04-01 12:00:00 and 3423945601 gives
// 2024-04-01 12:00:00.5.
std::string Clock(std::uint32_t position) {
  using namespace std::chrono;
  // The conversion stays on system time without a time zone, so the expected text is the same on
  // every machine.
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

// Distances are held in hundredths of a kilometre; the two-digit padding keeps 105 as "1.05 km"
// and not "1.5 km".
std::string Km(std::uint32_t units) {
  char text[32];
  std::snprintf(text, sizeof text, "%u.%02u km", units / 100, units % 100);
  return text;
}

// Speeds are held in tenths: 605 becomes "60.5 km/h".
std::string Kmh(std::uint32_t tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " km/h";
}

// Well-formed enough for any SVG reader: one root, every element closed in
// order, attribute values quoted, no stray markup characters in text.
bool WellFormedXml(const std::string& xml, std::string* why) {
  // Names of the elements still open, innermost last. Comments, CDATA and a document type are not
  // understood and would be taken for elements, so the charts must do without them.
  std::vector<std::string> open;
  std::size_t at = 0;
  bool root_seen = false;
  // The XML declaration has no closing tag and would otherwise be pushed as an element that stays
  // open.
  if (xml.rfind("<?xml ", 0) == 0) at = xml.find("?>") + 2;
  while ((at = xml.find('<', at)) != std::string::npos) {
    const std::size_t end = xml.find('>', at);
    // Here and below, the comma expression stores the reason and then yields false as the result.
    if (end == std::string::npos) return *why = "unclosed tag", false;
    const std::string tag = xml.substr(at + 1, end - at - 1);
    // The tag was cut at the first '>', so a '>' inside an attribute value leaves an odd number of
    // quotes and is refused here.
    if (std::count(tag.begin(), tag.end(), '"') % 2 != 0 || tag.find('<') != std::string::npos) {
      return *why = "bad tag " + tag, false;
    }
    if (tag[0] == '/') {
      // A closing tag must name the innermost open element: with svg and g open, "/g" is accepted
      // and "/svg" is not.
      if (open.empty() || open.back() != tag.substr(1)) return *why = "mismatched " + tag, false;
      open.pop_back();
    } else {
      // An element that begins while nothing is open is a root, and one has already been seen.
      if (open.empty() && root_seen) return *why = "second root " + tag, false;
      root_seen = true;
      // A self-closing tag has no partner to wait for. For others the name ends at the first space
      // or line break, so attributes play no part in the matching.
      if (tag.back() != '/') open.push_back(tag.substr(0, tag.find_first_of(" \n")));
    }
    const std::size_t next = xml.find('<', end);
    // The text between this tag and the next, or up to the end of the document after the last tag.
    const std::string text = xml.substr(end + 1, next == std::string::npos ? std::string::npos
                                                                           : next - end - 1);
    if (text.find('>') != std::string::npos) return *why = "stray > in " + text, false;
    for (std::size_t amp = text.find('&'); amp != std::string::npos; amp = text.find('&', amp + 1)) {
      // This asks for a semicolon somewhere after the ampersand; it does not check that the
      // entity's name exists.
      if (text.find(';', amp) == std::string::npos) return *why = "bare & in " + text, false;
    }
    at = end;
  }
  if (!open.empty()) return *why = "unclosed " + open.back(), false;
  // A document without any element passes every check in the loop, so it has to be refused here.
  return root_seen || (*why = "no root", false);
}

// A card of the simulated fleet, imported into the test's data folder, with
// crew and car masters naming some of its drivers and cars.
class CliRecordTest : public CliTest {
 protected:
  // These three values feed both the model in profile_ and the simulate-card command line. The
  // expected figures hold only while both sides use the same ones.
  static constexpr int kDays = 2;
  static constexpr std::uint32_t kSeed = 7;
  static constexpr std::uint32_t kDriver = 12345678;

  void SetUp() override {
    CliTest::SetUp();
    test::WriteCliSettings(dir_, {.crew = "12345678,Taro,x,Sales,y,1\r\n"
                                          "23456789,Hanako,x,Haul,y,2\r\n",
                                  .cars = "4321,Truck A\r\n",
                                  .no_driver = "unknown",
                                  .no_car = "unknown"});
    profile_ = sim::SimulatedRecording(kDays, kSeed, kDriver);
    ASSERT_FALSE(profile_.operations.empty());
  }

  // Begins with a space, so it can be appended directly to any command.
  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }

  // Besides writing the image it puts it into slot 1 through VEXIO_CARD. It can be called again
  // within a test, because --force replaces the earlier image with a full recording.
  std::string SimulateCard() {
    const std::string image = dir_.Path("card.img");
    const Result r = Run("simulate-card '" + image + "' --days " + std::to_string(kDays) +
                         " --seed " + std::to_string(kSeed) + " --driver-code " +
                         std::to_string(kDriver) + " --force");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ::setenv("VEXIO_CARD", image.c_str(), 1);
    return image;
  }

  // Imports the simulated card; returns the saved paths as printed.
  std::vector<std::string> ImportCard() {
    SimulateCard();
    const Result r = Run("import" + Ini());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> paths = test::ImportedPaths(r.out);
    EXPECT_FALSE(paths.empty()) << r.out;
    return paths;
  }

  // What a decode of operation k alone gives, from the simulator's model.
  sim::Expected ExpectOperation(std::size_t k) {
    // With a single operation in the profile, samples and distances begin with that operation, as
    // they do in its own record file. ExpectSpeed over the whole profile_ would describe the
    // entire card.
    sim::Profile one;
    one.operations.push_back(profile_.operations[k]);
    return sim::ExpectSpeed(one);
  }

  std::string RecordName(const sim::Operation& op, int sequence) {
    char name[96];
    std::snprintf(name, sizeof name, "202404%02u\\%08u_%08u_%03d.bin",
                  (op.start_seconds - sim::kSimulatedFirstDay) / 86400 + 1,
                  static_cast<unsigned>(op.driver_code), static_cast<unsigned>(op.car_code),
                  sequence);
    return Local(dir_.Path("data") + "\\Data\\Public\\RecData\\" + name);
  }

  std::string Head(const std::string& path, std::size_t n) {
    // ReadFile takes names relative to the test's folder, so the folder and the separator after it
    // are cut off the full path. The same cut appears in other tests below.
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
  // Files are counted from the model: one for each operation plus one for each simulated day.
  ASSERT_EQ(paths.size(), ops + kDays);
  for (std::size_t k = 0; k < ops; ++k) {
    // Sequence 1 is expected because the data folder is new for every test.
    EXPECT_EQ(paths[k], RecordName(profile_.operations[k], 1));
  }
  for (const std::string& p : paths) {
    EXPECT_EQ(p.compare(p.size() - 4, 4, ".bin"), 0) << p;
    EXPECT_FALSE(dir_.ReadFile(Local(p).substr(dir_.path().size() + 1)).empty()) << p;
  }
  // The card starts a new recording period: nothing is left to import.
  const Result again = Run("import" + Ini());
  // The empty second import is not a failure: it has its own exit code, and the count is still
  // printed as zero while the explanation goes to the error stream.
  EXPECT_EQ(again.exit_code, 3) << again.err;
  EXPECT_EQ(again.out, "saved files: 0\n");
  EXPECT_NE(again.err.find("holds no recording"), std::string::npos) << again.err;
}

TEST_F(CliRecordTest, ReportShowsTheFiguresOfEachOperation) {
  const std::vector<std::string> paths = ImportCard();
  ASSERT_GE(paths.size(), profile_.operations.size());
  // Two models are needed: this one covers the whole card, for the event lines at the end of the
  // report, and the one made in the loop covers a single operation.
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
      // The strict comparison keeps the first of several equal maxima, and the report must give
      // that time.
      if (e.samples[i].speed > max) {
        max = e.samples[i].speed;
        // Samples follow one another without gaps at half-second steps, so the index adds directly
        // to the first position: index 3 is 1.5 seconds after the start.
        max_at = e.first_position + static_cast<std::uint32_t>(i);
      }
    }
    // The figure appears twice in a report, once at the left margin and once indented, and both
    // must agree with the samples.
    EXPECT_EQ(ValueOf(r.out, "maximum speed:"), Kmh(max) + " at " + Clock(max_at));
    EXPECT_EQ(ValueOf(r.out, "  maximum speed:"), Kmh(max) + " at " + Clock(max_at));
    EXPECT_EQ(ValueOf(r.out, "  start:"), Clock(op.StartPosition()));
    // The last sample's distance counts from the operation's start, while the odometer line below
    // gives the absolute readings at both ends.
    EXPECT_EQ(ValueOf(r.out, "  distance:"), Km(e.samples.back().distance));
    EXPECT_EQ(ValueOf(r.out, "  odometer:"),
              Km(op.start_odometer) + " to " + Km(e.operations[0].end_distance));
    char driver[64];
    std::snprintf(driver, sizeof driver, "%08u", static_cast<unsigned>(op.driver_code));
    // Covers the two drivers of the crew master and the answer for a code that is not in it.
    const std::string names = op.driver_code == kDriver       ? " Taro (Sales)"
                              : op.driver_code == 23456789u ? " Hanako (Haul)"
                                                            : " (not in the crew master)";
    EXPECT_EQ(ValueOf(r.out, "  driver:"), driver + names);

    // Stops of at least the 10-minute StopTime after the first movement, as
    // the simulator recorded them (an ignition-off pause reads as a stop).
    std::string stops;
    int count = 0;
    bool moved = false;
    // The index is advanced in the body: by one over a moving sample, and to the end of the run
    // over a standstill.
    for (std::size_t i = 0; i < e.samples.size();) {
      if (e.samples[i].speed != 0) {
        moved = true;
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < e.samples.size() && e.samples[j].speed == 0) ++j;
      // Ten minutes at two samples a second are 1200 samples. Standing still before the first
      // movement is no stop, however long it lasts.
      if (moved && j - i >= 1200) {
        const auto first = e.first_position + static_cast<std::uint32_t>(i);
        // j is the first sample after the run, so the stop ends one before it: a run of 1200 from
        // index 100 ends at 1299.
        const auto last = e.first_position + static_cast<std::uint32_t>(j - 1);
        stops += "  " + Clock(first) + " to " + Clock(last) + "\n";
        ++count;
      }
      i = j;
    }
    EXPECT_EQ(ValueOf(r.out, "stops:"), std::to_string(count) + " (of 10 min or more)");
    std::string listed;
    for (const std::string& line : Lines(r.out.substr(r.out.find("stops:")))) {
      // Of each indented line just the part before the next double space is kept, which is "
      // start to end"; columns after it are not compared. The search starts at 2 to skip the
      // indentation itself.
      if (line.rfind("  ", 0) == 0) listed += line.substr(0, line.find("  ", 2)) + "\n";
    }
    EXPECT_EQ(listed, stops);
    all_stops += count;
    // The event records of a record file are the whole card's.
    EXPECT_EQ(ValueOf(r.out, "first start:"),
              Clock(profile_.operations[0].start_seconds * 2) + ", " +
                  Km(profile_.operations[0].start_odometer));
    // The first 19 characters are the date and time to the second, so a half second and the text
    // behind it are left out.
    EXPECT_EQ(ValueOf(r.out, "last end:").substr(0, 19),
              Clock(whole.operations.back().end_position).substr(0, 19));
  }
  // Without a single long stop the comparisons above would pass on empty lists.
  EXPECT_GT(all_stops, 0) << "the simulated recording should hold long stops";
}

TEST_F(CliRecordTest, ReportOfARangeStartsAtTheRange) {
  const std::vector<std::string> paths = ImportCard();
  ASSERT_FALSE(paths.empty());
  // Ten minutes into the operation. The start of the range is passed as a number of seconds and
  // the end as a date and time, so both spellings are used.
  const std::uint32_t from = profile_.operations[0].start_seconds + 600;
  const Result r = Run("report '" + paths[0] + "' --from " + std::to_string(from) +
                       " --to '" + Clock((from + 300) * 2) + "'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ValueOf(r.out, "  start:"), Clock(from * 2));
  const sim::Expected e = ExpectOperation(0);
  std::uint32_t max = 0;
  // Positions are half seconds, hence the doubling. Both ends of the range count, which makes 601
  // positions for 300 seconds, and a position without a sample is skipped.
  for (std::uint32_t p = from * 2; p <= (from + 300) * 2; ++p) {
    if (const sim::ExpectedSample* s = e.At(p)) max = std::max<std::uint32_t>(max, s->speed);
  }
  // Compares just the speed at the beginning of the value; the time after it is not part of this
  // test.
  EXPECT_EQ(ValueOf(r.out, "maximum speed:").substr(0, Kmh(max).size()), Kmh(max));
}

TEST_F(CliRecordTest, ReportAndChartFailuresExitWithTheStatus) {
  // The file exists but cannot be a record, which has to give another status (3003) than a file
  // that is absent (3004).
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
  // The chart must not be created before its record has been read.
  EXPECT_FALSE(dir_.Exists("x.svg"));
}

TEST_F(CliRecordTest, ImportFileSavesTheOperationsOfASavedDataFile) {
  ASSERT_TRUE(sim::WriteFileBytes(dir_.Path("saved.dat"),
                                  sim::MakeSavedDataFile(sim::EncodeSpeedStream(profile_),
                                                         sim::EncodeEngineStream(profile_))));
  const Result r = Run("import-file '" + dir_.Path("saved.dat") + "'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> lines = test::ImportedPaths(r.out);
  // A saved data file carries no 24-hour data: one file per operation.
  ASSERT_EQ(lines.size(), profile_.operations.size()) << r.out;
  EXPECT_NE(r.out.find("\nday files: 0\n"), std::string::npos) << r.out;
  for (std::size_t k = 0; k < profile_.operations.size(); ++k) {
    EXPECT_EQ(lines[k], RecordName(profile_.operations[k], 1));
  }
  // The same file again replaces each record file by a second one.
  const Result again = Run("import-file '" + dir_.Path("saved.dat") + "'" + Ini());
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(test::ImportedPaths(again.out).at(0), RecordName(profile_.operations[0], 2));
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
      // 100 seconds, both ends taken in, are 201 samples: fewer than the
      // pixels, one column each.
      {" --from " + std::to_string(start + 60) + " --to " + std::to_string(start + 160), 201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    const std::string svg_path = dir_.Path("chart.svg");
    // The chart of the case before is replaced: --force says so.
    const Result r =
        Run("chart '" + paths[0] + "' --svg '" + svg_path + "' --force" + c.extra + Ini());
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
    const std::string operation_name =
        "12345678_00004321_001.bin: driver 12345678 Taro, car 00004321 Truck A";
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
  EXPECT_TRUE(dir_.ReadFile(local + ".bak.1") == original);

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
    } else if (name == "szShareName") {
      // A changed code takes its name from the master.
      EXPECT_EQ(new_lines[i], "szShareName=Hanako");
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
  // The report shows the share as stored, with the name the change looked
  // up, and in the decoded data's summary with its crew master name.
  const Result report = Run("report " + file + Ini());
  ASSERT_EQ(report.exit_code, 0) << report.err;
  EXPECT_EQ(ValueOf(report.out, "  share:"), "23456789 Hanako");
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
  // Just the first 0xB10000 bytes are compared. The files listed in the fresh image test end at
  // 0xB01FFF, below this limit.
  const std::string before = Head(image, 0xB10000);
  Result r = Run("init-card --driver-code 4711" + Ini());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("status 2021"), std::string::npos) << r.err;
  // The message has to offer both ways on: importing the recording first, or giving up the card's
  // content with --force.
  EXPECT_NE(r.err.find("mvra import"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
  EXPECT_EQ(Head(image, 0xB10000), before) << "a refused card was changed";

  // Forced: an image of the recording is kept in the data folder first.
  r = Run("init-card --driver-code 4711 --24h --force" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out)[0], "card in slot 1 initialised for driver 00004711, 24-hour data on");
  std::vector<std::string> images;
  // The image lies somewhere below this folder, so the search goes through its subfolders and
  // keeps the file names alone.
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir_.Path("data/Image"))) {
    if (f.is_regular_file()) images.push_back(f.path().filename().string());
  }
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].substr(0, 9), "12345678_");  // named after the card's former driver
  // The expected ending has exactly 14 characters, so this compares the end of the name.
  EXPECT_EQ(images[0].substr(images[0].size() - 14), "_99999_001.img");
  // The second line says where the image is.
  ASSERT_EQ(Lines(r.out).size(), 2u) << r.out;
  const std::string saved_line = Lines(r.out)[1];
  const std::string prefix = "the recording it held was saved first as a card image: ";
  ASSERT_EQ(saved_line.substr(0, prefix.size()), prefix);
  // The path is taken from the message and looked up on disk, so a wrong folder in the text would
  // be noticed.
  EXPECT_TRUE(std::filesystem::exists(saved_line.substr(prefix.size()))) << saved_line;
  EXPECT_NE(saved_line.find(images[0]), std::string::npos) << saved_line;
  r = Run("card" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ValueOf(r.out, "driver code:"), "00004711");
  EXPECT_EQ(Run("import" + Ini()).out, "saved files: 0\n");
  // A card holding no recording needs no --force, and no image with it.
  ::setenv("VEXIO_CARD2", image.c_str(), 1);
  // Slot 2 holds the image that was just initialised. Without a recording on it the command must
  // succeed without --force.
  r = Run("init-card --driver-code 99999999 --slot 2" + Ini());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  r = Run("init-card --driver-code 99999999 --force" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(Lines(r.out).size(), 2u) << r.out;
  // With --force but nothing to lose, the second line must say so instead of naming an image.
  EXPECT_EQ(Lines(r.out)[1], "it held no recording: no card image was needed");
}

TEST_F(CliRecordTest, ForcedInitWhoseImageCannotBeSavedLeavesTheCardAlone) {
  const std::string image = SimulateCard();
  const std::string before = Head(image, 0xB10000);
  // A file where the image folder should go: the image cannot be saved.
  dir_.MakeFolder("data");
  // A plain file occupies the name of the folder, so creating the folder fails while the card
  // itself stays readable.
  dir_.WriteFile("data/Image", "in the way");
  const Result r = Run("init-card --driver-code 4711 --force" + Ini());
  // This fixes the order of a forced initialisation: the image is saved first, and the card is
  // written only if that succeeded.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("status 3009"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("could not be saved"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("left as it was"), std::string::npos) << r.err;
  EXPECT_EQ(Head(image, 0xB10000), before) << "the card was changed";
  const Result card = Run("card" + Ini());
  ASSERT_EQ(card.exit_code, 0) << card.err;
  // The former driver code shows that the card is still usable and not merely equal in its first
  // bytes.
  EXPECT_EQ(ValueOf(card.out, "driver code:"), "12345678");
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
    const std::vector<std::string> lines = test::ImportedPaths(r.out);
    ASSERT_EQ(lines.size(), profile_.operations.size() + kDays) << r.out;
    EXPECT_EQ(lines[0], RecordName(profile_.operations[0], 1));
  }
}


TEST_F(CliTest, WithoutIniThePerUserSettingsFileIsMadeOnceAndAMissingIniIsAnError) {
  // First use: made with the defaults, and said once.
  Result r = Run("settings");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Without XDG_CONFIG_HOME the file goes to .config below the home folder, and without
  // XDG_DATA_HOME the data goes to .local/share.
  const std::string made = dir_.Path("home/.config/mvra/mvra.ini");
  EXPECT_NE(r.err.find("created the settings file " + made), std::string::npos) << r.err;
  EXPECT_TRUE(dir_.Exists("home/.config/mvra/mvra.ini"));
  EXPECT_NE(r.out.find("DataFolder=" + dir_.Path("home/.local/share/mvra/data") + "\n"),
            std::string::npos)
      << r.out;
  r = Run("settings");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // An empty error stream shows that the file was found and not made a second time.
  EXPECT_EQ(r.err, "");
  // XDG_CONFIG_HOME and XDG_DATA_HOME come first.
  ::setenv("XDG_CONFIG_HOME", dir_.Path("cfg").c_str(), 1);
  ::setenv("XDG_DATA_HOME", dir_.Path("share").c_str(), 1);
  // The command fails for want of a card, but the settings file and the log folder are made before
  // that, now below the two XDG folders.
  r = Run("card");
  EXPECT_NE(r.err.find("created the settings file " + dir_.Path("cfg/mvra/mvra.ini")),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(dir_.Exists("share/mvra/log"));
  EXPECT_NE(r.err.find("no card in slot 1: set VEXIO_CARD"), std::string::npos) << r.err;

  // A settings file named but not there is a typo, never all defaults.
  dir_.MakeFolder("folder.ini");
  struct Case {
    std::string args;
    const char* says;
  } cases[] = {
      {"card --ini '" + dir_.Path("typo.ini") + "'", "does not exist"},
      {"import --ini '" + dir_.Path("typo.ini") + "'", "does not exist"},
      {"report x.bin --ini '" + dir_.Path("typo.ini") + "'", "does not exist"},
      {"settings '" + dir_.Path("typo.ini") + "'", "does not exist"},
      {"card --ini '" + dir_.Path("folder.ini") + "'", "not a regular file"},
  };
  // A name given on the command line is not created and not replaced by the per-user file,
  // whichever command it is given to.
  for (const Case& c : cases) {
    r = Run(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
  EXPECT_FALSE(dir_.Exists("typo.ini"));
}

TEST_F(CliTest, MakeCardAndSimulateCardKeepWhatIsThereUnlessForced) {
  const std::string image = MakeCard("--driver-code 1");
  const std::string before = dir_.ReadFile("card.img");
  dir_.MakeFolder("folder.img");
  struct Case {
    std::string args;
    const char* says;
  };
  std::vector<Case> cases = {
      {"make-card '" + image + "' --driver-code 2", "exists already; give --force"},
      {"simulate-card '" + image + "' --days 1", "exists already; give --force"},
      {"make-card '" + dir_.Path("folder.img") + "' --force", "is a folder"},
  };
#ifndef _WIN32  // named pipes made with mkfifo(1) are POSIX names
  // Opening a named pipe for writing waits until somebody reads it, so the command must look at
  // the kind of file before opening it or the test would hang.
  ASSERT_EQ(std::system(("mkfifo '" + dir_.Path("fifo.img") + "'").c_str()), 0);
  cases.push_back({"make-card '" + dir_.Path("fifo.img") + "'", "not a regular file"});
  cases.push_back({"simulate-card '" + dir_.Path("fifo.img") + "'", "not a regular file"});
#endif
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
  }
  // Checked after all refused commands together, so none of them may have touched the existing
  // image.
  EXPECT_EQ(dir_.ReadFile("card.img"), before);
  Result r = Run("make-card '" + image + "' --driver-code 2 --force");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The new driver code in the management block shows that --force really wrote a new card.
  EXPECT_EQ(dir_.ReadFile("card.img").substr(0x80000, 16), "MVRSDCAD00000002");
  r = Run("simulate-card '" + image + "' --days 1 --force");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST_F(CliTest, SlotTwoIsServedFromVexioCard2AndTextFromTheCardIsEscaped) {
  const std::string image = MakeCard("--driver-code 4321");
  // A slot name holding an escape sequence and a code page 932 name.
  std::string bytes = dir_.ReadFile("card.img");
  // A 32-byte header follows the start of the management block, then entries of 32 bytes each. The
  // third entry, slot 2 of the listing, is therefore at 0x80060.
  const std::size_t slot2 = 0x80000 + 32 + 2 * 32;
  // The second byte of the Japanese character is 0x5C, the ASCII backslash. Escaping byte by byte
  // would break the character, so the text has to be decoded first.
  const std::string name = "\x1B[31mX\x83\x5C";  // ESC [ 3 1 m X, then "ソ"
  bytes.replace(slot2, name.size(), name);
  // Addresses are four bytes with the highest first, so 0x20 goes into the last of them. The start
  // is at offset 16 of the entry and the end at offset 20.
  for (int k = 0; k < 4; ++k) bytes[slot2 + 16 + k] = k == 3 ? 0x20 : 0;  // start 0x20
  for (int k = 0; k < 4; ++k) bytes[slot2 + 20 + k] = k == 3 ? 0x3F : 0;  // end 0x3F
  dir_.WriteFile("card.img", bytes);
  ::setenv("VEXIO_CARD", image.c_str(), 1);
  // Slot 1 has a card at this point. Asking for slot 2 must fail all the same and not fall back to
  // the other card.
  Result r = Run(CardArgs() + " --slot 2");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("no card in slot 2: set VEXIO_CARD2 to a card image or an SD card device"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("the library's log: " + dir_.Path("log") + "/t_"), std::string::npos)
      << r.err;
  ::setenv("VEXIO_CARD2", image.c_str(), 1);
  for (const char* json : {"", " --json"}) {
    r = Run(CardArgs() + " --slot 2" + json);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // A raw escape sequence would be carried out by the terminal, here as a change of colour.
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << "raw escape reached the output";
    EXPECT_NE(r.out.find(*json ? "\\u001B[31mX\xE3\x82\xBD" : "\\x1B[31mX\xE3\x82\xBD"),
              std::string::npos)
        << r.out;
  }
  // Slot 1 alone: slot 2 holds no card.
  ::unsetenv("VEXIO_CARD2");
  EXPECT_EQ(Run(CardArgs() + " --slot 1").exit_code, 0);
}

TEST_F(CliRecordTest, WindowsOfAReportAreTheWindowsOwnAndEmptyOnesSaySo) {
  const std::vector<std::string> paths = ImportCard();
  ASSERT_FALSE(paths.empty());
  const sim::Operation& op = profile_.operations[0];
  const std::string file = " '" + paths[0] + "'";
  const std::string start = Clock(op.StartPosition());
  const std::string end = Clock(op.EndPosition());
  const std::uint32_t middle = (op.StartPosition() / 2 + op.EndPosition() / 2) / 2;
  const Result whole = Run("report" + file + Ini());
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  // A bound alone leaves the other at the record's start or end.
  const Result head = Run("report" + file + " --to " + std::to_string(middle) + Ini());
  ASSERT_EQ(head.exit_code, 0) << head.err;
  EXPECT_EQ(ValueOf(head.out, "  start:"), start);
  // The window takes in the sample at --to: its data ends half a second on.
  EXPECT_EQ(ValueOf(head.out, "  end:"), Clock(middle * 2 + 1));
  const Result tail =
      Run("report" + file + " --from " + std::to_string(middle) + ".5" + Ini());
  ASSERT_EQ(tail.exit_code, 0) << tail.err;
  EXPECT_EQ(ValueOf(tail.out, "  start:"), Clock(middle * 2 + 1));
  EXPECT_EQ(ValueOf(tail.out, "  end:"), ValueOf(whole.out, "  end:"));
  // The two halves drive the whole distance between them.
  auto km = [](const std::string& text) {
    return static_cast<long>(std::stod(text.substr(0, text.find(' '))) * 100 + 0.5);
  };
  const std::string head_km = ValueOf(head.out, "  distance:");
  EXPECT_NE(head_km.find("(driven in the window)"), std::string::npos) << head_km;
  EXPECT_EQ(km(head_km) + km(ValueOf(tail.out, "  distance:")),
            km(ValueOf(whole.out, "  distance:")));
  EXPECT_LT(km(head_km), km(ValueOf(whole.out, "  distance:")));
  // Windows without data: exit 3, nothing printed on out, no chart written.
  const std::uint32_t after = op.EndPosition() / 2 + 3600;
  const std::uint32_t before = op.StartPosition() / 2 - 3600;
  for (const std::string& window :
       {" --from " + std::to_string(after), " --to " + std::to_string(before),
        " --from " + std::to_string(before - 60) + " --to " + std::to_string(before)}) {
    for (const std::string& command : {"report" + file, "chart" + file + " --svg '" +
                                                           dir_.Path("w.svg") + "'"}) {
      const Result r = Run(command + window + Ini());
      EXPECT_EQ(r.exit_code, 3) << command << window;
      EXPECT_NE(r.err.find("no data between"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("its data runs from " + start), std::string::npos) << r.err;
      EXPECT_TRUE(r.out.empty()) << r.out;
    }
  }
  EXPECT_FALSE(dir_.Exists("w.svg"));
}

TEST_F(CliRecordTest, DayRecordsSayTheyHoldNoEngineData) {
  const std::vector<std::string> paths = ImportCard();
  ASSERT_EQ(paths.size(), profile_.operations.size() + kDays);
  // Day records come after all operations in the import's list, so the last path is one of them.
  const std::string day = " '" + paths.back() + "'";
  const Result r = Run("report" + day + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ValueOf(r.out, "  engine:").rfind("no engine data", 0), 0u) << r.out;
  const Result chart = Run("chart" + day + " --svg '" + dir_.Path("d.svg") + "'" + Ini());
  ASSERT_EQ(chart.exit_code, 0) << chart.err;
  const std::string svg = dir_.ReadFile("d.svg");
  EXPECT_NE(svg.find("no engine data"), std::string::npos);
  std::string why;
  EXPECT_TRUE(WellFormedXml(svg, &why)) << why;
  // Speed band and distance line only.
  std::size_t lists = 0;
  for (std::size_t at = 0; (at = svg.find("points=\"", at)) != std::string::npos; ++at) ++lists;
  EXPECT_EQ(lists, 2u);
  // An operation's record has its engine revolutions.
  const Result op = Run("report '" + paths[0] + "'" + Ini());
  // The expected text is ValueOf's answer for a missing line: a record with engine data prints no
  // remark about it.
  EXPECT_EQ(ValueOf(op.out, "  engine:"), "<no   engine:>");
}

TEST_F(CliRecordTest, JsonOfEveryCommandThatPrintsData) {
  SimulateCard();
  Result r = Run("import --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\n  \"status\": 0,\n  \"saved\": [\n", 0), 0u) << r.out;
  // Cut before the "listed" member, so the paths counted below come from the part that begins with
  // the saved array.
  const std::string list = r.out.substr(0, r.out.find("\"listed\""));
  std::size_t saved = 0;
  for (std::size_t at = 0; (at = list.find(".bin\"", at)) != std::string::npos; ++at) ++saved;
  EXPECT_EQ(saved, profile_.operations.size() + kDays) << r.out;
  EXPECT_NE(r.out.find("\"listed\": " + std::to_string(saved)), std::string::npos);
  EXPECT_NE(r.out.find("\"replaced\": []"), std::string::npos);
  // The path is predicted from the model and not taken from the output; the commands below open
  // the file under this name.
  const std::string first = RecordName(profile_.operations[0], 1);
  std::string quoted;
  // Backslashes are doubled in JSON strings. This matters where the path keeps them, which on
  // other systems than Windows it does not.
  for (const char c : first) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_NE(r.out.find("\"" + quoted + "\""), std::string::npos) << r.out;

  r = Run("report '" + first + "' --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* member :
       {"\"szDriverName\": \"Taro\"", "\"lDriverCode\": 12345678", "\"window\": false",
        "\"card_first_driver\": {", "\"name\": \"Truck A\"", "\"engine_data\": true",
        "\"stop_minutes\": 10", "\"stops\": [", "\"first_start\": {", "\"max_speed\": {"}) {
    EXPECT_NE(r.out.find(member), std::string::npos) << member << "\n" << r.out;
  }
  const sim::Expected e = ExpectOperation(0);
  // The character at index 10 is the space between date and time, which JSON output replaces by T:
  // 2024-04-01T12:00:00.
  EXPECT_NE(r.out.find("\"start\": \"" + Clock(e.first_position).replace(10, 1, "T") + "\""),
            std::string::npos)
      << r.out;
  r = Run("basic-info '" + first + "' --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"szCarName\": \"Truck A\""), std::string::npos) << r.out;
  r = Run("settings '" + dir_.Path("lib.ini") + "' --json");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"RightStamp\": \"\xE9\x81\x8B\xE8\xA1\x8C\xE8\x80\x85\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"StopTime\": 10"), std::string::npos) << r.out;
}

TEST_F(CliRecordTest, BasicInfoRefusesAbsurdValuesAndKeepsEveryVersion) {
  const std::vector<std::string> paths = ImportCard();
  ASSERT_FALSE(paths.empty());
  const std::string file = " '" + paths[0] + "'";
  const std::string local = Local(paths[0]).substr(dir_.path().size() + 1);
  const std::string original = dir_.ReadFile(local);
  // A text one byte too long for its field (which keeps a byte for the NUL).
  const auto full = [](std::size_t width) { return std::string(width, 'Z'); };
  // Each field's refusals, in the order of the record.
  struct Case {
    std::string set;
    const char* field;
  } cases[] = {
      {"lReadTime=-1", "lReadTime"},
      {"lReadTime=now", "lReadTime"},
      {"lDriverCode=123456789", "lDriverCode"},
      {"lDriverCode=-1", "lDriverCode"},
      {"szDriverName=" + full(20), "szDriverName"},
      {"szDriverPostName=" + full(36), "szDriverPostName"},
      {"lShareCode=100000000", "lShareCode"},
      {"lShareCode=-1", "lShareCode"},
      {"szShareName=" + full(20), "szShareName"},
      {"lCarCode=-1", "lCarCode"},
      {"lCarCode=1e3", "lCarCode"},
      {"szCarName=" + full(36), "szCarName"},
      {"lRecStartTime=2100000000", "lRecStartTime"},  // after the end
      {"'lRecStartTime=2024-04-01 08:00:00.5'", "lRecStartTime"},  // whole seconds only
      {"'lRecEndTime=2024-03-01 00:00:00'", "lRecEndTime"},  // before the start
      {"lWorkDayNum=-1", "lWorkDayNum"},
      {"lWorkDayNum=2147483648", "lWorkDayNum"},
      {"lWorkTime=-60", "lWorkTime"},
      {"lRecStartDistance=-5", "lRecStartDistance"},
      {"lRecEndDistance=3", "lRecEndDistance"},  // the odometer would run backwards
      {"lRecEndDistance=-1", "lRecEndDistance"},
      {"lMaxSpd=-1", "lMaxSpd"},
      {"lMaxSpdTime=-1", "lMaxSpdTime"},
      {"lMaxSpdTime05sec=2", "lMaxSpdTime05sec"},
      {"lMaxSpdTime05sec=-1", "lMaxSpdTime05sec"},
      {"szEtcTollName1=\xF0\x9F\x98\x80", "szEtcTollName1"},  // no such character in the code page
      {"szEtcTollName1=\xE6\x9D\xB1\xE4\xBA\xAC\xE6\xB9\xBE\xE6\x9D\xB1\xE4\xBA\xAC\xE6\xB9\xBE"
       "\xE6\x9D\xB1\xE4\xBA\xAC\xE6\xB9\xBE\xE6\x9D\xB1\xE4\xBA\xAC\xE6\xB9\xBE",
       "szEtcTollName1"},  // 12 double-byte characters: 24 bytes, one too many
      {"szEtcTollName2=" + full(24), "szEtcTollName2"},
      {"szEtcTollName3=" + full(24), "szEtcTollName3"},
      {"szEtcTollName4=" + full(24), "szEtcTollName4"},
      {"szEtcTollName5=" + full(24), "szEtcTollName5"},
      {"szEtcTollName6=" + full(24), "szEtcTollName6"},
      {"szEtcTollName7=" + full(24), "szEtcTollName7"},
      {"szEtcTollName8=" + full(24), "szEtcTollName8"},
  };
  for (const Case& c : cases) {
    const Result r = Run("basic-info" + file + " --set " + c.set + Ini());
    EXPECT_EQ(r.exit_code, 2) << c.set;
    EXPECT_NE(r.err.find(c.field), std::string::npos) << c.set << ": " << r.err;
  }
  EXPECT_TRUE(dir_.ReadFile(local) == original) << "a refused change was written";
  EXPECT_FALSE(dir_.Exists(local + ".bak.1"));

  // Typed UTF-8 is stored as code page 932 and shown as UTF-8 again.
  const std::string tokyo_bay = "\xE6\x9D\xB1\xE4\xBA\xAC\xE6\xB9\xBE";  // 東京湾
  Result r = Run("basic-info" + file + " --set szEtcTollName1=" + tokyo_bay + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ValueOf(r.out, "szEtcTollName1="), tokyo_bay);
  EXPECT_NE(dir_.ReadFile(local).find("\x93\x8C\x8B\x9E\x98\x70"), std::string::npos);
  EXPECT_NE(r.err.find(".bak.1"), std::string::npos) << r.err;
  const std::string first_edit = dir_.ReadFile(local);
  r = Run("basic-info" + file + " --set szEtcTollName2=Kawasaki" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = Run("report" + file + Ini());
  EXPECT_EQ(ValueOf(r.out, "  szEtcTollName1:"), tokyo_bay);
  // Every earlier version is kept.
  EXPECT_TRUE(dir_.ReadFile(local + ".bak.1") == original);
  EXPECT_TRUE(dir_.ReadFile(local + ".bak.2") == first_edit);
  EXPECT_FALSE(dir_.Exists(local + ".bak.3"));
}

TEST_F(CliRecordTest, ReimportSaysWhichOlderCopiesItReplacedAndWhichItKept) {
  ASSERT_TRUE(sim::WriteFileBytes(dir_.Path("saved.dat"),
                                  sim::MakeSavedDataFile(sim::EncodeSpeedStream(profile_),
                                                         sim::EncodeEngineStream(profile_))));
  const std::string import = "import-file '" + dir_.Path("saved.dat") + "'" + Ini();
  const Result first = Run(import);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::vector<std::string> old = test::ImportedPaths(first.out);
  ASSERT_EQ(old.size(), profile_.operations.size()) << first.out;
  // One older copy edited by hand.
  const Result edit = Run("basic-info '" + old[0] + "' --set szEtcTollName1=Bay" + Ini());
  ASSERT_EQ(edit.exit_code, 0) << edit.err;

  const Result again = Run(import);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  const std::vector<std::string> lines = Lines(again.out);
  const std::vector<std::string> saved = test::ImportedPaths(again.out);
  ASSERT_EQ(saved.size(), profile_.operations.size()) << again.out;
  // The summary says the same before the paths: the copy written beside
  // the edited one is set aside, since the edited copy counts.
  EXPECT_NE(again.out.find("older copies: " + std::to_string(old.size() - 1) +
                           " replaced (removed), 1 kept (edited by hand)\n"),
            std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("set aside: " + saved[0] + " holds the same operation as " +
                           Local(old[0]) + " (edited by hand, it counts)\n"),
            std::string::npos)
      << again.out;
  // Every older copy is named once, as replaced (gone) or kept (still there).
  std::size_t named = 0;
  std::string section;
  std::size_t first_copy = 0;
  while (first_copy < lines.size() && lines[first_copy].rfind("older copies replaced", 0) != 0 &&
         lines[first_copy].rfind("older copies kept", 0) != 0) {
    ++first_copy;
  }
  for (std::size_t i = first_copy; i < lines.size(); ++i) {
    if (lines[i].rfind("older copies ", 0) == 0) {
      section = lines[i];
      continue;
    }
    ++named;
    const std::string local = lines[i].substr(dir_.path().size() + 1);
    if (section.rfind("older copies replaced", 0) == 0) {
      EXPECT_FALSE(dir_.Exists(local)) << lines[i];
    } else {
      EXPECT_EQ(section.rfind("older copies kept", 0), 0u) << section;
      EXPECT_TRUE(dir_.Exists(local)) << lines[i];
      EXPECT_EQ(Local(old[0]), lines[i]) << "only the edited copy is kept";
    }
    EXPECT_NE(std::find_if(old.begin(), old.end(),
                           [&](const std::string& o) { return Local(o) == lines[i]; }),
              old.end())
        << lines[i];
  }
  EXPECT_EQ(named, old.size());
}

TEST_F(CliRecordTest, RestoredImageOfAForcedInitImportsEveryOperation) {
  const std::string card = SimulateCard();
  Result r = Run("init-card --driver-code 4711 --force" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string saved;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir_.Path("data/Image"))) {
    if (f.is_regular_file()) saved = f.path().string();
  }
  ASSERT_FALSE(saved.empty());
  const std::string restored = dir_.Path("restored.img");
  r = Run("restore-image '" + saved + "' '" + restored + "'");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("driver code 12345678"), std::string::npos) << r.out;
  ::setenv("VEXIO_CARD", restored.c_str(), 1);
  r = Run("import" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> lines = test::ImportedPaths(r.out);
  ASSERT_EQ(lines.size(), profile_.operations.size() + kDays) << r.out;
  for (std::size_t k = 0; k < profile_.operations.size(); ++k) {
    EXPECT_EQ(lines[k], RecordName(profile_.operations[k], 1));
  }
  // OUT is kept unless forced; images that are not whole are refused.
  const std::string bytes = dir_.ReadFile(saved.substr(dir_.path().size() + 1));
  dir_.WriteFile("cut.img", bytes.substr(0, bytes.size() / 2));
  dir_.WriteFile("head.img", bytes.substr(0, 100));
  struct Case {
    std::string args;
    const char* says;
  } cases[] = {
      {"'" + saved + "' '" + restored + "'", "exists already"},
      {"'" + dir_.Path("cut.img") + "' '" + dir_.Path("o.img") + "'", "cut short"},
      {"'" + dir_.Path("head.img") + "' '" + dir_.Path("o.img") + "'", "shorter than"},
      {"'" + card + "' '" + dir_.Path("o.img") + "'", "not a card image saved"},
      {"'" + dir_.Path("absent.img") + "' '" + dir_.Path("o.img") + "'", "cannot open"},
  };
  for (const Case& c : cases) {
    r = Run("restore-image " + c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
  }
  EXPECT_FALSE(dir_.Exists("o.img"));
}


TEST_F(CliRecordTest, ImportOfSlotTwoReadsAndRebuildsOnlyTheCardInSlotTwo) {
  const std::string recording = SimulateCard();
  const Result fresh = Run("make-card '" + dir_.Path("fresh.img") + "'");
  ASSERT_EQ(fresh.exit_code, 0) << fresh.err;
  const std::string slot1 = dir_.ReadFile("fresh.img");
  ::setenv("VEXIO_CARD", dir_.Path("fresh.img").c_str(), 1);
  ::setenv("VEXIO_CARD2", recording.c_str(), 1);
  const Result r = Run("import --slot 2" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(test::ImportedPaths(r.out).size(), profile_.operations.size() + kDays) << r.out;
  EXPECT_TRUE(dir_.ReadFile("fresh.img") == slot1) << "the card in slot 1 was changed";
  // The card in slot 2 starts a new period: nothing is left on it.
  EXPECT_EQ(Run("import --slot 2" + Ini()).exit_code, 3);
}

}  // namespace
}  // namespace mvra
