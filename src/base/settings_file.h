// The settings file: the record the library holds it in, and the one
// reading of it. Pure: the file's values come through a SettingsSource
// (the OS's private-profile functions, or the profile reader over the
// file's text), environment variables through an EnvironmentLookup, so the
// library and an application read the same file the same way.
#ifndef MVRA_BASE_SETTINGS_FILE_H_
#define MVRA_BASE_SETTINGS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace mvra {

inline constexpr int kPathField = 261;   // path settings, with terminator
inline constexpr int kNameField = 33;    // admin names and passwords
inline constexpr int kStampField = 11;   // stamp texts
inline constexpr std::int32_t kDefaultCardReadSize = 10240;

// Settings files are small; a larger file is not one.
inline constexpr std::size_t kMaxSettingsFileSize = 16u << 20;

struct Settings {
  // General: AdminName1, AdminPass1, ... AdminName12, AdminPass12. Loaded
  // and kept; nothing in the library reads them, and they are never logged
  // or printed.
  char szAdminName[12][kNameField];
  char szAdminPass[12][kNameField];
  char szLeftStamp[kStampField];
  char szRightStamp[kStampField];
  // PathName
  char szDataFolder[kPathField];
  char szFilePath[kPathField];     // log folder
  char szLanguageFile[kPathField];
  // FileName
  char szCrewMasterFile[kPathField];
  char szCarMasterFile[kPathField];
  // Setting
  std::int32_t lStopTime;      // minutes, 1..100, default 10
  std::int32_t lSavePeriod;    // 400..2000, default 400
  std::int32_t lDllLogPeriod;  // days, 1..3650, default 60
  std::int32_t lCardReadSize;  // bytes per driver read, >= 0, default 10240
  // Language file, section Velmora_Dll
  char szNoMatchDriver[17];
  char szNoMatchCar[33];
};

// One settings file's values, answered as the Windows private-profile
// functions answer them.
class SettingsSource {
 public:
  virtual ~SettingsSource() = default;
  // The value of `key` in `section`, or `fallback` when there is none,
  // copied into `out` cut to out.size() - 1 bytes and NUL-terminated.
  virtual void Text(const char* section, const char* key, const char* fallback,
                    std::span<char> out) = 0;
  // The value of `key` in `section` as an integer, or `fallback`.
  virtual std::int32_t Integer(const char* section, const char* key, std::int32_t fallback) = 0;
};

// The value of the environment variable `name` in *value; false when it
// is not defined.
using EnvironmentLookup = std::function<bool(const std::string& name, std::string* value)>;

// Reads the 31 text and 4 integer settings of `file` into *settings: what
// is missing takes its default, an integer out of its range takes its
// default, and a CardReadSize of 0 (a read that never advances) takes the
// default 10240. The two folders have a leading %NAME% expanded from
// `environment`; the folders and file names are held with this platform's
// separator. The language texts are left as they are.
void ReadSettings(SettingsSource& file, const EnvironmentLookup& environment, Settings* settings);

// Reads only the settings that locate the master files, FilePath,
// CrewMasterFile and CarMasterFile, into *settings, each as ReadSettings
// reads it (its default included); the other fields are left as they are.
void ReadMasterSettings(SettingsSource& file, const EnvironmentLookup& environment,
                        Settings* settings);

// Reads NoMatchDriver and NoMatchCar of the language file into *settings.
void ReadLanguageTexts(SettingsSource& language_file, Settings* settings);

// The one expansion of a leading %NAME% reference in a path setting: the
// name runs to the next '%'. Returns the reference's length, both '%'
// included, and stores the variable's value in *value; 0 when `text` has no
// leading reference with its closing '%', the name is empty, or the
// variable is undefined or empty. Each caller applies its own length limit
// to the result.
std::size_t LeadingVariable(std::string_view text, const EnvironmentLookup& environment,
                            std::string* value);

// Expands a leading %NAME% reference in a path field in place (width
// bytes). Returns 0 when something was expanded, 1 otherwise: no leading
// reference, the variable undefined or empty, or its value 260 bytes or
// longer (refused, the field is left as read).
int ExpandEnvironment(char* field, int width, const EnvironmentLookup& environment);

// What stands for Windows' roaming application data folder (%APPDATA%)
// on POSIX: the user's data folder, $XDG_DATA_HOME, or else
// $HOME/.local/share, looked up through `environment`. False when neither
// is set.
bool UserDataFolder(const EnvironmentLookup& environment, std::string* value);

// The text of a settings file from its bytes, as the Windows functions
// read it: a file in UTF-16 with its byte-order mark (what Notepad saves
// as "Unicode") is given in code page 932, any other file as it is.
std::string SettingsFileText(std::string_view bytes);

}  // namespace mvra

#endif  // MVRA_BASE_SETTINGS_FILE_H_
