// What the office works with, run as separate processes on a simulated
// card: the summary an import ends with, basic-info's friendly field
// names, --driver and --car by code or name, init-card's 24-hour setting,
// and 24-hour day files as the car's day.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/memory_card.h"
#include "support/run_cli.h"
#include "support/saved_variables.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using Result = test::CliResult;
using test::Lines;

constexpr char kCrew[] =
    "12345678,Taro Yamada,,Haulage,,1\r\n23456789,Hanako Sato,,,,1\r\n34567890,Jiro Ito,,,,1\r\n";
constexpr char kCars[] = "4321,Truck A\r\n5678,Van B\r\n";

class CliOfficeTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "VEXIO_CARD",
                             "VEXIO_CARD2", "VEXIO_FAULT", "VEXIO_TRACE"}) {
      saved_env_.Save(name);
      ::unsetenv(name);
    }
    ::setenv("HOME", dir_.Path("home").c_str(), 1);
    ::setenv("VEXIO_CARD", dir_.Path("card.img").c_str(), 1);
    test::WriteCliSettings(dir_, {.crew = kCrew, .cars = kCars});
  }
  void TearDown() override { saved_env_.Restore(); }

  Result Run(const std::string& args) { return test::RunCli(dir_, args); }
  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  std::string Data() { return " '" + dir_.Path("data") + "'"; }

  // Three days of the simulated fleet (three drivers, two cars, 24-hour
  // data), imported; the import's output.
  Result Import(const std::string& extra = "") {
    const Result card =
        Run("simulate-card '" + dir_.Path("card.img") + "' --days 3 --seed 7 --force");
    EXPECT_EQ(card.exit_code, 0) << card.err;
    const Result r = Run("import" + extra + Ini());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r;
  }

  // The lines of the block that follows the line `title: N` of `out`.
  static std::vector<std::string> Block(const std::string& out, const std::string& title) {
    const std::vector<std::string> lines = Lines(out);
    std::vector<std::string> block;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].rfind(title + ": ", 0) != 0) continue;
      const std::size_t n = std::stoul(lines[k].substr(title.size() + 2));
      for (std::size_t i = 1; i <= n && k + i < lines.size(); ++i) block.push_back(lines[k + i]);
      break;
    }
    return block;
  }

  // The member `name` of a JSON document, from its key to the end of its
  // value (an array or object whose closing bracket starts a line at the
  // member's indent).
  static std::string Member(const std::string& json, const std::string& name) {
    const std::size_t at = json.find("\n  \"" + name + "\": ");
    if (at == std::string::npos) return "";
    std::size_t end = json.find("\n  ]", at);
    if (end == std::string::npos) return "";
    if (json.compare(at, name.size() + 10, "\n  \"" + name + "\": []") == 0) end = at;
    return json.substr(at, json.find('\n', end + 1) - at);
  }

  test::TempDir dir_;
  test::SavedVariables saved_env_;
};

TEST_F(CliOfficeTest, ImportSaysWhoseCardWhichDaysAndWhatTheRulesFindBeforeThePaths) {
  const Result r = Import();
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 6u) << r.out;
  EXPECT_EQ(lines[0], "card: driver 12345678 Taro Yamada");
  EXPECT_EQ(lines[1], "drivers: 12345678 Taro Yamada, 23456789 Hanako Sato, 34567890 Jiro Ito");
  EXPECT_EQ(lines[2], "days: 2024-04-01 2024-04-02 2024-04-03");
  const std::vector<std::string> operations = Block(r.out, "operation files");
  const std::vector<std::string> days = Block(r.out, "day files");
  ASSERT_FALSE(operations.empty()) << r.out;
  ASSERT_EQ(days.size(), 3u) << r.out;
  EXPECT_EQ(lines[3], "records: " + std::to_string(operations.size()) + " operations, 3 day files");
  EXPECT_EQ(lines[4], "older copies: 0 replaced (removed), 0 kept (edited by hand)");
  EXPECT_LT(r.out.find("\nfindings: "), r.out.find("\nsaved files: ")) << r.out;
  EXPECT_EQ(test::ImportedPaths(r.out).size(), operations.size() + days.size());

#ifdef MVRA_HAVE_SQLITE  // list answers from the catalog
  // The day files are those list shows as the car's day, and no others.
  const Result list = Run("list --24h" + Ini());
  ASSERT_EQ(list.exit_code, 0) << list.err;
  for (const std::string& row : Lines(list.out)) {
    const std::string file = row.substr(row.rfind(' ') + 1);
    bool is_day_file = false;
    for (const std::string& d : days) is_day_file = is_day_file || d.ends_with("/" + file);
    EXPECT_EQ(row.find("(the car's day)") != std::string::npos, is_day_file) << row;
  }
#endif
}

TEST_F(CliOfficeTest, ImportJsonKeepsItsMembersAndHasTheFindingsCheckMakes) {
  const Result r = Import(" --json");
  for (const char* member : {"status", "saved", "listed", "replaced", "kept", "card", "drivers",
                             "days", "operations", "day_files", "set_aside", "findings",
                             "unreadable"}) {
    EXPECT_NE(r.out.find("\n  \"" + std::string(member) + "\": "), std::string::npos) << member;
  }
  EXPECT_NE(r.out.find("\"card\": {\n    \"driver\": {\n      \"code\": 12345678,\n"
                       "      \"name\": \"Taro Yamada\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"days\": [\n    \"2024-04-01\",\n    \"2024-04-02\",\n"
                       "    \"2024-04-03\"\n  ]"),
            std::string::npos)
      << r.out;
  // The same records checked by check give the same findings.
  const Result check = Run("check" + Data() + " --json --no-catalog" + Ini());
  ASSERT_EQ(check.exit_code, 0) << check.err;
  const std::string findings = Member(r.out, "findings");
  ASSERT_NE(findings.find("\"rule\""), std::string::npos) << r.out;
  EXPECT_EQ(findings, Member(check.out, "findings"));
}

// The import's findings, taken from the catalog it has just brought up to
// date where it is built in, are those of a decode of the same records:
// the cards of an office's fleet with every kind of break planted, each
// imported into an empty data folder.
TEST_F(CliOfficeTest, ImportFindingsOfFleetCardsAreThoseADecodeMakes) {
  const std::string fleet = dir_.Path("fleet");
  const Result made = Run("simulate-fleet '" + fleet +
                          "' --drivers 4 --cars 3 --weeks 2 --seed 5 --plant odometer-gap");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  for (const char* master : {"Crew.csv", "Car.csv"}) {
    // Removed first: mingw's copy_file does not replace a file it is told to.
    std::filesystem::remove(dir_.Path(std::string("log/") + master));
    std::filesystem::copy_file(fleet + "/" + master, dir_.Path(std::string("log/") + master));
  }
  bool any_found = false;  // the planted breaks are found on some card
  for (const auto& entry : std::filesystem::directory_iterator(fleet)) {
    if (entry.path().extension() != ".img") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::filesystem::remove_all(dir_.Path("data"));
    std::filesystem::remove(dir_.Path("card.img"));
    std::filesystem::copy_file(entry.path(), dir_.Path("card.img"));
    const Result r = Run("import --json" + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Result check = Run("check" + Data() + " --json --no-catalog" + Ini());
    ASSERT_LE(check.exit_code, 1) << check.err;
    const std::string findings = Member(r.out, "findings");
    any_found = any_found || findings.find("\"rule\"") != std::string::npos;
    EXPECT_EQ(findings, Member(check.out, "findings"));
  }
  EXPECT_TRUE(any_found);
}

TEST_F(CliOfficeTest, ASecondImportSaysWhatItReplaced) {
  Import();
  // The same card again replaces each older copy the first import wrote.
  const Result again = Import();
  const std::vector<std::string> replaced = Block(again.out, "older copies replaced (removed)");
  EXPECT_FALSE(replaced.empty()) << again.out;
  EXPECT_NE(again.out.find("older copies: " + std::to_string(replaced.size()) +
                           " replaced (removed), 0 kept (edited by hand)\n"),
            std::string::npos)
      << again.out;
}

struct FieldCase {
  const char* friendly;
  const char* own;    // the record's own name of the field
  const char* value;
  const char* shown;  // the line basic-info shows after the change
};

TEST_F(CliOfficeTest, BasicInfoTakesEachFriendlyNameForItsField) {
#ifndef MVRA_HAVE_SQLITE
  GTEST_SKIP() << "list answers from the catalog, which this build leaves out";
#endif
  Import();
  const Result list = Run("list --json" + Ini());
  const std::size_t at = list.out.find("\"file\": \"");
  ASSERT_NE(at, std::string::npos) << list.out;
  const std::string path = list.out.substr(at + 9, list.out.find('"', at + 9) - at - 9);
  const std::string record = " '" + path + "'";
  const FieldCase cases[] = {
      {"toll1", "szEtcTollName1", "Bay", "szEtcTollName1=Bay"},       {"toll2", "szEtcTollName2", "B2", "szEtcTollName2=B2"},
      {"toll3", "szEtcTollName3", "B3", "szEtcTollName3=B3"},         {"toll4", "szEtcTollName4", "B4", "szEtcTollName4=B4"},
      {"toll5", "szEtcTollName5", "B5", "szEtcTollName5=B5"},         {"toll6", "szEtcTollName6", "B6", "szEtcTollName6=B6"},
      {"toll7", "szEtcTollName7", "B7", "szEtcTollName7=B7"},         {"toll8", "szEtcTollName8", "B8", "szEtcTollName8=B8"},
      {"driver-name", "szDriverName", "Someone", "szDriverName=Someone"},
      {"driver-post", "szDriverPostName", "Yard", "szDriverPostName=Yard"},
      {"car-name", "szCarName", "Spare", "szCarName=Spare"},
      {"work-days", "lWorkDayNum", "2", "lWorkDayNum=2"},
      {"max-speed-half", "lMaxSpdTime05sec", "1", "lMaxSpdTime05sec=1"},
      // A code changed alone takes its name from the master.
      {"share-code", "lShareCode", "34567890", "szShareName=Jiro Ito"},
      {"car", "lCarCode", "5678", "szCarName=Van B"},
      {"driver", "lDriverCode", "23456789", "szDriverName=Hanako Sato"},
  };
  for (const FieldCase& c : cases) {
    const Result r =
        Run("basic-info" + record + " --set " + c.friendly + "=" + c.value + Ini());
    ASSERT_EQ(r.exit_code, 0) << c.friendly << ": " << r.err;
    EXPECT_NE(r.out.find(std::string("\n") + c.shown + "\n"), std::string::npos)
        << c.friendly << ": " << r.out;
  }
  // A code and its name given together: the name given wins.
  Result r = Run("basic-info" + record + " --set car=4321 --set car-name=Own" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\nszCarName=Own\n"), std::string::npos) << r.out;
  // --fields lists both names of every field.
  r = Run("basic-info --fields");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const FieldCase& c : cases) {
    const std::string own = c.own;
    const std::size_t line = r.out.find(std::string("\n") + c.friendly + " ");
    ASSERT_NE(line, std::string::npos) << c.friendly;
    EXPECT_NE(r.out.substr(line, r.out.find('\n', line + 1) - line).find(" " + own + " "),
              std::string::npos)
        << c.friendly;
  }

  // A value refused names the field as it was typed, and nothing is written.
  struct Bad {
    const char* set;
    const char* said;
  };
  const Bad bad[] = {
      {"toll3=123456789012345678901234", "toll3 holds at most 23 bytes"},
      {"'end=2020-01-01 00:00:00'", "end: the operation would end before it starts"},
      {"start-odometer=-1", "start-odometer is a distance and cannot be negative"},
      {"share-code=123456789", "share-code is 0 to 99999999"},
      {"max-speed-half=2", "max-speed-half is 0 or 1"},
      {"tol1=x", "no field tol1 (basic-info --fields lists them)"},
  };
  const std::string before = Run("basic-info" + record + Ini()).out;
  for (const Bad& b : bad) {
    r = Run("basic-info" + record + " --set " + b.set + Ini());
    EXPECT_EQ(r.exit_code, 2) << b.set;
    EXPECT_NE(r.err.find(b.said), std::string::npos) << b.set << ": " << r.err;
  }
  EXPECT_EQ(Run("basic-info" + record + Ini()).out, before);
}

TEST_F(CliOfficeTest, DriverAndCarTakeACodeANameOrAPartOfOne) {
#ifndef MVRA_HAVE_SQLITE
  GTEST_SKIP() << "list answers from the catalog, which this build leaves out";
#endif
  Import();
  // The rows of `list` with these options, by their driver column.
  auto drivers = [&](const std::string& options) {
    const Result r = Run("list" + options + Ini());
    std::vector<std::string> shown;
    const std::vector<std::string> lines = Lines(r.out);
    for (std::size_t k = 1; k < lines.size(); ++k) shown.push_back(lines[k].substr(12, 8));
    return shown;
  };
  const std::vector<std::string> all = drivers("");
  ASSERT_FALSE(all.empty());
  auto only = [](const std::vector<std::string>& rows, const std::string& code) {
    for (const std::string& r : rows) {
      if (r != code) return false;
    }
    return !rows.empty();
  };
  EXPECT_TRUE(only(drivers(" --driver 23456789"), "23456789"));
  EXPECT_TRUE(only(drivers(" --driver 'Hanako Sato'"), "23456789"));
  EXPECT_TRUE(only(drivers(" --driver SATO"), "23456789"));
  EXPECT_EQ(drivers(" --driver o"), all);  // every driver's name holds an o
  EXPECT_EQ(drivers(" --driver 23456789"), drivers(" --driver hanako"));

  // The master as it is now names the driver, not the name stored.
  test::WriteCliSettings(
      dir_, {.crew = "12345678,Taro Yamada,,,,1\r\n23456789,Hanako Sato,,,,1\r\n"
                     "34567890,Saburo Kato,,,,1\r\n",
             .cars = kCars});
  EXPECT_TRUE(only(drivers(" --driver kato"), "34567890"));
  EXPECT_TRUE(drivers(" --driver 'Jiro'").empty());

  // --car alike, in check too.
  Result r = Run("check" + Data() + " --car 'van b'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find("car 00004321"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("car 00005678"), std::string::npos) << r.out;

  // A part no name holds says so.
  for (const std::string& command : {std::string("list"), "check" + Data()}) {
    r = Run(command + " --driver Nobody" + Ini());
    EXPECT_EQ(r.exit_code, 3) << command;
    EXPECT_NE(r.err.find("--driver \"Nobody\" matches no driver's name"), std::string::npos)
        << command << ": " << r.err;
  }
}

TEST_F(CliOfficeTest, DayFilesAreTheCarsDayNotADriversWork) {
#ifndef MVRA_HAVE_SQLITE
  GTEST_SKIP() << "list answers from the catalog, which this build leaves out";
#endif
  Import();
  // The day files add nothing to a driver's totals.
  const Result plain = Run("list --by driver" + Ini());
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(Run("list --by driver --24h" + Ini()).out, plain.out);
  const Result per_car = Run("list --by car" + Ini());
  EXPECT_EQ(Run("list --by car --24h" + Ini()).out, per_car.out);
  // Listed, they are the car's; a driver asked for takes none.
  const Result days = Run("list --24h" + Ini());
  EXPECT_NE(days.out.find("(the car's day)"), std::string::npos) << days.out;
  for (const char* driver : {"12345678", "23456789", "34567890"}) {
    const Result r = Run(std::string("list --24h --driver ") + driver + Ini());
    EXPECT_EQ(r.out.find("(the car's day)"), std::string::npos) << driver << ": " << r.out;
  }
  const Result json = Run("list --24h --json" + Ini());
  EXPECT_NE(json.out.find("\"last_driver\": {"), std::string::npos) << json.out;
}

TEST_F(CliOfficeTest, InitCardKeepsTheCardsTwentyFourHourSetting) {
  Import();
  Result r = Run("init-card --driver-code 12345678" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "card in slot 1 initialised for driver 12345678, 24-hour data on (as the "
                   "card had it)\n");
  r = Run("init-card --driver-code 12345678 --no-24h" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "card in slot 1 initialised for driver 12345678, 24-hour data off\n");
  EXPECT_EQ(Run("init-card --driver-code 1 --24h --no-24h" + Ini()).exit_code, 2);

  // A card whose directory lists no 24-hour data keeps that too.
  std::string card(16u << 20, '\xFF');
  const test::CardBlock block =
      test::CardBlock("12345678").Slot(0, "DIGI_SPDDAT", 0x82000, 0xA81FFF);
  card.replace(0x80000, block.bytes.size(),
               std::string(reinterpret_cast<const char*>(block.bytes.data()), block.bytes.size()));
  dir_.WriteFile("speed-only.img", card);
  ::setenv("VEXIO_CARD", dir_.Path("speed-only.img").c_str(), 1);
  r = Run("init-card --driver-code 12345678" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "card in slot 1 initialised for driver 12345678, 24-hour data off (as the "
                   "card had it)\n");
}

}  // namespace
}  // namespace mvra
