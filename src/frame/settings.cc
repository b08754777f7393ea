#include "frame/settings.h"

#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace mvra {
namespace {

// A settings file through the platform's profile functions: on Windows
// the system's own, elsewhere the profile reader over the file's text,
// read once for all the settings of one reading.
class EnvSettingsSource final : public SettingsSource {
 public:
  explicit EnvSettingsSource(const std::string& file)
      : reading_(platform::GetEnv()->ReadProfile(file)) {}
  void Text(const char* section, const char* key, const char* fallback,
            std::span<char> out) override {
    reading_->String(section, key, fallback, out);
  }
  std::int32_t Integer(const char* section, const char* key, std::int32_t fallback) override {
    return reading_->Int(section, key, fallback);
  }

 private:
  const std::unique_ptr<platform::ProfileReading> reading_;
};

bool EnvVariable(const std::string& name, std::string* value) {
  return platform::GetEnv()->GetEnvironment(name, value);
}

}  // namespace

// A null name is turned into an empty one because std::string cannot be built from a null pointer.
// The result is kOk whatever the file held.
Status fnIniFileRead(const char* ini_file, Settings& settings) {
  EnvSettingsSource file{std::string(ini_file != nullptr ? ini_file : "")};
  ReadSettings(file, EnvVariable, &settings);
  return kOk;
}

Status fnMasterSettingsRead(const char* ini_file, Settings& settings) {
  EnvSettingsSource file{std::string(ini_file != nullptr ? ini_file : "")};
  ReadMasterSettings(file, EnvVariable, &settings);
  return kOk;
}

Status fnLanguageRead(const char* language_file, Settings& settings) {
  EnvSettingsSource file{std::string(language_file != nullptr ? language_file : "")};
  ReadLanguageTexts(file, &settings);
  return kOk;
}

// The extra EnvVariable argument selects the three-argument overload, so this does not call
// itself.
std::size_t LeadingVariable(std::string_view text, std::string* value) {
  return LeadingVariable(text, EnvVariable, value);
}

int ExpandEnvironment(char* field, int width) { return ExpandEnvironment(field, width, EnvVariable); }

}  // namespace mvra
