// mvra settings INIFILE: what the library loads from a settings file, one
// Key=Value line each, in the order the library loads them. The text is
// printed byte for byte as held in the fixed-width fields (cut to their
// widths, with the leading %VAR% of the two path settings expanded).
//
// The library has no call that returns its settings, so this command runs
// the library's own settings loader (linked from the core, read-only) on
// a state of this process; nothing is written.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/text.h"
#include "command.h"
#include "frame/settings.h"
#include "frame/state.h"

namespace mvra::cli {
namespace {

void PrintText(const Output& io, const char* key, std::string_view value) {
  std::fprintf(io.out, "%s=", key);
  std::fwrite(value.data(), 1, value.size(), io.out);
  std::fputc('\n', io.out);
}

void PrintInt(const Output& io, const char* key, std::int32_t value) {
  std::fprintf(io.out, "%s=%d\n", key, static_cast<int>(value));
}

}  // namespace

int RunSettings(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("settings");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, {}, &parsed, &error)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one INIFILE expected");
  const std::string& ini = parsed.positional[0];
  LibraryState& st = State();
  if (ini.size() >= sizeof st.gszIniFile) {
    std::fprintf(io.err, "mvra settings: path longer than %zu bytes\n", sizeof st.gszIniFile - 1);
    return kExitUsage;
  }
  std::memset(st.gszIniFile, 0, sizeof st.gszIniFile);
  std::memcpy(st.gszIniFile, ini.data(), ini.size());
  std::memset(&st.settings, 0, sizeof st.settings);
  (void)fnIniFileRead();
  Settings& s = st.settings;
  (void)fnLanguageRead(s.szLanguageFile);

  for (int i = 0; i < 12; ++i) {
    const std::string name = "AdminName" + std::to_string(i + 1);
    const std::string pass = "AdminPass" + std::to_string(i + 1);
    PrintText(io, name.c_str(), FieldText(s.szAdminName[i]));
    // Passwords are never shown: only whether one is set.
    PrintText(io, pass.c_str(), FieldText(s.szAdminPass[i]).empty() ? "" : "********");
  }
  PrintText(io, "LeftStamp", FieldText(s.szLeftStamp));
  PrintText(io, "RightStamp", FieldText(s.szRightStamp));
  PrintText(io, "DataFolder", FieldText(s.szDataFolder));
  PrintText(io, "FilePath", FieldText(s.szFilePath));
  PrintText(io, "LanguageFile", FieldText(s.szLanguageFile));
  PrintText(io, "CrewMasterFile", FieldText(s.szCrewMasterFile));
  PrintText(io, "CarMasterFile", FieldText(s.szCarMasterFile));
  PrintInt(io, "StopTime", s.lStopTime);
  PrintInt(io, "SavePeriod", s.lSavePeriod);
  PrintInt(io, "DllLogPeriod", s.lDllLogPeriod);
  PrintInt(io, "CardReadSize", s.lCardReadSize);
  PrintText(io, "NoMatchDriver", FieldText(s.szNoMatchDriver));
  PrintText(io, "NoMatchCar", FieldText(s.szNoMatchCar));
  return std::fflush(io.out) == 0 ? kExitOk : kExitFailure;
}

}  // namespace mvra::cli
