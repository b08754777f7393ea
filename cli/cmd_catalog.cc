// mvra catalog [FOLDER] [--rebuild]: brings the catalog of the data folder
// up to date with the record files at or below FOLDER (by default where
// imports put them): decodes what is new or changed, drops what is gone.
// --rebuild decodes every file again, and starts a new catalog when the
// old one is not a catalog of this mvra (the old file is kept beside it).
// With [Catalog] Server= set, the changes then go to the catalog server.
// mvra catalog --init-server [--print]: makes (or brings forward) the
// server's schema, run by the database's owner; --print shows the SQL.
// mvra catalog --add-office NAME --role ROLE: lets ROLE push for NAME.
#include <cstdio>
#include <string>
#include <vector>

#include "app/catalog/catalog_sync.h"
#include "app/catalog/server.h"
#include "app/output/say.h"
#include "app/render/catalog_view.h"
#include "app/session/library.h"
#include "command.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {kIniOption, kLogOption, "--add-office", "--role"};
constexpr const char* kFlags[] = {"--rebuild", "--json", "--init-server", "--print"};

// --init-server and --add-office: the owner's work on the server named by
// the settings' [Catalog] Server=.
int RunServerSetup(const Command& self, const ParsedArgs& parsed, const Output& io) {
  const bool init = parsed.HasFlag("--init-server");
  if (init && parsed.HasFlag("--print")) {
    const std::string script = ServerSchemaScript();
    std::fwrite(script.data(), 1, script.size(), io.out);
    return kExitOk;
  }
  if (!ServerBuiltIn()) {
    std::string why;
    (void)ServerConnection::Open("", &why);
    return Failure(io, self.name, why);
  }
  const CatalogPlace place = CatalogPlaceOf(parsed);
  if (place.server.server.empty()) {
    return Failure(io, self.name,
                   "no catalog server is set: give its connection string as [Catalog] Server= "
                   "in the settings file (--ini), the password in ~/.pgpass");
  }
  std::string message;
  const bool ok = init ? InitServer(place.server.server, &message)
                       : AddOffice(place.server.server, parsed.Get("--add-office", ""),
                                   parsed.Get("--role", ""), &message);
  if (!ok) return Failure(io, self.name, message);
  std::fprintf(io.out, "%s\n", message.c_str());
  return kExitOk;
}

}  // namespace

int RunCatalog(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("catalog");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() > 1) return UsageError(io, self, "at most one FOLDER expected");
  const bool setup = parsed.HasFlag("--init-server") || parsed.Has("--add-office");
  if (parsed.HasFlag("--print") && !parsed.HasFlag("--init-server")) {
    return UsageError(io, self, "--print goes with --init-server");
  }
  if (parsed.Has("--add-office") != parsed.Has("--role") ||
      (parsed.Has("--add-office") && (parsed.Get("--add-office", "").empty() ||
                                      parsed.Get("--role", "").empty()))) {
    return UsageError(io, self, "--add-office NAME and --role ROLE go together");
  }
  if (setup) {
    if (parsed.HasFlag("--init-server") && parsed.Has("--add-office")) {
      return UsageError(io, self, "--init-server and --add-office are separate runs");
    }
    if (!parsed.positional.empty() || parsed.HasFlag("--rebuild") || parsed.HasFlag("--json")) {
      return UsageError(io, self, "--init-server and --add-office take no FOLDER, --rebuild or --json");
    }
    return RunServerSetup(self, parsed, io);
  }
  const bool rebuild = parsed.HasFlag("--rebuild");
  CatalogPlace place;
  std::string folder;
  std::vector<RecordFile> files;
  if (const int rc = PrepareCatalogFolder(self.name, parsed, io, &place, &folder, &files);
      rc != kExitOk) {
    return rc;
  }
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    RefreshCounts counts;
    std::vector<CatalogEntry> entries;
    if (!ReadCatalogFolder(io, self.name, place, folder, files, rebuild, &counts, &entries)) {
      return kExitFailure;
    }
    std::size_t unreadable = 0;
    for (const CatalogEntry& e : entries) {
      if (e.status == 0) continue;
      ++unreadable;
      Say(io, self.name, "%s: %s", ShownPath(e.path), ShownPath(e.problem));
    }
    // What changed goes to the server now, when it answers.
    if (!place.server.server.empty()) {
      if (const auto catalog = OpenCatalog(io, self.name, place, false)) {
        PushCatalogQueue(io, self.name, *catalog, place);
      }
    }
    if (parsed.HasFlag("--json")) {
      const std::string text = CatalogJson(place.catalog_file, folder, entries, counts);
      std::fwrite(text.data(), 1, text.size(), io.out);
      return kExitOk;
    }
    PrintCatalogSummary(io.out, place.catalog_file, folder, entries.size(), counts, unreadable);
    if (counts.busy > 0) {
      Say(io, self.name, "%zu record file%s held open by another program, left for the next run",
          counts.busy, Plural(counts.busy, " was", "s were"));
    }
    return kExitOk;
  });
}

}  // namespace mvra::cli
