// Settings loaded from the settings file named at open, and the two
// language texts. Loaded by fnIniFileRead at open and at every import.
#ifndef MVRA_FRAME_SETTINGS_H_
#define MVRA_FRAME_SETTINGS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"

namespace mvra {

inline constexpr int kPathField = 261;   // path settings, with terminator
inline constexpr int kNameField = 33;    // admin names and passwords
inline constexpr int kStampField = 11;   // stamp texts
inline constexpr std::int32_t kDefaultCardReadSize = 10240;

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

// Loads the 31 text and 4 integer settings from the settings file
// `ini_file` into `settings`; anything missing takes its default, an
// integer out of its range takes its default, and a CardReadSize of 0 (a
// read that never advances) takes the default 10240. Always returns 0.
Status fnIniFileRead(const char* ini_file, Settings& settings);

// Loads NoMatchDriver and NoMatchCar from the language file into
// `settings`.
Status fnLanguageRead(const char* language_file, Settings& settings);

// The one expansion of a leading %NAME% reference in a path setting: the
// name runs to the next '%'. Returns the reference's length, both '%'
// included, and stores the variable's value in *value; 0 when `text` has no
// leading reference with its closing '%', the name is empty, or the
// variable is undefined or empty. Each caller applies its own length limit
// to the result.
std::size_t LeadingVariable(std::string_view text, std::string* value);

// Expands a leading %NAME% reference in a path field in place (width
// bytes). Returns 0 when something was expanded, 1 otherwise: no leading
// reference, the variable undefined or empty, or its value 260 bytes or
// longer (refused, the field is left as read).
int ExpandEnvironment(char* field, int width);

}  // namespace mvra

#endif  // MVRA_FRAME_SETTINGS_H_
