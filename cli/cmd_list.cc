// mvra list [FOLDER] [--driver CODE] [--car CODE] [--from DATE] [--to DATE]
//           [--by driver|car|day] [--per day|week|month] [--matrix] [--24h]
//           [--json|--csv] [rule limits as check takes them]:
// one row per record file at or below FOLDER (by default where imports put
// them): date, driver and car with their names, start, end, distance,
// maximum speed, running time and longest continuous driving; with --by,
// totals per driver, car or day instead; with --by driver|car --per, the
// working time of each driver or car by period; with --matrix, driver x
// day. Answers from the catalog, which it first brings up to date (only
// new or changed files are decoded). With --all-offices, from the rows of
// every office the catalog server holds, each with its office.
#include <cstdio>
#include <string>
#include <vector>

#include "app/catalog/catalog_sync.h"
#include "app/catalog/fleet_read.h"
#include "app/catalog/listing.h"
#include "app/catalog/rule_cache.h"
#include "app/options/range.h"
#include "app/output/nothing.h"
#include "app/output/say.h"
#include "app/render/left_out.h"
#include "app/render/period_view.h"
#include "app/render/record_list.h"
#include "app/rules/periods.h"
#include "app/session/library.h"
#include "command.h"

namespace mvra::cli {
namespace {

constexpr const char* kPlainOptions[] = {"--driver", "--car", kFromOption, kToOption, "--by",
                                         "--per",    kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--json", "--csv", "--24h", "--matrix", "--all-offices"};

// The fleet's listing from the catalog server: nothing local is read, no
// record file opened.
int ListAllOffices(const Output& io, const char* command, const ListFilter& filter,
                   const std::string& by, bool json, bool csv) {
  FleetRows fleet;
  if (const int rc = ReadFleetFor(io, command, SettingsFile(), &fleet); rc != kExitOk) return rc;
  const FleetListing listing = ListFleet(fleet, filter, "");
  SayUnreadable(io, command, listing);
  // Each office's codes are its own masters': names as its records hold them.
  NoMatchTexts held = NoMatch();
  held.current = nullptr;
  if (csv) {
    const std::string text = RecordListCsv(by, listing.rows, nullptr, listing.offices);
    std::fwrite(text.data(), 1, text.size(), io.out);
  }
  if (json) {
    const std::string text =
        RecordListJson("", by, listing.rows, listing.left_out, {}, nullptr, listing.offices);
    std::fwrite(text.data(), 1, text.size(), io.out);
  }
  if (listing.rows.empty()) {
    return NothingToDo(io, command,
                       fleet.offices.empty()
                           ? std::string("the catalog server holds no records of any office")
                           : WhyNoneTaken(filter.records,
                                          "no record of any office matches the filters and the "
                                          "window"));
  }
  if (json || csv) return kExitOk;
  if (by.empty()) {
    PrintRecordRows(io.out, held, listing.rows, filter.day_records, listing.offices);
  } else {
    std::vector<RecordTotal> totals;
    std::vector<std::string> offices;
    for (const OfficeTotals& o : FleetTotalsBy(by, listing)) {
      for (const RecordTotal& t : o.totals) {
        totals.push_back(t);
        offices.push_back(o.office);
      }
    }
    PrintRecordTotals(io.out, held, by, totals, offices);
  }
  PrintLeftOut(io, command, listing.left_out);
  return kExitOk;
}

}  // namespace

int RunList(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("list");
  const std::vector<const char*> options = CheckOptions(kPlainOptions);
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, options, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() > 1) return UsageError(io, self, "at most one FOLDER expected");
  ListFilter filter;
  if (!ParseListFilter(parsed, &filter, &error)) return UsageError(io, self, error);
  rules::Thresholds limits;
  if (!ParseThresholds(parsed, &limits, &error)) return UsageError(io, self, error);
  const std::string by = parsed.Get("--by", "");
  const bool json = parsed.HasFlag("--json");
  const bool csv = parsed.HasFlag("--csv");
  if (json && csv) return UsageError(io, self, "--json and --csv: choose one");
  const bool matrix = parsed.HasFlag("--matrix");
  const std::string per_name = parsed.Get("--per", "");
  Period per = Period::kDay;
  const bool by_period = parsed.Has("--per");
  if (by_period && !PeriodOfName(per_name, &per)) {
    return UsageError(io, self, "--per is day, week or month");
  }
  if (by_period && by != "driver" && by != "car") {
    return UsageError(io, self, "--per needs --by driver or --by car");
  }
  if (matrix && json) return UsageError(io, self, "--matrix is text or --csv");
  if (matrix && (by_period || !by.empty())) {
    return UsageError(io, self, "--matrix is drivers by day: leave out --by and --per");
  }
  std::int64_t first_day = 0;
  std::int64_t last_day = 0;
  if (!MatrixDaysOfWindow(filter.records.range.lStart, filter.records.range.lEnd, &first_day,
                          &last_day) &&
      matrix) {
    return UsageError(io, self, "--matrix shows at most 366 days: narrow --from and --to");
  }
  const bool checked = by_period || matrix;
  if (parsed.HasFlag("--all-offices")) {
    if (!parsed.positional.empty()) {
      return UsageError(io, self, "--all-offices reads the catalog server: leave out FOLDER");
    }
    if (checked) {
      return UsageError(io, self, "--per and --matrix are one office's: with --all-offices take --by");
    }
    return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
      return ListAllOffices(io, self.name, filter, by, json, csv);
    });
  }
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
                           /*read_only_ok=*/true, /*with_rules=*/checked)) {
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
    if (checked && !rows.empty()) {
      // The figures and findings of check over the rows' operations.
      const CheckedRecords records = ChecksOfEntries(io, self.name, rows, limits);
      const CheckOutcome outcome = CheckAll(records.checked, limits);
      std::string text;
      if (matrix) {
        const DayMatrix m = MatrixOf(records.checked, outcome.findings, first_day, last_day);
        if (csv) text = MatrixCsv(NoMatch(), m);
        if (!csv) PrintMatrixText(io.out, NoMatch(), m);
      } else {
        const Whose whose = by == "car" ? Whose::kCar : Whose::kDriver;
        const PeriodTotals totals = TotalsByPeriod(records.checked, outcome.findings, whose, per);
        if (json) text = PeriodJson(NoMatch(), folder, whose, per_name, totals, left_out);
        if (csv) text = PeriodCsv(NoMatch(), whose, totals);
        if (!json && !csv) PrintPeriodText(io.out, NoMatch(), whose, totals);
      }
      std::fwrite(text.data(), 1, text.size(), io.out);
      if (json || csv) {
        NoteVanished(io, self.name, left_out);
      } else {
        PrintLeftOut(io, self.name, left_out);
      }
      return records.left_out.unreadable.empty() ? kExitOk : kExitFailure;
    }
    if (csv && !checked) {
      const std::string text = RecordListCsv(by, rows, NoMatch().current.get());
      std::fwrite(text.data(), 1, text.size(), io.out);
      NoteVanished(io, self.name, left_out);
    }
    if (json && !checked) {
      const std::string text = RecordListJson(folder, by, rows, left_out, {}, NoMatch().current.get());
      std::fwrite(text.data(), 1, text.size(), io.out);
      NoteVanished(io, self.name, left_out);
    }
    if (rows.empty()) {
      if ((!json && !csv) || checked) NoteVanished(io, self.name, left_out);
      return NothingToDo(io, self.name,
                         entries.empty()
                             ? "no record files under " + folder
                             : WhyNoneTaken(filter.records, "no record file under " + folder +
                                                                " matches the filters and the window"));
    }
    if (json || csv) return kExitOk;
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
