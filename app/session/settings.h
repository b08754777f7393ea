// The settings a settings file gives, read as an application reads them:
// the file's text through the library's own reading of it (the stateless
// base), so that what the application shows and names is what the
// library loads from the same file.
#ifndef MVRA_APP_SESSION_SETTINGS_H_
#define MVRA_APP_SESSION_SETTINGS_H_

#include <string>

#include "base/settings_file.h"

namespace mvra::app {

// Reads the settings file `ini` and the language file it names into
// *settings. A file that cannot be read gives the defaults, as the library
// takes it. Where this reading can differ from the library's:
//  - on Windows the library asks the system's profile functions, which
//    look for a file named without a folder in the Windows folder and
//    follow the registry's profile mappings; this reads the file named,
//    as given, from the current folder;
//  - elsewhere the library finds an environment variable of a %NAME%
//    reference by any spelling of its name; this finds it by the spelling
//    of the reference or in capitals (so %appdata% and %home% are found).
void ReadSettingsFile(const std::string& ini, Settings* settings);

// What the printed report takes from the settings file, code page 932 as
// held: the office's name, [Report] Office= (the application's setting;
// the library reads no such section), empty when not given; and the
// labels of the two approval stamps as the library loads them, LeftStamp
// and RightStamp of [General] with the library's defaults.
struct ReportSettings {
  std::string office;
  std::string left_stamp;
  std::string right_stamp;
};
inline constexpr int kOfficeField = 129;  // bytes with the terminator
ReportSettings ReadReportSettings(const std::string& ini);

// The catalog server, [Catalog] of the settings file (the application's
// section; the library reads none): Server=, a libpq connection string or
// URI, and Office=, this office's name, both in UTF-8 (the server's
// text). Both empty when not given: no server.
struct CatalogServerSettings {
  std::string server;
  std::string office;
};
inline constexpr int kCatalogServerField = 1024;  // bytes with the terminator
CatalogServerSettings ReadCatalogServerSettings(const std::string& ini);

// The sections of a settings file. A file that has none of them is not
// one (a master, a CSV, a binary or an empty file), though the library
// would take it for all defaults.
inline constexpr const char* kSettingsSections[] = {"General", "PathName", "FileName",
                                                   "Setting"};

// Whether the file `ini`, read as ReadSettingsFile reads it (a UTF-8
// byte-order mark skipped, UTF-16 with its byte-order mark taken as
// text), has at least one of kSettingsSections. False too for a file that
// cannot be read or is larger than a settings file can be.
bool IsSettingsFile(const std::string& ini);

// The language file the settings name, where the library looks for it
// when it opens: a full path as it stands, a relative one from the current
// folder; on Windows a bare file name, without any folder, from the Windows
// folder, as the system's profile functions take it. Empty when the
// setting is.
std::string LanguageFilePath(const Settings& settings);

// Empty when the language file the settings name can be read, or when
// LanguageFile is empty (the settings name none). Otherwise
// what the user is to know, in one sentence: which file was looked for
// where, why it cannot be read, that NoMatchDriver and NoMatchCar are
// therefore empty, and what to do.
std::string LanguageFileProblem(const Settings& settings);

// The environment variable `name` as a settings file's %NAME% reference
// finds it (see ReadSettingsFile); elsewhere than on Windows, APPDATA is
// the user's data folder ($XDG_DATA_HOME, or ~/.local/share) unless set.
bool SettingsVariable(const std::string& name, std::string* value);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_SETTINGS_H_
