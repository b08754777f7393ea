// mvra list [FOLDER] [--driver CODE] [--car CODE] [--from DATE] [--to DATE]
//           [--by driver|car|day] [--24h] [--json]:
// one row per record file at or below FOLDER (by default where imports put
// them): date, driver and car with their names, start, end, distance,
// maximum speed, running time and longest continuous driving; with --by,
// totals per driver, car or day instead. Answers from the catalog, which it
// first brings up to date (only new or changed files are decoded).
#include <cstdio>
#include <string>
#include <vector>

#include "app/catalog/catalog_sync.h"
#include "app/catalog/listing.h"
#include "app/options/range.h"
#include "app/output/nothing.h"
#include "app/output/say.h"
#include "app/render/left_out.h"
#include "app/render/record_list.h"
#include "app/session/library.h"
#include "command.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--driver", "--car", kFromOption, kToOption, "--by",
                                    kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--json", "--24h"};

}  // namespace

int RunList(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("list");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() > 1) return UsageError(io, self, "at most one FOLDER expected");
  ListFilter filter;
  if (!ParseListFilter(parsed, &filter, &error)) return UsageError(io, self, error);
  const std::string by = parsed.Get("--by", "");
  const bool json = parsed.HasFlag("--json");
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
    if (!ReadCatalogFolder(io, self.name, place, folder, files, false, &counts, &entries,
                           /*read_only_ok=*/true)) {
      return kExitFailure;
    }
    if (counts.busy > 0) {
      Say(io, self.name,
          "%zu record file%s held open by another program and left out; list again to see %s",
          counts.busy, Plural(counts.busy, " was", "s were"), Plural(counts.busy, "it", "them"));
    }
    const Listing listing = ListEntries(io, self.name, entries, filter);
    const std::vector<const CatalogEntry*>& rows = listing.rows;
    const LeftOut& left_out = listing.left_out;
    if (json) {
      const std::string text = RecordListJson(folder, by, rows, left_out);
      std::fwrite(text.data(), 1, text.size(), io.out);
      NoteVanished(io, self.name, left_out);
    }
    if (rows.empty()) {
      if (!json) NoteVanished(io, self.name, left_out);
      return NothingToDo(io, self.name,
                         entries.empty()
                             ? "no record files under " + folder
                             : WhyNoneTaken(filter.records, "no record file under " + folder +
                                                                " matches the filters and the window"));
    }
    if (json) return kExitOk;
    if (by.empty()) {
      PrintRecordRows(io.out, NoMatch(), rows, filter.day_records);
    } else {
      PrintRecordTotals(io.out, NoMatch(), by, TotalsBy(by, rows));
    }
    PrintLeftOut(io, self.name, left_out);
    return kExitOk;
  });
}

}  // namespace mvra::cli
