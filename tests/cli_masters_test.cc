// The master files and the language file as `mvra import` meets them, run
// as a separate process on a simulated card: masters the library would
// read wrongly are named with their line before the import, a settings
// file without [FileName] finds the names in Crew.csv and Car.csv, and a
// language file that cannot be read is said once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "support/saved_variables.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using Result = test::CliResult;
using test::Count;

// "太郎" and "営業" in code page 932 and in UTF-8.
constexpr char kTaroCp932[] = "\x91\xBE\x98\x59";
constexpr char kTaroUtf8[] = "\xE5\xA4\xAA\xE9\x83\x8E";
constexpr char kSalesUtf8[] = "\xE5\x96\xB6\xE6\xA5\xAD";

class CliMastersTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "VEXIO_CARD",
                             "VEXIO_CARD2", "VEXIO_FAULT", "VEXIO_TRACE"}) {
      saved_env_.Save(name);
      ::unsetenv(name);
    }
    ::setenv("HOME", dir_.Path("home").c_str(), 1);
    ::setenv("VEXIO_CARD", dir_.Path("card.img").c_str(), 1);
    test::WriteCliSettings(dir_, {.crew = "12345678,Taro,x,Sales,y,1\r\n",
                                  .cars = "4321,Truck A\r\n"});
  }
  void TearDown() override { saved_env_.Restore(); }

  Result Run(const std::string& args) { return test::RunCli(dir_, args); }
  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }

  // A fresh card of two days of the simulated fleet, imported.
  Result Import() {
    const Result card =
        Run("simulate-card '" + dir_.Path("card.img") + "' --days 2 --seed 7 --force");
    EXPECT_EQ(card.exit_code, 0) << card.err;
    return Run("import" + Ini());
  }

  // The record file of driver 12345678, car 4321.
  std::string TarosRecord() {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.Path("data"), ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("12345678_00004321_", 0) == 0 && e.path().extension() == ".bin") {
        found.push_back(e.path().string());
      }
    }
    std::sort(found.begin(), found.end());
    return found.empty() ? "" : found.front();
  }

  test::TempDir dir_;
  test::SavedVariables saved_env_;
};

struct MasterCase {
  const char* name;
  std::string crew;                // the crew master's bytes
  std::vector<std::string> warns;  // what err says after "the crew master PATH, "
};

TEST_F(CliMastersTest, ImportWarnsOfAMasterItWouldReadWrongly) {
  const std::string crew_line = std::string("12345678,") + kTaroUtf8 + ",x," + kSalesUtf8 + ",y,1";
  const MasterCase cases[] = {
      {"utf8_with_byte_order_mark",
       "\xEF\xBB\xBF" + crew_line + "\r\n",
       {"line 1, begins with a UTF-8 byte-order mark", "line 1, is UTF-8 text"}},
      {"utf8_without_byte_order_mark",
       "1,A\r\n" + crew_line + "\r\n2,B\r\n" + crew_line + "\r\n",
       {"line 2 (and 1 more line), is UTF-8 text"}},
      {"no_line_end_after_the_last_line",
       "1,A\r\n12345678,Taro,x,Sales,y,1",
       {"line 2, has no line end, so the library never reads it"}},
      {"no_code_page_932_text", "12345678,Taro\x80\xFF,x,Sales\r\n",
       {"line 1, is not code page 932 (Shift_JIS) text"}},
      {"sound_code_page_932", std::string("12345678,") + kTaroCp932 + ",x,Sales,y,1\r\n", {}},
  };
  const std::string crew_path = dir_.Path("log/Crew.csv");
  for (const MasterCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.WriteFile("log/Crew.csv", c.crew);
    const Result r = Import();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const std::string& warn : c.warns) {
      EXPECT_EQ(Count(r.err, "mvra import: warning: the crew master " + crew_path + ", " + warn),
                1u)
          << r.err;
    }
    EXPECT_EQ(Count(r.err, "warning:"), c.warns.size()) << r.err;
    EXPECT_EQ(r.err.find("car master"), std::string::npos) << r.err;
  }
}

// Without [FileName] the settings name Crew.csv and Car.csv, and mvra
// settings shows them: the import finds the names there.
TEST_F(CliMastersTest, SettingsWithoutFileNameSectionFindTheNames) {
  dir_.WriteFile("lib.ini", "[PathName]\nFilePath=" + dir_.Path("log") + "\nDataFolder=" +
                                dir_.Path("data") + "\nLanguageFile=\n");
  Result r = Run("settings '" + dir_.Path("lib.ini") + "'");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("CrewMasterFile=Crew.csv\n"), std::string::npos) << r.out;
  r = Import();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string record = TarosRecord();
  ASSERT_FALSE(record.empty());
  r = Run("report '" + record + "'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("12345678 Taro"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("00004321 Truck A"), std::string::npos) << r.out;
}

// A language file named relative to the current folder that is not there:
// said once by the import however many records it writes, and by
// mvra settings; a readable one, or none named, is not mentioned.
TEST_F(CliMastersTest, AnUnreadableLanguageFileIsSaidOnce) {
  const std::string settings = "[PathName]\nFilePath=" + dir_.Path("log") +
                               "\nDataFolder=" + dir_.Path("data") + "\nLanguageFile=";
  dir_.WriteFile("lib.ini", settings + "./no-such-folder/language_jp.txt\n");
  const std::string here = std::filesystem::current_path().string();
  const std::string said = "the language file ./no-such-folder/language_jp.txt cannot be read";
  Result r = Import();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Count(r.err, said), 1u) << r.err;
  EXPECT_NE(r.err.find("looked for from the current folder " + here), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("NoMatchDriver and NoMatchCar are empty"), std::string::npos) << r.err;
  EXPECT_GT(Count(r.out, ".bin\n"), 1u) << r.out;
  r = Run("settings '" + dir_.Path("lib.ini") + "'");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Count(r.err, "mvra settings: warning: " + said), 1u) << r.err;

  dir_.WriteFile("lang.txt", "[Velmora_Dll]\nNoMatchDriver=Nobody\nNoMatchCar=No car\n");
  dir_.WriteFile("lib.ini", settings + dir_.Path("lang.txt") + "\n");
  r = Import();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("language file"), std::string::npos) << r.err;
  dir_.WriteFile("lib.ini", settings + "\n");
  r = Run("settings '" + dir_.Path("lib.ini") + "'");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace mvra
