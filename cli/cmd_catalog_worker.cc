// mvra catalog-worker --ini INIFILE --log STEM FILE...: not for people (it
// is in no help). A catalog refresh of many files starts a few of these,
// each decoding its share of the files; each file's catalog entry goes to
// the output in the framed form the parent reads (app/catalog/entry_wire.h).
// Exit status 0 when every frame was written.
#include <cstdlib>
#include <string>

#include "app/catalog/decode_workers.h"
#include "app/session/library.h"
#include "command.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {kIniOption, kLogOption};

}  // namespace

int RunCatalogWorker(std::span<const std::string> args, const Output& io) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error) || !parsed.Has(kIniOption)) return kExitUsage;
  std::span<const std::string> files = parsed.positional;
  // For the tests of a worker that fails: the frames of the first N files
  // only, then failure.
  bool fail = false;
  if (const char* n = std::getenv("MVRA_TEST_CATALOG_WORKER_FAILS_AFTER"); n != nullptr) {
    const std::size_t after = std::strtoul(n, nullptr, 10);
    if (after < files.size()) {
      files = files.first(after);
      fail = true;
    }
  }
  return WithLibrary(kCatalogWorkerCommand, parsed, io, [&](std::int32_t) {
    if (!WriteEntryFrames(files, io.out) || fail) return kExitFailure;
    return kExitOk;
  });
}

}  // namespace mvra::cli
