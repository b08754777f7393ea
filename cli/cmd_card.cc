// mvra card [--slot N]: opens the library, checks the card in the reader
// and prints the card's driver code and its directory (every slot in use).
//
// The library answers the card check and the driver code; it has no call
// that lists the directory, so the management block is read here through
// the reader driver directly, read-only (the only driver call made here).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "card_directory.h"
#include "command.h"
#include "mvra.h"
#include "platform/platform.h"
#include "vexio.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--slot", "--ini", "--log"};

// Reads the management block through the reader driver, bound by name at
// run time as the library binds it, so that the application starts without
// the driver too. The driver library is the one the mvra library has
// loaded and opened; should it not be open, it is opened for this read.
std::int32_t ReadManagementBlock(std::vector<std::uint8_t>* block) {
  platform::Env* env = platform::GetEnv();
  void* lib = env->LoadDynamicLibrary(platform::DriverLibraryName());
  using OpenFn = std::int32_t (*)();
  using ReadFn = std::int32_t (*)(std::uint32_t, void*, std::uint32_t);
  auto open = reinterpret_cast<OpenFn>(lib ? env->FindSymbol(lib, "VexioOpen") : nullptr);
  auto close = reinterpret_cast<OpenFn>(lib ? env->FindSymbol(lib, "VexioClose") : nullptr);
  auto read = reinterpret_cast<ReadFn>(lib ? env->FindSymbol(lib, "VexioReadData") : nullptr);
  if (open == nullptr || close == nullptr || read == nullptr) return -1;
  block->assign(kMgmtBlockSize, 0);
  std::int32_t rc = read(kMgmtBlockAddress, block->data(), kMgmtBlockSize);
  if (rc == VEXIO_NOT_OPEN && open() == VEXIO_OK) {
    rc = read(kMgmtBlockAddress, block->data(), kMgmtBlockSize);
    close();
  }
  return rc;
}

int ShowCard(std::int32_t rw, std::int32_t slot, const Output& io) {
  const std::int32_t check = MVRA_CardCheck(rw, slot);
  if (check != 0) {
    std::fprintf(io.err, "mvra card: no usable card in slot %d (status %d)\n", slot, check);
    return kExitFailure;
  }
  std::int32_t code = 0;
  if (const std::int32_t rc = MVRA_GetDriverCode(rw, slot, &code); rc != 0) {
    std::fprintf(io.err, "mvra card: the card's driver code cannot be read (status %d)\n", rc);
    return kExitFailure;
  }
  std::vector<std::uint8_t> block;
  if (const std::int32_t rc = ReadManagementBlock(&block); rc != 0) {
    if (rc < 0) {
      std::fprintf(io.err, "mvra card: the reader driver %s cannot be bound\n",
                   platform::DriverLibraryName());
    } else {
      std::fprintf(io.err, "mvra card: the management block cannot be read (driver status %d)\n",
                   rc);
    }
    return kExitFailure;
  }
  CardDirectory dir;
  ParseCardDirectory(block, &dir);
  std::fprintf(io.out, "driver code: %08d\n", static_cast<int>(code));
  std::fprintf(io.out, "layout stamp: 0x%08X\n", static_cast<unsigned>(dir.layout_stamp));
  std::fprintf(io.out, "files: %zu\n", dir.entries.size());
  for (const DirectoryEntry& e : dir.entries) {
    std::string size = "-";  // an end before the start gives no size
    if (e.end >= e.start) size = std::to_string(std::uint64_t{e.end} - e.start + 1);
    std::fprintf(io.out, "%-11s start=0x%08X end=0x%08X size=%s stamp=0x%08X\n",
                 e.name.c_str(), static_cast<unsigned>(e.start), static_cast<unsigned>(e.end),
                 size.c_str(), static_cast<unsigned>(e.stamp));
  }
  return std::fflush(io.out) == 0 ? kExitOk : kExitFailure;
}

}  // namespace

int RunCard(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("card");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error)) return UsageError(io, self, error);
  if (!parsed.positional.empty()) return UsageError(io, self, "unexpected " + parsed.positional[0]);
  long long slot = 1;
  if (parsed.options.count("--slot") && !ParseNumber(parsed.options["--slot"], 1, 2, &slot)) {
    return UsageError(io, self, "--slot is 1 or 2");
  }
  const std::string ini = parsed.options.count("--ini") ? parsed.options["--ini"] : "";
  const std::string log = parsed.options.count("--log") ? parsed.options["--log"] : "mvra";

  std::int32_t rw = 0;
  const std::int32_t open = MVRA_Open(nullptr, &rw, ini.c_str(), log.c_str());
  if (open != 0 && open != 9000 && open != 9010) {
    std::fprintf(io.err, "mvra card: the library did not open (status %d)\n", open);
    return kExitFailure;
  }
  const int result = ShowCard(rw, static_cast<std::int32_t>(slot), io);
  if (const std::int32_t rc = MVRA_Close(nullptr); rc != 0) {
    std::fprintf(io.err, "mvra card: closing the library failed (status %d)\n", rc);
    return kExitFailure;
  }
  return result;
}

}  // namespace mvra::cli
