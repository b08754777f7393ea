// mvra import [--slot N] and mvra import-file SAVEDFILE: bring a card's
// recording (or a saved data file) into record files in the data folder
// and print the count and every saved path, as the library lists them.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "catalog_sync.h"
#include "command.h"
#include "library.h"
#include "mvra.h"

namespace mvra::cli {
namespace {

constexpr const char* kCardOptions[] = {"--slot", kIniOption, kLogOption};
constexpr const char* kFileOptions[] = {kIniOption, kLogOption};
constexpr std::int32_t kMoreFollow = 11;

// The saved-path list of the last import, walked one path at a time.
std::vector<std::string> SavedPaths() {
  std::vector<std::string> paths;
  for (std::int32_t n = 1; n <= 128; ++n) {
    char path[260] = {};
    const std::int32_t rc = MVRA_GetCardReadSaveFilePath(n, path);
    if (rc != 0 && rc != kMoreFollow) break;
    path[sizeof path - 1] = '\0';
    paths.emplace_back(path);
    if (rc == 0) break;
  }
  return paths;
}

void PrintPaths(const Output& io, const std::vector<std::string>& paths) {
  std::fprintf(io.out, "saved files: %zu\n", paths.size());
  for (const std::string& p : paths) std::fprintf(io.out, "%s\n", p.c_str());
}

// After a failure the files written before it stay in the data folder and
// in the list; they are shown so that nothing saved goes unnoticed.
int Report(const Output& io, const char* command, std::int32_t status, std::int32_t count) {
  if (status == 0) {
    PrintPaths(io, count > 0 ? SavedPaths() : std::vector<std::string>{});
    return kExitOk;
  }
  const std::vector<std::string> paths = SavedPaths();
  if (!paths.empty()) PrintPaths(io, paths);
  return LibraryFailure(io, command, "the import failed", status);
}

}  // namespace

int RunImport(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("import");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kCardOptions, &parsed, &error)) return UsageError(io, self, error);
  if (!parsed.positional.empty()) return UsageError(io, self, "unexpected " + parsed.positional[0]);
  long long slot = 1;
  if (parsed.Has("--slot") && !ParseNumber(parsed.Get("--slot", ""), 1, 2, &slot)) {
    return UsageError(io, self, "--slot is 1 or 2");
  }
  return WithLibrary(self.name, parsed, io, [&](std::int32_t rw) {
    std::int32_t count = 0;
    char first[260] = {};
    const std::int32_t rc = MVRA_CardRead(rw, static_cast<std::int32_t>(slot), &count, first);
    CatalogRecordsChanged(parsed, io, self.name, SavedPaths());
    return Report(io, self.name, rc, count);
  });
}

int RunImportFile(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("import-file");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kFileOptions, &parsed, &error)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one SAVEDFILE expected");
  const std::string& file = parsed.positional[0];
  if (file.size() >= 260) return UsageError(io, self, "SAVEDFILE is longer than 259 bytes");
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    std::int32_t count = 0;
    char first[260] = {};
    const std::int32_t rc = MVRA_DataRead(file.c_str(), &count, first);
    CatalogRecordsChanged(parsed, io, self.name, SavedPaths());
    return Report(io, self.name, rc, count);
  });
}

}  // namespace mvra::cli
