#include "app/card/card_access.h"

#include <set>

#include "app/card/card_directory.h"
#include "app/render/text.h"
#include "vexio.h"

namespace mvra::app {

// Reads card bytes through the reader driver the application ships, linked
// by name. The library loads the driver by the same name, so this is the
// driver it has opened (its card check chose the slot); should it not be
// open, it is opened for this read and the slot chosen again.
std::int32_t ReadCardBytes(std::int32_t slot, std::uint32_t address, std::uint32_t length,
                           std::vector<std::uint8_t>* bytes) {
  bytes->assign(length, 0);
  std::int32_t rc = VexioReadData(address, bytes->data(), length);
  if (rc == VEXIO_NOT_OPEN && VexioOpen() == VEXIO_OK) {
    VexioSelectSlot(slot);
    rc = VexioReadData(address, bytes->data(), length);
    VexioClose();
  }
  return rc;
}

std::int32_t ReadManagementBlock(std::int32_t slot, std::vector<std::uint8_t>* block) {
  return ReadCardBytes(slot, kMgmtBlockAddress, kMgmtBlockSize, block);
}

std::string DirectoryDamage(std::int32_t slot) {
  std::vector<std::uint8_t> block;
  if (ReadManagementBlock(slot, &block) != 0) return "";
  CardDirectory dir;
  if (!ParseCardDirectory(block, &dir) || !dir.magic_ok) return "";
  std::set<std::string> names;
  for (const DirectoryEntry& e : dir.entries) {
    const std::string which =
        "slot " + std::to_string(e.slot) + " (" + ShowText(e.name) + ")";
    if (e.end < e.start) return which + " ends before it starts";
    if (!names.insert(e.name).second) return which + " is listed twice";
    // The last byte of the area: a card that ends before it cannot hold it.
    std::vector<std::uint8_t> byte;
    if (ReadCardBytes(slot, e.end, 1, &byte) != 0) return which + " ends past the card";
  }
  return "";
}

}  // namespace mvra::app
