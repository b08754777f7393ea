// mvra init-card --driver-code N [--slot N] [--24h] [--force]: prepares the
// card in the reader for one driver. A card that still holds recorded
// operations is refused unless --force is given; then the library saves
// an image of the card in the data folder before wiping it.
#include <cstdint>
#include <cstdio>
#include <string>

#include "command.h"
#include "library.h"
#include "mvra.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--slot", "--driver-code", kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--24h", "--force"};
constexpr std::int32_t kRefused = 2021;
constexpr std::int32_t kImageNotSaved = 3009;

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
    const std::int32_t rc =
        MVRA_CardInit(rw, static_cast<std::int32_t>(slot), static_cast<std::int32_t>(code),
                      with_24h ? 1 : 0, force ? 1 : 0);
    if (rc == kRefused) {
      std::fprintf(io.err,
                   "mvra %s: the card in slot %lld still holds a recording that has not been "
                   "imported; nothing was changed. Import it first (mvra import), or give "
                   "--force to save an image of it in the data folder and initialise it "
                   "anyway (status %d)\n",
                   self.name, slot, static_cast<int>(rc));
      return kExitFailure;
    }
    if (rc == kImageNotSaved) {
      std::fprintf(io.err,
                   "mvra %s: the card in slot %lld was initialised for driver %08lld, but the "
                   "image of its former contents could not be saved in the data folder "
                   "(Image); its recording is lost unless it was imported before (status %d)\n",
                   self.name, slot, code, static_cast<int>(rc));
      return kExitFailure;
    }
    if (rc != 0) return LibraryFailure(io, self.name, "the card was not initialised", rc);
    std::fprintf(io.out, "card in slot %lld initialised for driver %08lld, 24-hour data %s\n",
                 slot, code, with_24h ? "on" : "off");
    if (force) {
      std::fprintf(io.out,
                   "any recording it still held was saved first as a card image in the data "
                   "folder (Image)\n");
    }
    return kExitOk;
  });
}

}  // namespace mvra::cli
