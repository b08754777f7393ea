#include "app/session/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "base/cp932_unicode.h"
#include "base/path.h"
#include "base/text.h"
#include "app/session/small_file.h"
#include "platform/profile.h"
#include "platform/profile_folder.h"

namespace mvra::app {
namespace {

// A settings file's text; none when it cannot be read (a folder cannot)
// or is larger than a settings file can be. Opened by the C library, which
// takes the name in the system's code page, as the library does.
std::optional<std::string> LoadText(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const std::optional<std::string> bytes = ReadSmallFile(NativeSeparators(path), kMaxSettingsFileSize);
  if (!bytes) return std::nullopt;
  return SettingsFileText(*bytes);
}

// The name as the library holds it, in a path buffer.
std::string HeldName(const std::string& ini) {
  char held[kMaxPathLength];
  CopyField(held, ini);
  return std::string(FieldText(held));
}

// A settings file's values from its text, by the profile reader the
// library uses where the system has none.
class FileSettingsSource final : public SettingsSource {
 public:
  explicit FileSettingsSource(const std::string& path) : text_(LoadText(path)) {}
  void Text(const char* section, const char* key, const char* fallback,
            std::span<char> out) override {
    const std::string_view view = text_ ? std::string_view(*text_) : std::string_view();
    platform::ProfileStringFromText(text_ ? &view : nullptr, section, key, fallback, out);
  }
  std::int32_t Integer(const char* section, const char* key, std::int32_t fallback) override {
    const std::string_view view = text_ ? std::string_view(*text_) : std::string_view();
    return platform::ProfileIntFromText(text_ ? &view : nullptr, section, key, fallback);
  }

 private:
  const std::optional<std::string> text_;
};

// Whether `path` names its file from the root: a leading separator, or a
// drive ("C:") on Windows.
bool IsFullPath(std::string_view path) {
  if (!path.empty() && IsPathSeparator(path[0])) return true;
#ifdef _WIN32
  return path.size() >= 2 && path[1] == ':';
#else
  return false;
#endif
}

std::optional<std::string> Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

bool SettingsVariable(const std::string& name, std::string* value) {
  if (name.empty() || name.find('=') != std::string::npos) return false;
  std::optional<std::string> found = Variable(name);
#ifndef _WIN32
  std::string capitals = name;
  for (char& c : capitals) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (!found) found = Variable(capitals);
  // Windows' roaming application data folder: here the user's data folder.
  if (!found && capitals == "APPDATA") {
    std::string folder;
    const auto lookup = [](const std::string& n, std::string* v) {
      const std::optional<std::string> got = Variable(n);
      if (got) *v = *got;
      return got.has_value();
    };
    if (UserDataFolder(lookup, &folder)) found = folder;
  }
#endif
  if (!found) return false;
  *value = *found;
  return true;
}

bool IsSettingsFile(const std::string& ini) {
  const std::optional<std::string> text = LoadText(HeldName(ini));
  if (!text) return false;
  for (const char* section : kSettingsSections) {
    if (platform::HasProfileSection(*text, section)) return true;
  }
  return false;
}

std::string LanguageFilePath(const Settings& settings) {
  const std::string name(FieldText(settings.szLanguageFile));
  if (name.empty()) return name;
  const std::string folder = platform::ProfileFolder();
  const bool bare = FindLastSeparator(name) == std::string::npos &&
                    !(name.size() >= 2 && name[1] == ':');
  return bare && !folder.empty() ? JoinPath({folder, name}) : NativeSeparators(name);
}

std::string LanguageFileProblem(const Settings& settings) {
  const std::string path = LanguageFilePath(settings);
  // An empty LanguageFile names none: the texts are meant to be empty.
  if (path.empty()) return "";
  std::string problem;
  if (std::FILE* f = std::fopen(path.c_str(), "rb"); f == nullptr) {
    problem = "the language file " + path + " cannot be read (" + std::strerror(errno) + ")";
  } else {
    // A folder opens on POSIX, but gives a read error.
    const bool unreadable = std::fgetc(f) == EOF && std::ferror(f) != 0;
    std::fclose(f);
    if (!unreadable) return "";
    problem = "the language file " + path + " cannot be read (a folder, or unreadable)";
  }
  if (!IsFullPath(path)) {
    if (const std::string here = platform::CurrentFolder(); !here.empty()) {
      problem += ", looked for from the current folder " + here;
    }
  }
  return problem +
         ": NoMatchDriver and NoMatchCar are empty, so a driver or car not in its master is "
         "named by its code alone. Give LanguageFile in the settings file as a full path, or "
         "empty for none";
}

void ReadSettingsFile(const std::string& ini, Settings* settings) {
  std::memset(settings, 0, sizeof *settings);
  FileSettingsSource file{HeldName(ini)};
  ReadSettings(file, SettingsVariable, settings);
  FileSettingsSource language(LanguageFilePath(*settings));
  ReadLanguageTexts(language, settings);
}

ReportSettings ReadReportSettings(const std::string& ini) {
  Settings s;
  ReadSettingsFile(ini, &s);
  ReportSettings report;
  report.left_stamp = std::string(FieldText(s.szLeftStamp));
  report.right_stamp = std::string(FieldText(s.szRightStamp));
  FileSettingsSource file{HeldName(ini)};
  char office[kOfficeField] = {};
  file.Text("Report", "Office", "", office);
  report.office = std::string(FieldText(office));
  return report;
}

CatalogServerSettings ReadCatalogServerSettings(const std::string& ini) {
  FileSettingsSource file{HeldName(ini)};
  char server[kCatalogServerField] = {};
  char office[kOfficeField] = {};
  file.Text("Catalog", "Server", "", server);
  file.Text("Catalog", "Office", "", office);
  // The server takes UTF-8; the settings file's text is held in code page 932.
  return CatalogServerSettings{Cp932ToUtf8(FieldText(server)), Cp932ToUtf8(FieldText(office))};
}

}  // namespace mvra::app
