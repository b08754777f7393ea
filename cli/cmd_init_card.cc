// mvra init-card --driver-code N [--slot N] [--24h] [--force]: prepares the
// card in the reader for one driver. A card that still holds recorded
// operations is refused unless --force is given; then the library saves
// an image of the card in the data folder before wiping it, and leaves
// the card as it was when that image cannot be saved.
//
// The library does not say where it saved an image; the command finds it
// as the one file that appeared below the data folder's Image folder, the
// data folder of the settings file the command opens the library with.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "app/card/card_access.h"
#include "app/card/saved_images.h"
#include "app/output/say.h"
#include "app/render/text.h"
#include "app/session/library.h"
#include "command.h"
#include "mvra.h"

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
    const std::filesystem::path image_root = ImageRoot(DataFolder());
    // A directory the import could not read whole leaves the recording on
    // the card (the import fails with MVRA_E_DATA_MISSING); that card is not to be
    // initialised as if it held nothing.
    if (!force && MVRA_CardCheck(rw, static_cast<std::int32_t>(slot)) == 0) {
      if (const std::string damage = DirectoryDamage(static_cast<std::int32_t>(slot));
          !damage.empty()) {
        Say(io, self.name,
            "the directory of the card in slot %lld is damaged: %s. What it recorded may "
            "still be on it, so nothing was changed. Import it first (mvra import saves what "
            "it can read), or give --force to save an image of the card in the data folder "
            "and initialise it anyway",
            slot, ShownPath(damage));
        return kExitFailure;
      }
    }
    const std::set<std::filesystem::path> images_before = FilesBelow(image_root);
    const std::int32_t rc =
        MVRA_CardInit(rw, static_cast<std::int32_t>(slot), static_cast<std::int32_t>(code),
                      with_24h ? 1 : 0, force ? 1 : 0);
    if (rc == MVRA_E_CARD_HOLDS_OPERATIONS) {
      Say(io, self.name,
          "the card in slot %lld still holds a recording that has not been imported; nothing "
          "was changed. Import it first (mvra import), or give --force to save an image of it "
          "in the data folder and initialise it anyway (status %d)",
          slot, static_cast<int>(rc));
      return kExitFailure;
    }
    if (rc == MVRA_E_IMAGE_NOT_SAVED) {
      Say(io, self.name,
          "the card in slot %lld still holds a recording, and its image could not be saved in "
          "the data folder (%s); the card was left as it was, recording and all. The library's "
          "log says why; free space or fix the data folder and try again, or import the card "
          "first (status %d)",
          slot, ShownPath(image_root.string()), static_cast<int>(rc));
      return kExitFailure;
    }
    if (rc != 0) return LibraryFailure(io, self.name, "the card was not initialised", rc);
    std::fprintf(io.out, "card in slot %lld initialised for driver %08lld, 24-hour data %s\n",
                 slot, code, with_24h ? "on" : "off");
    if (force) {
      const std::filesystem::path saved = NewFileBelow(image_root, images_before);
      if (!saved.empty()) {
        std::fprintf(io.out, "the recording it held was saved first as a card image: %s\n",
                     ShowPath(saved.string()).c_str());
      } else {
        std::fprintf(io.out, "it held no recording: no card image was needed\n");
      }
    }
    return kExitOk;
  });
}

}  // namespace mvra::cli
