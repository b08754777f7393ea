// The application reads a settings file itself (it holds no library
// state): what it reads must be what the library loads from the same file,
// field for field, or its messages would name other folders than the
// library writes to.
#include "app/session/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/text.h"
#include "frame/settings.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using test::TempDir;

// The environment variables the cases set, restored afterwards.
constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "MVRA_SETTINGS_TEST", "APPDATA"};

// Each case builds a settings file in a temporary folder, loads it once through the library's own
// functions and once through the application's reader, and compares the two structures byte by
// byte. The fixture saves the environment variables before a case and puts them back afterwards,
// because the folder defaults and the %NAME% references depend on them.
class CliSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // The optional keeps a variable that was unset apart from one set to an empty text, so that
      // TearDown can unset the former. The value is copied because a later setenv may invalidate
      // the pointer getenv returned.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) Restore(name, value);
  }
  // Serves both directions: TearDown puts the saved values back with it, and the table-driven case
  // sets its environment with it. A missing value unsets the variable.
  static void Restore(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  // The settings as MVRA_Open loads them from `ini` (held in a path buffer).
  static Settings LibraryLoad(const std::string& ini) {
    char held[kMaxPathLength];
    CopyField(held, ini);
    Settings s;
    // Bytes that neither load writes, padding included, stay zero, so the callers' memcmp over the
    // whole structure has a defined reference.
    std::memset(&s, 0, sizeof s);
    EXPECT_EQ(fnIniFileRead(held, s), kOk);
    // Must follow the ini read, which puts the language file's path into the field passed here.
    EXPECT_EQ(fnLanguageRead(s.szLanguageFile, s), kOk);
    return s;
  }

  TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Puts the byte-order mark first and widens each byte to a 16-bit unit with a zero high byte,
// which is right for ASCII alone: "A" gives FE FF 00 41 big-endian and FF FE 41 00 little-endian.
std::string Utf16(std::string_view ascii_or_bytes, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii_or_bytes) {
    if (big_endian) out.push_back('\0');
    out.push_back(c);
    if (!big_endian) out.push_back('\0');
  }
  return out;
}

TEST_F(CliSettingsTest, ApplicationReadsWhatTheLibraryLoads) {
  const std::string lang = dir_.Path("lang.txt");
  dir_.WriteFile("lang.txt", "[Velmora_Dll]\r\nNoMatchDriver=\x95\x73\x96\xBE\x82\xCC\x8F\xE6\x96\xB1\x88\xF5\x82\xC5\x82\xB7\r\n"
                             "NoMatchCar=\"no car\"\r\n");
  const std::string long_value(300, 'v');
  struct Case {
    const char* name;
    std::optional<std::string> contents;  // none: the file is not there
    std::vector<std::pair<const char*, std::optional<std::string>>> environment;
  };
  const std::vector<Case> cases = {
      {"no file: every default, the folders below the user's data folder",
       std::nullopt,
       {{"HOME", dir_.Path("home")}, {"XDG_DATA_HOME", std::nullopt}, {"APPDATA", std::nullopt}}},
      {"no file, XDG_DATA_HOME set",
       std::nullopt,
       {{"HOME", dir_.Path("home")}, {"XDG_DATA_HOME", dir_.Path("xdg")}, {"APPDATA", std::nullopt}}},
      {"a whole file with CR LF, comments, quotes, a byte-order mark and the language file",
       "\xEF\xBB\xBF; settings\r\n[General]\r\nAdminName1 = Chief \r\nAdminPass1=secret\r\n"
       "LeftStamp='ABCDEFGHIJKLMN'\r\n[PathName]\r\nDataFolder=C:\\Velmora\\Data\r\n"
       "FilePath=\"" + dir_.Path("log") + "\"\r\nLanguageFile=" + lang +
           "\r\n[FileName]\r\nCrewMasterFile=Masters\\Crew.csv\r\n[Setting]\r\nStopTime=0x1A\r\n"
           "SavePeriod=2000\r\nDllLogPeriod=-5\r\nCardReadSize=0\r\n",
       {}},
      {"integers out of range, later sections and keys of the same name, keys without '='",
       "[Setting]\nStopTime=101\nSavePeriod\nSavePeriod=500\nDllLogPeriod=3650\n"
       "CardReadSize=99999999999\n[setting]\nStopTime=5\n[PathName]\nDataFolder\n",
       {}},
      {"texts cut at their fields, never inside a double-byte character",
       "[General]\nLeftStamp=ABCDEFGHI\x88\x9F\nRightStamp=\x88\x9F\x88\x9F\x88\x9F\x88\x9F\x88\x9FZ\n"
       "AdminName12=" + std::string(40, 'n') + "\n[FileName]\nCarMasterFile=" + long_value + "\n",
       {}},
      {"a leading variable expanded in both folders, in either spelling",
       "[PathName]\nDataFolder=%MVRA_SETTINGS_TEST%\\data\nFilePath=%mvra_settings_test%/log\n"
       "LanguageFile=%MVRA_SETTINGS_TEST%\\lang.txt\n",
       {{"MVRA_SETTINGS_TEST", dir_.path()}}},
      {"a variable undefined, empty, or too long to expand stays as written",
       "[PathName]\nDataFolder=%MVRA_SETTINGS_UNSET%\\data\nFilePath=%MVRA_SETTINGS_TEST%\\log\n",
       {{"MVRA_SETTINGS_TEST", long_value}}},
      {"a reference without its closing '%', and %% ",
       "[PathName]\nDataFolder=%MVRA_SETTINGS_TEST\\data\nFilePath=%%\\log\n",
       {{"MVRA_SETTINGS_TEST", "x"}}},
      {"UTF-16 little-endian with its mark", Utf16("[General]\r\nAdminName3=u16\r\n[Setting]\r\nStopTime=42\r\n", false), {}},
      {"UTF-16 big-endian with its mark", Utf16("[General]\r\nAdminName3=u16be\r\n", true), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, value] : c.environment) Restore(name, value);
    const std::string ini = dir_.Path("case.ini");
    std::remove(ini.c_str());
    if (c.contents) dir_.WriteFile("case.ini", *c.contents);
    const Settings library = LibraryLoad(ini);
    Settings application;
    std::memset(&application, 0x5A, sizeof application);
    app::ReadSettingsFile(ini, &application);
    EXPECT_EQ(std::memcmp(&library, &application, sizeof library), 0)
        << "DataFolder " << FieldText(library.szDataFolder) << " | "
        << FieldText(application.szDataFolder) << "\nFilePath " << FieldText(library.szFilePath)
        << " | " << FieldText(application.szFilePath) << "\nStopTime " << library.lStopTime
        << " | " << application.lStopTime << "\nNoMatchDriver " << FieldText(library.szNoMatchDriver)
        << " | " << FieldText(application.szNoMatchDriver);
  }
}

TEST_F(CliSettingsTest, ANameInTheCodePageIsTheFileTheLibraryReads) {
  // "設定.ini": names are code page 932, as the library takes them.
  const std::string name = "\x90\xDD\x92\xE8.ini";
  dir_.WriteFile(name, "[Setting]\r\nStopTime=33\r\n[FileName]\r\nCarMasterFile=Cars.csv\r\n");
  const Settings library = LibraryLoad(dir_.Path(name));
  Settings application;
  app::ReadSettingsFile(dir_.Path(name), &application);
  EXPECT_EQ(application.lStopTime, 33);
  EXPECT_STREQ(application.szCarMasterFile, "Cars.csv");
  EXPECT_EQ(std::memcmp(&library, &application, sizeof library), 0);
}

TEST_F(CliSettingsTest, ADirectoryOrAFolderNameIsNoSettingsFile) {
  dir_.MakeFolder("folder.ini");
  for (const std::string& ini : {dir_.Path("folder.ini"), std::string()}) {
    SCOPED_TRACE(ini);
    const Settings library = LibraryLoad(ini);
    Settings application;
    app::ReadSettingsFile(ini, &application);
    EXPECT_EQ(std::memcmp(&library, &application, sizeof library), 0);
    EXPECT_EQ(application.lCardReadSize, kDefaultCardReadSize);
    EXPECT_STREQ(application.szCrewMasterFile, "Crew.csv");
  }
}

}  // namespace
}  // namespace mvra
