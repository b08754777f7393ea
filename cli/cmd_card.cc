// mvra card [--slot N]: opens the library, checks the card in the reader
// and prints the card's driver code and its directory (every slot in use),
// as an aligned table or with --json as one JSON object.
//
// The library answers the card check and the driver code; it has no call
// that lists the directory, so the management block is read through the
// reader driver directly, read-only (app/card/card_access.h).
#include <cstdint>
#include <string>
#include <vector>

#include "app/card/card_read.h"
#include "app/card/card_directory.h"
#include "app/render/card_view.h"
#include "app/session/library.h"
#include "command.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--slot", kIniOption, kLogOption};
constexpr const char* kFlags[] = {kJsonFlag};

int ShowCard(const char* command, std::int32_t rw, std::int32_t slot, bool as_json,
             const Output& io) {
  std::int32_t code = 0;
  CardDirectory dir;
  if (const int rc = ReadCard(io, command, rw, slot, &code, &dir); rc != kExitOk) return rc;
  if (as_json) {
    PrintCardDirectoryJson(io.out, slot, code, dir);
  } else {
    PrintCardDirectory(io.out, slot, code, dir);
  }
  return kExitOk;
}

}  // namespace

int RunCard(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("card");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (!parsed.positional.empty()) return UsageError(io, self, "unexpected " + parsed.positional[0]);
  long long slot = 1;
  if (parsed.Has("--slot") && !ParseNumber(parsed.Get("--slot", ""), 1, 2, &slot)) {
    return UsageError(io, self, "--slot is 1 or 2");
  }
  const bool as_json = parsed.HasFlag(kJsonFlag);
  return WithLibrary(self.name, parsed, io, [&](std::int32_t rw) {
    return ShowCard(self.name, rw, static_cast<std::int32_t>(slot), as_json, io);
  });
}

}  // namespace mvra::cli
