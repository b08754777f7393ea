#include "app/render/settings_view.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "app/render/json.h"
#include "app/render/text.h"
#include "base/text.h"

namespace mvra::app {
namespace {

// One printer for both forms: Key=Value lines, or the members of an object.
class Printer {
 public:
  Printer(std::FILE* out, bool as_json) : out_(out), as_json_(as_json) {
    if (as_json_) json_.BeginObject();
  }
  void Text(const char* key, std::string_view cp932) {
    if (as_json_) {
      json_.Key(key).Text(cp932);
    } else {
      std::fprintf(out_, "%s=%s\n", key, ShowText(cp932).c_str());
    }
  }
  void Int(const char* key, std::int32_t value) {
    if (as_json_) {
      json_.Field(key, static_cast<std::int64_t>(value));
    } else {
      std::fprintf(out_, "%s=%d\n", key, static_cast<int>(value));
    }
  }
  void Finish() {
    if (!as_json_) return;
    json_.EndObject();
    std::fputs(json_.str().c_str(), out_);
  }

 private:
  std::FILE* out_;
  const bool as_json_;
  JsonWriter json_;
};

}  // namespace

void PrintSettings(std::FILE* out, const Settings& s, bool as_json) {
  Printer p(out, as_json);
  for (int i = 0; i < 12; ++i) {
    const std::string name = "AdminName" + std::to_string(i + 1);
    const std::string pass = "AdminPass" + std::to_string(i + 1);
    p.Text(name.c_str(), FieldText(s.szAdminName[i]));
    // Passwords are never shown: only whether one is set.
    p.Text(pass.c_str(), FieldText(s.szAdminPass[i]).empty() ? "" : "********");
  }
  p.Text("LeftStamp", FieldText(s.szLeftStamp));
  p.Text("RightStamp", FieldText(s.szRightStamp));
  p.Text("DataFolder", FieldText(s.szDataFolder));
  p.Text("FilePath", FieldText(s.szFilePath));
  p.Text("LanguageFile", FieldText(s.szLanguageFile));
  p.Text("CrewMasterFile", FieldText(s.szCrewMasterFile));
  p.Text("CarMasterFile", FieldText(s.szCarMasterFile));
  p.Int("StopTime", s.lStopTime);
  p.Int("SavePeriod", s.lSavePeriod);
  p.Int("DllLogPeriod", s.lDllLogPeriod);
  p.Int("CardReadSize", s.lCardReadSize);
  p.Text("NoMatchDriver", FieldText(s.szNoMatchDriver));
  p.Text("NoMatchCar", FieldText(s.szNoMatchCar));
  p.Finish();
}

}  // namespace mvra::app
