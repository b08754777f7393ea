#include "base/settings_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "base/cp932_unicode.h"
#include "base/path.h"
#include "base/sjis.h"
#include "base/text.h"

namespace mvra {
namespace {

// A text setting: where it lives in the settings file, its default, and
// the field of Settings it is loaded into (byte offset and width).
struct TextSettingRow {
  const char* section;
  const char* key;
  const char* fallback;
  std::size_t offset;
  // Counts the terminator, so the longest text held is width - 1 bytes.
  int width;
  bool expand;  // a leading %NAME% is replaced from the environment
};

// An integer setting; a value outside [lower, upper] gives the default.
struct IntSettingRow {
  const char* section;
  const char* key;
  std::int32_t fallback;
  std::size_t offset;
  std::int32_t lower;
  // When false, upper is ignored and only lower limits the value.
  bool has_upper;
  std::int32_t upper;
};

// Offset of the i-th name, counted from 0: AdminName(2) lies 66 bytes past the start of the array
// and serves the key AdminName3.
constexpr std::size_t AdminName(int i) {
  return offsetof(Settings, szAdminName) + static_cast<std::size_t>(i) * kNameField;
}
constexpr std::size_t AdminPass(int i) {
  return offsetof(Settings, szAdminPass) + static_cast<std::size_t>(i) * kNameField;
}

// "運行管理者" and "運行者" in the system code page.
constexpr char kLeftStampDefault[] = "\x89\x5E\x8D\x73\x8A\xC7\x97\x9D\x8E\xD2";
constexpr char kRightStampDefault[] = "\x89\x5E\x8D\x73\x8E\xD2";
// As a fallback this goes through the same steps as a value from the file, so its reference is
// expanded too. The lookup receives the name as spelled here, in lower case.
constexpr char kDefaultDataFolder[] = "%appdata%\\VelmoraData";

constexpr TextSettingRow kTextSettings[] = {
    {"General", "AdminName1", "", AdminName(0), kNameField, false},
    {"General", "AdminPass1", "", AdminPass(0), kNameField, false},
    {"General", "AdminName2", "", AdminName(1), kNameField, false},
    {"General", "AdminPass2", "", AdminPass(1), kNameField, false},
    {"General", "AdminName3", "", AdminName(2), kNameField, false},
    {"General", "AdminPass3", "", AdminPass(2), kNameField, false},
    {"General", "AdminName4", "", AdminName(3), kNameField, false},
    {"General", "AdminPass4", "", AdminPass(3), kNameField, false},
    {"General", "AdminName5", "", AdminName(4), kNameField, false},
    {"General", "AdminPass5", "", AdminPass(4), kNameField, false},
    {"General", "AdminName6", "", AdminName(5), kNameField, false},
    {"General", "AdminPass6", "", AdminPass(5), kNameField, false},
    {"General", "AdminName7", "", AdminName(6), kNameField, false},
    {"General", "AdminPass7", "", AdminPass(6), kNameField, false},
    {"General", "AdminName8", "", AdminName(7), kNameField, false},
    {"General", "AdminPass8", "", AdminPass(7), kNameField, false},
    {"General", "AdminName9", "", AdminName(8), kNameField, false},
    {"General", "AdminPass9", "", AdminPass(8), kNameField, false},
    {"General", "AdminName10", "", AdminName(9), kNameField, false},
    {"General", "AdminPass10", "", AdminPass(9), kNameField, false},
    {"General", "AdminName11", "", AdminName(10), kNameField, false},
    {"General", "AdminPass11", "", AdminPass(10), kNameField, false},
    {"General", "AdminName12", "", AdminName(11), kNameField, false},
    {"General", "AdminPass12", "", AdminPass(11), kNameField, false},
    {"General", "LeftStamp", kLeftStampDefault, offsetof(Settings, szLeftStamp), kStampField,
     false},
    {"General", "RightStamp", kRightStampDefault, offsetof(Settings, szRightStamp), kStampField,
     false},
    {"PathName", "DataFolder", kDefaultDataFolder, offsetof(Settings, szDataFolder), kPathField,
     true},
    {"PathName", "FilePath", kDefaultDataFolder, offsetof(Settings, szFilePath), kPathField, true},
    {"PathName", "LanguageFile", ".\\language_jp.txt", offsetof(Settings, szLanguageFile),
     kPathField, false},
    {"FileName", "CrewMasterFile", "Crew.csv", offsetof(Settings, szCrewMasterFile), kPathField,
     false},
    {"FileName", "CarMasterFile", "Car.csv", offsetof(Settings, szCarMasterFile), kPathField,
     false},
};
// Adding or dropping a row stops the build until this count is changed with it.
static_assert(sizeof(kTextSettings) / sizeof(kTextSettings[0]) == 31);

constexpr IntSettingRow kIntSettings[] = {
    {"Setting", "StopTime", 10, offsetof(Settings, lStopTime), 1, true, 100},
    {"Setting", "SavePeriod", 400, offsetof(Settings, lSavePeriod), 400, true, 2000},
    {"Setting", "DllLogPeriod", 60, offsetof(Settings, lDllLogPeriod), 1, true, 3650},
    // 0 passes the range but would make every card read move no bytes; it
    // is replaced by the default below.
    {"Setting", "CardReadSize", kDefaultCardReadSize, offsetof(Settings, lCardReadSize), 0, false,
     0},
};

// Each width is taken from the field itself, so resizing a field in Settings needs no change here.
constexpr TextSettingRow kLanguageTexts[] = {
    {"Velmora_Dll", "NoMatchDriver", "", offsetof(Settings, szNoMatchDriver),
     sizeof(Settings::szNoMatchDriver), false},
    {"Velmora_Dll", "NoMatchCar", "", offsetof(Settings, szNoMatchCar),
     sizeof(Settings::szNoMatchCar), false},
};

// The row's offset is in bytes, hence the step through char*. Offset and width must describe the
// same field, since callers write the whole width.
char* TextField(Settings& s, const TextSettingRow& row) {
  return reinterpret_cast<char*>(&s) + row.offset;
}

std::int32_t* IntField(Settings& s, const IntSettingRow& row) {
  return reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(&s) + row.offset);
}

// The settings of these sections are folders and file names. A settings
// file written for Windows separates them with '\'; they are held with the
// platform's separator, so that every path built from them, returned or
// logged is one this system takes.
bool IsPathRow(const TextSettingRow& row) {
  // The section name alone decides this, so a path setting placed in a new section keeps its '\'
  // on POSIX until that section is added here.
  return std::strcmp(row.section, "PathName") == 0 || std::strcmp(row.section, "FileName") == 0;
}

// The order matters: the value is read, then expanded, then its separators are converted, so that
// a '\' brought in by the environment variable is converted as well. A null environment turns
// expansion off whatever the row says.
void ReadTextRow(SettingsSource& file, const EnvironmentLookup* environment,
                 const TextSettingRow& row, Settings& s) {
  char* field = TextField(s, row);
  const std::span<char> whole(field, static_cast<std::size_t>(row.width));
  std::memset(field, 0, whole.size());
  file.Text(row.section, row.key, row.fallback, whole);
  // Later steps look for the end of the text, so the last byte is set to NUL whatever the source
  // wrote.
  field[row.width - 1] = '\0';
  if (row.expand && environment != nullptr) ExpandEnvironment(field, row.width, *environment);
  // The default .\language_jp.txt becomes ./language_jp.txt on POSIX. The zero bytes after the
  // text are walked too and stay as they are.
  if (IsPathRow(row)) ToNativeSeparators(whole);
}

}  // namespace

void ReadSettings(SettingsSource& file, const EnvironmentLookup& environment, Settings* settings) {
  for (const TextSettingRow& row : kTextSettings) ReadTextRow(file, &environment, row, *settings);
  for (const IntSettingRow& row : kIntSettings) {
    const std::int32_t v = file.Integer(row.section, row.key, row.fallback);
    // Both bounds are inclusive, and a value outside them is replaced by the default, not moved to
    // the nearest bound: StopTime 100 is kept, while 0 and 101 both give 10.
    const bool in_range = v >= row.lower && !(row.has_upper && v > row.upper);
    *IntField(*settings, row) = in_range ? v : row.fallback;
  }
  if (settings->lCardReadSize == 0) settings->lCardReadSize = kDefaultCardReadSize;
}

void ReadMasterSettings(SettingsSource& file, const EnvironmentLookup& environment,
                        Settings* settings) {
  for (const TextSettingRow& row : kTextSettings) {
    if (row.offset == offsetof(Settings, szFilePath) ||
        row.offset == offsetof(Settings, szCrewMasterFile) ||
        row.offset == offsetof(Settings, szCarMasterFile)) {
      ReadTextRow(file, &environment, row, *settings);
    }
  }
}

void ReadLanguageTexts(SettingsSource& language_file, Settings* settings) {
  for (const TextSettingRow& row : kLanguageTexts) {
    ReadTextRow(language_file, nullptr, row, *settings);
  }
}

// For "%appdata%\VelmoraData" the closing '%' is at 8, the lookup is asked for "appdata" and the
// result is 9, the index where the rest of the path begins. *value may have been written even when
// 0 is returned.
std::size_t LeadingVariable(std::string_view text, const EnvironmentLookup& environment,
                            std::string* value) {
  if (text.size() < 2 || text[0] != '%') return 0;
  // '%' is never the second byte of a double-byte character.
  const std::size_t close = sjis::Find(text, '%', 1);
  // A close of 1 is the text "%%", whose name would be empty.
  if (close == std::string_view::npos || close == 1) return 0;
  if (!environment(std::string(text.substr(1, close - 1)), value) || value->empty()) return 0;
  return close + 1;
}

// With a value of /home/u, "%appdata%\VelmoraData" becomes "/home/u\VelmoraData"; the '\' is left
// for the caller to convert. Only one reference is replaced, and a '%' in the value or in the rest
// stays as text.
int ExpandEnvironment(char* field, int width, const EnvironmentLookup& environment) {
  if (field == nullptr || width < 2) return 1;
  // The closing '%' is looked for among the next 259 characters.
  const std::size_t searched =
      std::min<std::size_t>(static_cast<std::size_t>(width) - 1, kMaxPathLength);
  std::string value;
  const std::size_t reference = LeadingVariable(FieldText(field, searched), environment, &value);
  if (reference == 0) return 1;
  // A value that does not fit the 260-byte expansion buffer is refused
  // rather than cut: a shortened folder would be a different folder.
  if (value.size() >= kMaxPathLength) return 1;
  // The rest is copied out first because CopyField zeroes the field before writing to it.
  const std::string rest(
      FieldText(field + reference, static_cast<std::size_t>(width) - reference));
  const std::string expanded = value + rest;
  CopyField(field, std::min<std::size_t>(static_cast<std::size_t>(width), kMaxPathLength + 1),
            expanded);
  return 0;
}

// A variable that is set but empty counts as unset, so an empty XDG_DATA_HOME falls through to
// HOME. *value is written only when true is returned.
bool UserDataFolder(const EnvironmentLookup& environment, std::string* value) {
  std::string found;
  if (environment("XDG_DATA_HOME", &found) && !found.empty()) {
    *value = found;
    return true;
  }
  if (environment("HOME", &found) && !found.empty()) {
    *value = found + "/.local/share";
    return true;
  }
  return false;
}

// The bytes FF FE 41 00 are little-endian UTF-16 and give "A"; FE FF 00 41 gives the same through
// the big-endian case. Text without either mark is copied unchanged, whatever its encoding.
std::string SettingsFileText(std::string_view bytes) {
  // The marks are compared as char literals, so the test holds whether char is signed or not.
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                            (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    const bool big_endian = bytes[0] == '\xFE';
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The two bytes of the mark are skipped, so they never become part of the first line.
    return Utf16ToCp932(std::span<const std::uint8_t>(data + 2, bytes.size() - 2), big_endian);
  }
  return std::string(bytes);
}

}  // namespace mvra
