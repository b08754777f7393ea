// mvra check RECORD...|FOLDER: the working-time and driving-rule report
// over one record file or a whole period: every rule with its limit, the
// continuous driving stretches of each record, and every finding with its
// driver, car, time span, figure and record file. With --all-offices, over
// the rows of every office the catalog server holds, each office's records
// checked apart.
#include <cstdio>
#include <string>
#include <vector>

#include "app/catalog/fleet_read.h"
#include "app/catalog/rule_cache.h"
#include "app/options/range.h"
#include "app/options/record_filter.h"
#include "app/output/nothing.h"
#include "app/output/say.h"
#include "app/render/check_report.h"
#include "app/render/left_out.h"
#include "app/render/text.h"
#include "app/session/library.h"
#include "app/session/record_set.h"
#include "command.h"
#include "mvra.h"

namespace mvra::cli {
namespace {

constexpr const char* kPlainOptions[] = {"--driver", "--car", kFromOption, kToOption,
                                         kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--json", "--csv", "--no-catalog", "--all-offices"};

// The fleet's check from the catalog server's rows: nothing local is
// read, no record file opened.
int CheckAllOffices(const Output& io, const char* command, const RecordFilter& filter,
                    const rules::Thresholds& limits, bool json, bool csv) {
  FleetRows fleet;
  if (const int rc = ReadFleetFor(io, command, SettingsFile(), &fleet); rc != kExitOk) return rc;
  FleetListing listing = ListFleet(fleet, ListFilter{filter, false}, "");
  std::vector<OfficeCheck> checks;
  std::string error;
  if (!CheckFleet(listing, limits, &checks, &error)) return Failure(io, command, error);
  SayUnreadable(io, command, listing);
  std::vector<FindingRow> findings;
  std::vector<std::string> offices;
  FleetFindings(checks, &findings, &offices);
  if (json) std::fputs(CheckJson(limits, findings, listing.left_out, offices).c_str(), io.out);
  if (csv) std::fputs(CheckCsv(findings, offices).c_str(), io.out);
  if (checks.empty()) {
    return NothingToDo(io, command,
                       WhyNoneTaken(filter, "no operation record of any office matches the "
                                            "filters and the window"));
  }
  // As for files here: a record that could not be checked fails the check.
  const int rc = listing.left_out.unreadable.empty() ? kExitOk : kExitFailure;
  if (json || csv) return rc;
  NoMatchTexts held = NoMatch();
  held.current = nullptr;  // each office's codes are its own masters'
  for (const OfficeCheck& c : checks) {
    std::fprintf(io.out, "office %s\n", ShowPath(c.office).c_str());
    PrintCheckText(io.out, held, limits, c.checked, c.day_files, c.outcome);
  }
  PrintLeftOut(io, command, listing.left_out);
  return rc;
}

}  // namespace

int RunCheck(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("check");
  const std::vector<const char*> options = CheckOptions(kPlainOptions);
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, options, &parsed, &error, kFlags)) return UsageError(io, self, error);
  const bool all_offices = parsed.HasFlag("--all-offices");
  if (all_offices && !parsed.positional.empty()) {
    return UsageError(io, self, "--all-offices reads the catalog server: leave out RECORD and FOLDER");
  }
  if (!all_offices && parsed.positional.empty()) {
    return UsageError(io, self, "a RECORD file or FOLDER expected");
  }
  RecordFilter filter;
  rules::Thresholds limits;
  if (!ParseCheckArgs(parsed, &filter, &limits, &error)) return UsageError(io, self, error);
  if (all_offices) {
    const bool json = parsed.HasFlag("--json");
    const bool csv = parsed.HasFlag("--csv");
    if (json && csv) return UsageError(io, self, "--json and --csv: choose one");
    return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
      return CheckAllOffices(io, self.name, filter, limits, json, csv);
    });
  }
  std::vector<std::string> files;
  if (!CollectRecordFiles(parsed.positional, &files, &error)) {
    return Failure(io, self.name, error);
  }
  for (const std::string& f : files) {
    if (f.size() >= MVRA_MAX_PATH) {
      Say(io, self.name, "%s: the path is longer than 259 bytes", ShownPath(f));
      return kExitFailure;
    }
  }
  const bool json = parsed.HasFlag("--json");
  const bool csv = parsed.HasFlag("--csv");
  if (json && csv) return UsageError(io, self, "--json and --csv: choose one");
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    const CachedRecords cached = parsed.HasFlag("--no-catalog")
                                     ? CachedRecords{}
                                     : LoadCachedRules(io, self.name, parsed, limits);
    const RecordSet set = OnePerOperation(files, cached);
    const CheckedRecords records = GatherChecks(io, self.name, set, filter, limits, cached);
    const LeftOut& left_out = records.left_out;
    if (records.checked.empty() && left_out.unreadable.empty()) {
      NoteVanished(io, self.name, left_out);
      if (json) std::fputs(CheckJson(limits, {}, left_out).c_str(), io.out);
      if (csv) std::fputs(CheckCsv({}).c_str(), io.out);
      return NothingToDo(io, self.name,
                         WhyNoneTaken(filter,
                                      "no operation record file matches the filters and the "
                                      "window (" +
                                          std::to_string(set.files.size()) + " record file" +
                                          (set.files.size() == 1 ? "" : "s") + " looked at)"));
    }
    const CheckOutcome outcome = CheckAll(records.checked, limits);
    if (json || csv) {
      std::fputs(json ? CheckJson(limits, outcome.findings, left_out).c_str()
                      : CheckCsv(outcome.findings).c_str(),
                 io.out);
      NoteVanished(io, self.name, left_out);
    } else {
      PrintCheckText(io.out, NoMatch(), limits, records.checked, records.day_files, outcome);
      PrintLeftOut(io, self.name, left_out);
    }
    return left_out.unreadable.empty() ? kExitOk : kExitFailure;
  });
}

}  // namespace mvra::cli
