#include "app/card/card_init.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/card/card_access.h"
#include "app/card/card_directory.h"
#include "app/card/saved_images.h"
#include "app/output/say.h"
#include "app/render/text.h"
#include "app/session/library.h"
#include "mvra.h"

namespace mvra::app {

bool CardRecords24h(std::int32_t slot) {
  std::vector<std::uint8_t> block;
  CardDirectory dir;
  if (ReadManagementBlock(slot, &block) != 0 || !ParseCardDirectory(block, &dir) ||
      !dir.magic_ok) {
    return false;
  }
  for (const DirectoryEntry& e : dir.entries) {
    if (e.name == kKnownCardFiles[kFile24H].name && e.end > e.start) return true;
  }
  return false;
}

int InitialiseCard(const Output& io, const char* command, std::int32_t rw, const CardInit& init) {
  const std::filesystem::path image_root = ImageRoot(DataFolder());
  // A directory the import could not read whole leaves the recording on
  // the card (the import fails with MVRA_E_DATA_MISSING); that card is not
  // to be initialised as if it held nothing.
  if (!init.force && MVRA_CardCheck(rw, init.slot) == 0) {
    if (const std::string damage = DirectoryDamage(init.slot); !damage.empty()) {
      Say(io, command,
          "the directory of the card in slot %d is damaged: %s. What it recorded may "
          "still be on it, so nothing was changed. Import it first (mvra import saves what "
          "it can read), or give --force to save an image of the card in the data folder "
          "and initialise it anyway",
          init.slot, ShownPath(damage));
      return kExitFailure;
    }
  }
  const std::set<std::filesystem::path> images_before = FilesBelow(image_root);
  const bool with_24h = init.day24 == Day24::kKeep ? CardRecords24h(init.slot)
                                                   : init.day24 == Day24::kOn;
  const std::int32_t rc =
      MVRA_CardInit(rw, init.slot, init.driver_code, with_24h ? 1 : 0, init.force ? 1 : 0);
  if (rc == MVRA_E_CARD_HOLDS_OPERATIONS) {
    Say(io, command,
        "the card in slot %d still holds a recording that has not been imported; nothing "
        "was changed. Import it first (mvra import), or give --force to save an image of it "
        "in the data folder and initialise it anyway (status %d)",
        init.slot, static_cast<int>(rc));
    return kExitFailure;
  }
  if (rc == MVRA_E_IMAGE_NOT_SAVED) {
    Say(io, command,
        "the card in slot %d still holds a recording, and its image could not be saved in "
        "the data folder (%s); the card was left as it was, recording and all. The library's "
        "log says why; free space or fix the data folder and try again, or import the card "
        "first (status %d)",
        init.slot, ShownPath(image_root.string()), static_cast<int>(rc));
    return kExitFailure;
  }
  if (rc != 0) return LibraryFailure(io, command, "the card was not initialised", rc);
  std::fprintf(io.out, "card in slot %d initialised for driver %08d, 24-hour data %s%s\n",
               init.slot, init.driver_code, with_24h ? "on" : "off",
               init.day24 == Day24::kKeep ? " (as the card had it)" : "");
  if (init.force) {
    const std::filesystem::path saved = NewFileBelow(image_root, images_before);
    if (!saved.empty()) {
      std::fprintf(io.out, "the recording it held was saved first as a card image: %s\n",
                   ShowPath(saved.string()).c_str());
    } else {
      std::fprintf(io.out, "it held no recording: no card image was needed\n");
    }
  }
  return kExitOk;
}

}  // namespace mvra::app
