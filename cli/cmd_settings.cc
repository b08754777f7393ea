// mvra settings [INIFILE] [--json]: what the library loads from a settings
// file (without INIFILE the per-user one), one Key=Value line each (or one
// JSON object), in the order the library loads them. Texts are shown as
// held in the fixed-width fields (cut to their widths, with the leading
// %VAR% of the two path settings expanded), as UTF-8.
//
// The library has no call that returns its settings, so this command reads
// the file as the library reads it (cli/settings.h); nothing is written.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/path.h"
#include "base/text.h"
#include "command.h"
#include "app/render/json.h"
#include "app/session/library.h"
#include "app/session/settings.h"
#include "app/render/text.h"

namespace mvra::cli {
namespace {

constexpr const char* kFlags[] = {kJsonFlag};

// One printer for both forms: Key=Value lines, or the members of an object.
class Printer {
 public:
  Printer(const Output& io, bool as_json) : io_(io), as_json_(as_json) {
    if (as_json_) json_.BeginObject();
  }
  void Text(const char* key, std::string_view cp932) {
    if (as_json_) {
      json_.Key(key).Text(cp932);
    } else {
      std::fprintf(io_.out, "%s=%s\n", key, ShowText(cp932).c_str());
    }
  }
  void Int(const char* key, std::int32_t value) {
    if (as_json_) {
      json_.Field(key, static_cast<std::int64_t>(value));
    } else {
      std::fprintf(io_.out, "%s=%d\n", key, static_cast<int>(value));
    }
  }
  void Finish() {
    if (!as_json_) return;
    json_.EndObject();
    std::fputs(json_.str().c_str(), io_.out);
  }

 private:
  const Output& io_;
  const bool as_json_;
  JsonWriter json_;
};

}  // namespace

int RunSettings(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("settings");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, {}, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() > 1) return UsageError(io, self, "one INIFILE at most");
  // The file is checked as --ini is: a typo is an error, never all defaults.
  ParsedArgs as_ini;
  if (!parsed.positional.empty()) as_ini.options[kIniOption] = parsed.positional[0];
  std::string ini;
  if (!ResolveSettingsFile(self.name, as_ini, io, &ini)) return kExitFailure;
  // The library holds the name in a path buffer.
  if (ini.size() >= kMaxPathLength) {
    std::fprintf(io.err, "mvra settings: path longer than %zu bytes\n", kMaxPathLength - 1);
    return kExitUsage;
  }
  Settings s;
  ReadSettingsFile(ini, &s);

  Printer p(io, parsed.HasFlag(kJsonFlag));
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
  if (const std::string problem = LanguageFileProblem(s); !problem.empty()) {
    std::fprintf(io.err, "mvra settings: warning: %s\n", ShowPath(problem).c_str());
  }
  return std::fflush(io.out) == 0 ? kExitOk : kExitFailure;
}

}  // namespace mvra::cli
