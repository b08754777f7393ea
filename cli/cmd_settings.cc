// mvra settings [INIFILE] [--json]: what the library loads from a settings
// file (without INIFILE the per-user one), one Key=Value line each (or one
// JSON object), in the order the library loads them. Texts are shown as
// held in the fixed-width fields (cut to their widths, with the leading
// %VAR% of the two path settings expanded), as UTF-8.
//
// The library has no call that returns its settings, so this command reads
// the file as the library reads it (app/session/settings.h); nothing is written.
#include <cstdio>
#include <string>

#include "app/output/say.h"
#include "app/render/settings_view.h"
#include "app/session/library.h"
#include "app/session/settings.h"
#include "base/path.h"
#include "command.h"

namespace mvra::cli {
namespace {

constexpr const char* kFlags[] = {kJsonFlag};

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
    Say(io, self.name, "path longer than %zu bytes", kMaxPathLength - 1);
    return kExitUsage;
  }
  Settings s;
  ReadSettingsFile(ini, &s);

  PrintSettings(io.out, s, parsed.HasFlag(kJsonFlag));
  if (const std::string problem = LanguageFileProblem(s); !problem.empty()) {
    Say(io, self.name, "warning: %s", ShownPath(problem));
  }
  return std::fflush(io.out) == 0 ? kExitOk : kExitFailure;
}

}  // namespace mvra::cli
