// Settings loaded from the settings file named at open, and the two
// language texts. Loaded by fnIniFileRead at open and at every import.
// The record and its reading are base/settings_file.h; these read through
// the platform's profile functions and environment.
#ifndef MVRA_FRAME_SETTINGS_H_
#define MVRA_FRAME_SETTINGS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/settings_file.h"
#include "base/status.h"

namespace mvra {

// Loads the 31 text and 4 integer settings from the settings file
// `ini_file` into `settings`; anything missing takes its default, an
// integer out of its range takes its default, and a CardReadSize of 0 (a
// read that never advances) takes the default 10240. Always returns 0.
Status fnIniFileRead(const char* ini_file, Settings& settings);

// Reads FilePath, CrewMasterFile and CarMasterFile afresh from the
// settings file `ini_file` into `settings` as fnIniFileRead does, defaults
// included; the other fields are left as they are. Always returns 0.
Status fnMasterSettingsRead(const char* ini_file, Settings& settings);

// Loads NoMatchDriver and NoMatchCar from the language file into
// `settings`.
Status fnLanguageRead(const char* language_file, Settings& settings);

// LeadingVariable and ExpandEnvironment (base/settings_file.h) with the
// platform's environment.
std::size_t LeadingVariable(std::string_view text, std::string* value);

int ExpandEnvironment(char* field, int width);

}  // namespace mvra

#endif  // MVRA_FRAME_SETTINGS_H_
