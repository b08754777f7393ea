#include "card_access.h"

#include <set>

#include "card_directory.h"
#include "platform/platform.h"
#include "text.h"
#include "vexio.h"

namespace mvra::cli {

// Reads card bytes through the reader driver, bound by name at
// run time as the library binds it, so that the application starts without
// the driver too. The driver library is the one the mvra library has
// loaded and opened (its card check chose the slot); should it not be
// open, it is opened for this read and the slot chosen again.
std::int32_t ReadCardBytes(std::int32_t slot, std::uint32_t address, std::uint32_t length,
                           std::vector<std::uint8_t>* bytes) {
  platform::Env* env = platform::GetEnv();
  void* lib = env->LoadDynamicLibrary(platform::DriverLibraryName());
  using OpenFn = std::int32_t (*)();
  using ReadFn = std::int32_t (*)(std::uint32_t, void*, std::uint32_t);
  using SelectFn = std::int32_t (*)(std::int32_t);
  auto open = reinterpret_cast<OpenFn>(lib ? env->FindSymbol(lib, "VexioOpen") : nullptr);
  auto close = reinterpret_cast<OpenFn>(lib ? env->FindSymbol(lib, "VexioClose") : nullptr);
  auto read = reinterpret_cast<ReadFn>(lib ? env->FindSymbol(lib, "VexioReadData") : nullptr);
  auto select =
      reinterpret_cast<SelectFn>(lib ? env->FindSymbol(lib, "VexioSelectSlot") : nullptr);
  if (open == nullptr || close == nullptr || read == nullptr) return -1;
  bytes->assign(length, 0);
  std::int32_t rc = read(address, bytes->data(), length);
  if (rc == VEXIO_NOT_OPEN && open() == VEXIO_OK) {
    if (select != nullptr) select(slot);
    rc = read(address, bytes->data(), length);
    close();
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

}  // namespace mvra::cli
