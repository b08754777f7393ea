// mvra init-card --driver-code N [--slot N] [--24h] [--force]: prepares the
// card in the reader for one driver. A card that still holds recorded
// operations is refused unless --force is given; then the library saves
// an image of the card in the data folder before wiping it, and leaves
// the card as it was when that image cannot be saved
// (app/card/card_init.h).
#include <cstdint>
#include <string>

#include "app/card/card_init.h"
#include "app/session/library.h"
#include "command.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--slot", "--driver-code", kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--24h", "--force"};

}  // namespace

int RunInitCard(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("init-card");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (!parsed.positional.empty()) return UsageError(io, self, "unexpected " + parsed.positional[0]);
  long long slot = 1;
  long long code = 0;
  if (parsed.Has("--slot") && !ParseNumber(parsed.Get("--slot", ""), 1, 2, &slot)) {
    return UsageError(io, self, "--slot is 1 or 2");
  }
  if (!parsed.Has("--driver-code")) return UsageError(io, self, "--driver-code N is needed");
  if (!ParseNumber(parsed.Get("--driver-code", ""), 0, 99999999, &code)) {
    return UsageError(io, self, "--driver-code is 0 to 99999999");
  }
  const bool with_24h = parsed.HasFlag("--24h");
  const bool force = parsed.HasFlag("--force");
  return WithLibrary(self.name, parsed, io, [&](std::int32_t rw) {
    CardInit init;
    init.slot = static_cast<std::int32_t>(slot);
    init.driver_code = static_cast<std::int32_t>(code);
    init.with_24h = with_24h;
    init.force = force;
    return InitialiseCard(io, self.name, rw, init);
  });
}

}  // namespace mvra::cli
