// mvra init-card --driver-code N [--slot N] [--24h|--no-24h] [--force]:
// prepares the card in the reader for one driver, with 24-hour data as the
// card has it unless --24h or --no-24h says otherwise. A card that still holds recorded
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
constexpr const char* kFlags[] = {"--24h", "--no-24h", "--force"};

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
  if (parsed.HasFlag("--24h") && parsed.HasFlag("--no-24h")) {
    return UsageError(io, self, "--24h and --no-24h exclude each other");
  }
  const Day24 day24 = parsed.HasFlag("--24h")      ? Day24::kOn
                      : parsed.HasFlag("--no-24h") ? Day24::kOff
                                                   : Day24::kKeep;
  const bool force = parsed.HasFlag("--force");
  return WithLibrary(self.name, parsed, io, [&](std::int32_t rw) {
    CardInit init;
    init.slot = static_cast<std::int32_t>(slot);
    init.driver_code = static_cast<std::int32_t>(code);
    init.day24 = day24;
    init.force = force;
    return InitialiseCard(io, self.name, rw, init);
  });
}

}  // namespace mvra::cli
