// mvra make-card IMAGE: writes a card image as the recorder's layout leaves
// a fresh card: every byte erased (0xFF) but the management block at
// 0x80000, which names the driver and lists the speed data and the 24-hour
// data. Serve it to the driver with VEXIO_CARD=IMAGE.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/card/card_directory.h"
#include "command.h"
#include "app/session/library.h"
#include "app/output/output_writer.h"
#include "app/render/text.h"

namespace mvra::cli {
namespace {

// Checks the arguments, builds the management block in memory, asks whether the output path may be
// written, and only then touches the disk, so a refused argument leaves no new file behind.
// WriteImage lays down the erased bytes first and puts the block over them afterwards; the other
// order would wipe the block.
constexpr const char* kOptions[] = {"--driver-code", "--size", "--stamp"};
constexpr const char* kFlags[] = {kForceFlag};
constexpr long long kDefaultSize = 16 * 1024 * 1024;

}  // namespace

int RunMakeCard(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("make-card");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one IMAGE expected");
  long long code = 0;
  long long size = kDefaultSize;
  // The layout stamp reads as local time at UTC+9.
  long long stamp = static_cast<long long>(std::time(nullptr)) + 32400;
  if (parsed.options.count("--driver-code") &&
      !ParseNumber(parsed.options["--driver-code"], 0, 99999999, &code)) {
    return UsageError(io, self, "--driver-code is 0 to 99999999");
  }
  if (parsed.options.count("--size") &&
      !ParseNumber(parsed.options["--size"], kFreshLayoutEnd, 0xFFFFFFFFll, &size)) {
    return UsageError(io, self, "--size is " + std::to_string(kFreshLayoutEnd) +
                                    " to 4294967295 bytes");
  }
  if (parsed.options.count("--stamp") &&
      !ParseNumber(parsed.options["--stamp"], 0, 0xFFFFFFFFll, &stamp)) {
    return UsageError(io, self, "--stamp is 0 to 4294967295");
  }
  const std::string& path = parsed.positional[0];
  OutputWriter out;
  if (!out.Open(path, {.force = parsed.HasFlag(kForceFlag), .inputs = {}, .data_folder = ""}) ||
      !WriteFreshCard(out, static_cast<std::uint64_t>(size), static_cast<std::uint32_t>(code),
                      static_cast<std::uint32_t>(stamp))) {
    return Failure(io, self.name, out.error());
  }
  std::fprintf(io.out, "%s: %lld bytes, driver code %08lld\n", ShowPath(path).c_str(), size, code);
  return kExitOk;
}

}  // namespace mvra::cli
