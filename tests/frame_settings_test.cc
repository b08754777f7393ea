#include "frame/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/path.h"
#include "base/text.h"
#include "exports/state.h"
#include "mvra.h"
#include "support/fake_driver.h"
#include "support/fault_env.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using test::FaultEnv;
using test::ScopedFakeDriver;
using test::TempDir;

class FrameSettingsTest : public ::testing::Test {
 protected:
  // APPDATA is pointed at the test folder so that the default data folders have a known place
  // under it. env_ is declared before driver_, which takes its address, and so also outlives it.
  FrameSettingsTest() : driver_(&env_) { env_.SetEnvironment("APPDATA", dir_.path()); }

  // Writes the settings file and loads it the way MVRA_Open does.
  const Settings& Load(const std::string& contents) {
    dir_.WriteFile("s.ini", contents);
    CopyField(State().frame.gszIniFile, dir_.Path("s.ini"));
    // EXPECT rather than ASSERT: the fatal form returns without a value and does not compile in a
    // function that must return one.
    EXPECT_EQ(fnIniFileRead(State().frame.gszIniFile, State().frame.settings), kOk);
    return State().frame.settings;
  }

  TempDir dir_;
  FaultEnv env_;
  ScopedFakeDriver driver_;
};

TEST_F(FrameSettingsTest, MissingFileGivesTheDefaults) {
  CopyField(State().frame.gszIniFile, dir_.Path("absent.ini"));
  ASSERT_EQ(fnIniFileRead(State().frame.gszIniFile, State().frame.settings), kOk);
  const Settings& s = State().frame.settings;
  const std::string folder = dir_.path() + kPathSeparator + "VelmoraData";
  EXPECT_EQ(FieldText(s.szDataFolder), folder);
  EXPECT_EQ(FieldText(s.szFilePath), folder);
  EXPECT_EQ(FieldText(s.szLanguageFile), NativeSeparators(".\\language_jp.txt"));
  EXPECT_STREQ(s.szCrewMasterFile, "Crew.csv");
  EXPECT_STREQ(s.szCarMasterFile, "Car.csv");
  EXPECT_STREQ(s.szLeftStamp, "\x89\x5E\x8D\x73\x8A\xC7\x97\x9D\x8E\xD2");
  EXPECT_STREQ(s.szRightStamp, "\x89\x5E\x8D\x73\x8E\xD2");
  EXPECT_STREQ(s.szAdminName[0], "");
  EXPECT_STREQ(s.szAdminPass[11], "");
  EXPECT_EQ(s.lStopTime, 10);
  EXPECT_EQ(s.lSavePeriod, 400);
  EXPECT_EQ(s.lDllLogPeriod, 60);
  EXPECT_EQ(s.lCardReadSize, 10240);
}

TEST_F(FrameSettingsTest, IntegersOutOfRangeTakeTheirDefault) {
  struct Case {
    const char* key;
    const char* value;
    std::int32_t Settings::*field;
    std::int32_t expected;
  };
  // A value out of range is replaced by the default, not moved to the nearest limit: StopTime 101
  // gives 10, not 100, and SavePeriod 2001 gives 400, not 2000. The limits themselves are
  // accepted, as StopTime 1 and 100 show.
  const Case cases[] = {
      {"StopTime", "0", &Settings::lStopTime, 10},
      {"StopTime", "101", &Settings::lStopTime, 10},
      {"StopTime", "100", &Settings::lStopTime, 100},
      {"StopTime", "1", &Settings::lStopTime, 1},
      {"SavePeriod", "399", &Settings::lSavePeriod, 400},
      {"SavePeriod", "2001", &Settings::lSavePeriod, 400},
      {"SavePeriod", "2000", &Settings::lSavePeriod, 2000},
      {"DllLogPeriod", "0", &Settings::lDllLogPeriod, 60},
      {"DllLogPeriod", "3650", &Settings::lDllLogPeriod, 3650},
      {"DllLogPeriod", "3651", &Settings::lDllLogPeriod, 60},
      {"CardReadSize", "-1", &Settings::lCardReadSize, 10240},
      {"CardReadSize", "1", &Settings::lCardReadSize, 1},
      {"CardReadSize", "2000000000", &Settings::lCardReadSize, 2000000000},
      // Reads of 0 bytes would never advance.
      {"CardReadSize", "0", &Settings::lCardReadSize, 10240},
  };
  for (const Case& c : cases) {
    const Settings& s = Load(std::string("[Setting]\r\n") + c.key + "=" + c.value + "\r\n");
    EXPECT_EQ(s.*c.field, c.expected) << c.key << "=" << c.value;
  }
}

TEST_F(FrameSettingsTest, TextsAreReadIntoTheirFieldsAndCut) {
  // 40 letters go into a name that holds 32, and 14 into a LeftStamp that holds 10: the end is cut
  // and the load still succeeds. Keys count from 1 and the array from 0, so AdminName12 is
  // szAdminName[11].
  const std::string long_name(40, 'n');
  const Settings& s = Load(
      "[General]\r\nAdminName1=first\r\nAdminPass1=secret1\r\nAdminName12=" + long_name +
      "\r\nAdminPass12=secret12\r\nLeftStamp=ABCDEFGHIJKLMN\r\n"
      "[PathName]\r\nDataFolder=D:\\Data\r\nLanguageFile=%APPDATA%\\lang.txt\r\n"
      "[FileName]\r\nCrewMasterFile=crew2.csv\r\nCarMasterFile=car2.csv\r\n");
  EXPECT_STREQ(s.szAdminName[0], "first");
  EXPECT_STREQ(s.szAdminPass[0], "secret1");
  EXPECT_EQ(FieldText(s.szAdminName[11]), std::string(32, 'n'));
  EXPECT_STREQ(s.szAdminPass[11], "secret12");
  EXPECT_STREQ(s.szLeftStamp, "ABCDEFGHIJ");
  EXPECT_EQ(FieldText(s.szDataFolder), NativeSeparators("D:\\Data"));
  // FilePath is absent from the file, so it takes its own default and does not follow DataFolder.
  EXPECT_EQ(FieldText(s.szFilePath), dir_.path() + kPathSeparator + "VelmoraData");
  // Never expanded.
  EXPECT_EQ(FieldText(s.szLanguageFile), NativeSeparators("%APPDATA%\\lang.txt"));
  EXPECT_STREQ(s.szCrewMasterFile, "crew2.csv");
  EXPECT_STREQ(s.szCarMasterFile, "car2.csv");
}

// Path settings are held with the platform's separator: on POSIX a '\'
// becomes '/', except where it is the second byte of a double-byte
// character; other settings keep their bytes.
TEST_F(FrameSettingsTest, PathSettingsTakeThePlatformSeparator) {
  env_.SetEnvironment("MVRA_SJIS_ROOT", "E:\\\x83\x5C");  // "E:\so"
  const Settings& s = Load(
      "[General]\r\nAdminName1=a\\b\x83\x5C\r\n"
      // "C:\unkou-soft\data", soft written with so (83 5C)
      "[PathName]\r\nDataFolder=C:\\\x89\x5E\x8D\x73\x83\x5C\x83\x74\x83\x67\\data\r\n"
      "FilePath=%MVRA_SJIS_ROOT%\\\x95\x5C\\\xB1\xB2\\log\r\n"
      "LanguageFile=.\\\x94\x5C\\lang.txt\r\n"
      "[FileName]\r\nCrewMasterFile=sub\\\x83\x5C.csv\r\nCarMasterFile=\xB6\\car.csv\r\n");
  struct Case {
    const char* name;
    std::string_view held;
    const char* posix;
    const char* windows;
  };
  const Case cases[] = {
      {"DataFolder", FieldText(s.szDataFolder),
       "C:/\x89\x5E\x8D\x73\x83\x5C\x83\x74\x83\x67/data",
       "C:\\\x89\x5E\x8D\x73\x83\x5C\x83\x74\x83\x67\\data"},
      {"FilePath", FieldText(s.szFilePath), "E:/\x83\x5C/\x95\x5C/\xB1\xB2/log",
       "E:\\\x83\x5C\\\x95\x5C\\\xB1\xB2\\log"},
      {"LanguageFile", FieldText(s.szLanguageFile), "./\x94\x5C/lang.txt",
       ".\\\x94\x5C\\lang.txt"},
      {"CrewMasterFile", FieldText(s.szCrewMasterFile), "sub/\x83\x5C.csv",
       "sub\\\x83\x5C.csv"},
      // A half-width katakana is one byte: the '\' after it separates.
      {"CarMasterFile", FieldText(s.szCarMasterFile), "\xB6/car.csv", "\xB6\\car.csv"},
      {"AdminName1", FieldText(s.szAdminName[0]), "a\\b\x83\x5C", "a\\b\x83\x5C"},
  };
  for (const Case& c : cases) {
    // The separator picks the expected text, so both kinds of platform run the same rows. Where it
    // is '\', the bytes come back as written, apart from the expanded variable.
    EXPECT_EQ(c.held, kPathSeparator == '/' ? c.posix : c.windows) << c.name;
  }
}

TEST_F(FrameSettingsTest, EnvironmentExpansion) {
  env_.SetEnvironment("SHORT", "C:\\Users\\u");
  env_.SetEnvironment("EMPTY", "");
  env_.SetEnvironment("LONG259", std::string(259, 'x'));
  env_.SetEnvironment("LONG260", std::string(260, 'y'));
  env_.UnsetEnvironment("UNDEFINED_MVRA_VARIABLE");
  struct Case {
    std::string field;
    std::string expected;
    int rc;
  };
  // A return of 0 means the field was rewritten, 1 that it was left as it stood. Only a variable
  // at the very start counts and only one is expanded, so the second %SHORT% stays in the third
  // row. An empty value is treated like an undefined one. The limit is on the value alone: 259
  // bytes are taken and the tail is then cut, while 260 are refused.
  const Case cases[] = {
      {"%SHORT%\\VelmoraData", "C:\\Users\\u\\VelmoraData", 0},
      {"%short%", "C:\\Users\\u", 0},
      {"%SHORT%\\a\\%SHORT%", "C:\\Users\\u\\a\\%SHORT%", 0},
      {"D:\\%SHORT%\\x", "D:\\%SHORT%\\x", 1},
      {"%UNDEFINED_MVRA_VARIABLE%\\x", "%UNDEFINED_MVRA_VARIABLE%\\x", 1},
      {"%EMPTY%\\x", "%EMPTY%\\x", 1},
      {"%SHORT", "%SHORT", 1},
      {"%%\\x", "%%\\x", 1},
      {"", "", 1},
      {"%LONG259%", std::string(259, 'x'), 0},
      {"%LONG259%\\abc", std::string(259, 'x') + "\\", 0},  // cut to 260 bytes
      {"%LONG260%\\abc", "%LONG260%\\abc", 1},               // refused: left as read
  };
  for (const Case& c : cases) {
    char field[kPathField] = {};
    CopyField(field, c.field);
    EXPECT_EQ(ExpandEnvironment(field, kPathField), c.rc) << c.field;
    EXPECT_EQ(FieldText(field), c.expected) << c.field;
  }
}

// The loaders fill the settings they are handed and touch nothing else:
// two files load side by side, and the library's own settings stay as
// they were.
TEST_F(FrameSettingsTest, LoadersFillTheSettingsTheyAreHanded) {
  dir_.WriteFile("a.ini", "[Setting]\r\nStopTime=7\r\n[PathName]\r\nDataFolder=A\r\n");
  dir_.WriteFile("b.ini", "[Setting]\r\nStopTime=9\r\n[PathName]\r\nDataFolder=B\r\n");
  dir_.WriteFile("lang.txt", "[Velmora_Dll]\r\nNoMatchDriver=nobody\r\nNoMatchCar=none\r\n");
  // Fills the shared settings with a non-zero pattern, so that a stray write, even of zeros or a
  // default, shows in the byte comparison at the end.
  std::memset(&State().frame.settings, 0x5A, sizeof(Settings));
  const Settings before = State().frame.settings;

  Settings a{};
  Settings b{};
  ASSERT_EQ(fnIniFileRead(dir_.Path("a.ini").c_str(), a), kOk);
  ASSERT_EQ(fnIniFileRead(dir_.Path("b.ini").c_str(), b), kOk);
  ASSERT_EQ(fnLanguageRead(dir_.Path("lang.txt").c_str(), b), kOk);
  EXPECT_EQ(a.lStopTime, 7);
  EXPECT_EQ(FieldText(a.szDataFolder), "A");
  EXPECT_EQ(FieldText(a.szNoMatchDriver), "");
  EXPECT_EQ(b.lStopTime, 9);
  EXPECT_EQ(FieldText(b.szDataFolder), "B");
  EXPECT_EQ(FieldText(b.szNoMatchDriver), "nobody");
  EXPECT_EQ(FieldText(b.szNoMatchCar), "none");
  EXPECT_EQ(std::memcmp(&State().frame.settings, &before, sizeof(Settings)), 0);
}

TEST_F(FrameSettingsTest, OpenReadsSettingsAndLanguageAndReopenReadsThemAgain) {
  dir_.WriteFile("lang.txt",
                 "[Velmora_Dll]\r\nNoMatchDriver=" + std::string(20, 'd') +
                     "\r\nNoMatchCar=unknown car\r\n");
  // Ends right after "StopTime=" so that each open below can append its own value. The language
  // file's path is in here too, so MVRA_Open can find the texts only after it has read the
  // settings.
  const std::string settings = "[PathName]\r\nFilePath=" + dir_.path() + "\r\nLanguageFile=" +
                               dir_.Path("lang.txt") + "\r\n[Setting]\r\nStopTime=";
  dir_.WriteFile("s.ini", settings + "20\r\n");
  std::int32_t rw = 0;
  const std::string ini = dir_.Path("s.ini");
  ASSERT_EQ(MVRA_Open(nullptr, &rw, ini.c_str(), "Lib"), kOk);
  EXPECT_EQ(State().frame.settings.lStopTime, 20);
  EXPECT_EQ(FieldText(State().frame.settings.szNoMatchDriver), std::string(16, 'd'));
  EXPECT_STREQ(State().frame.settings.szNoMatchCar, "unknown car");

  dir_.WriteFile("s.ini", settings + "30\r\n");
  // Opened again with no close in between: the file must be read anew, not remembered from the
  // first open.
  ASSERT_EQ(MVRA_Open(nullptr, &rw, ini.c_str(), "Lib"), kOk);
  EXPECT_EQ(State().frame.settings.lStopTime, 30);

  // A missing language file gives empty texts.
  dir_.WriteFile("s.ini", "[PathName]\r\nLanguageFile=" + dir_.Path("none.txt") + "\r\n");
  // The texts of the earlier open must not survive: "unknown car" gives way to an empty text.
  ASSERT_EQ(MVRA_Open(nullptr, &rw, ini.c_str(), "Lib"), kOk);
  EXPECT_STREQ(State().frame.settings.szNoMatchDriver, "");
  EXPECT_STREQ(State().frame.settings.szNoMatchCar, "");
}

}  // namespace
}  // namespace mvra
