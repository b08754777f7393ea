// mvra report RECORD...|FOLDER -o FILE.html: the office's printed report
// of many records, with the rule findings over them. With --all-offices,
// the summary of every office's rows the catalog server holds.
#include <cstdio>
#include <string>
#include <vector>

#include "app/catalog/fleet_read.h"
#include "app/catalog/rule_cache.h"
#include "app/options/range.h"
#include "app/options/record_filter.h"
#include "app/output/nothing.h"
#include "app/output/output_writer.h"
#include "app/render/html_report.h"
#include "app/render/left_out.h"
#include "app/render/text.h"
#include "app/rules/record_check.h"
#include "app/session/library.h"
#include "app/session/record_set.h"
#include "app/session/fleet_report.h"
#include "app/session/report_run.h"
#include "command.h"

namespace mvra::cli {

namespace {

constexpr const char* kPlainOptions[] = {"--output", "--driver", "--car", kFromOption,
                                         kToOption,  kIniOption, kLogOption};
constexpr const char* kSummaryFlag = "--summary";
constexpr const char* kAllOfficesFlag = "--all-offices";
constexpr const char* kFlags[] = {kForceFlag, kSummaryFlag, kAllOfficesFlag};

// The fleet's report from the catalog server's rows: no record file is
// opened (they are in their offices), so it is a summary.
int FleetReport(const Output& io, const char* command, const ParsedArgs& parsed,
                const std::string& out_path, const RecordFilter& filter,
                const rules::Thresholds& limits, const std::string& period) {
  OutputWriter out;
  if (!out.Open(out_path, {.force = parsed.HasFlag(kForceFlag),
                           .inputs = {},
                           .data_folder = LocalPath(DataFolder())})) {
    return Failure(io, command, out.error());
  }
  FleetRows fleet;
  if (const int rc = ReadFleetFor(io, command, SettingsFile(), &fleet); rc != kExitOk) return rc;
  FleetListing listing = ListFleet(fleet, ListFilter{filter, false}, "");
  std::vector<OfficeCheck> checks;
  std::string error;
  if (!CheckFleet(listing, limits, &checks, &error)) return Failure(io, command, error);
  SayUnreadable(io, command, listing);
  if (checks.empty()) {
    return NothingToDo(io, command,
                       WhyNoneTaken(filter, "no record of any office matches the filters and "
                                            "the window") +
                           "; no report written");
  }
  NoMatchTexts held = NoMatch();
  held.current = nullptr;  // each office's codes are its own masters'
  ReportHeading heading = ReportHeadingFor(period, true);
  Sink sink(&out);
  const FleetReportCounts counts =
      WriteFleetReport(sink, checks, limits, heading, listing.left_out, held);
  if (!sink.Flush() || !out.Commit()) return Failure(io, command, out.error());
  std::fprintf(io.out, "report written: %s (%zu records of %zu office%s, %zu finding%s; a summary "
               "without record pages)\n",
               ShowPath(out_path).c_str(), counts.records, checks.size(),
               checks.size() == 1 ? "" : "s", counts.findings, counts.findings == 1 ? "" : "s");
  PrintLeftOut(io, command, listing.left_out);
  return kExitOk;
}

}  // namespace

bool WantsHtmlReport(std::span<const std::string> args) {
  for (const std::string& a : args) {
    if (a == "-o" || a == "--output" || a.rfind("--output=", 0) == 0 || a == kSummaryFlag ||
        a == kAllOfficesFlag) {
      return true;
    }
  }
  return false;
}

int RunHtmlReport(std::span<const std::string> raw, const Output& io) {
  const Command& self = *FindCommand("report");
  std::vector<std::string> args(raw.begin(), raw.end());
  for (std::string& a : args) {
    if (a == "-o") a = "--output";
  }
  const std::vector<const char*> options = CheckOptions(kPlainOptions);
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, options, &parsed, &error, kFlags)) return UsageError(io, self, error);
  const std::string out_path = parsed.Get("--output", "");
  if (out_path.empty() || out_path.rfind("--", 0) == 0) {
    return UsageError(io, self, "-o FILE.html needs a file name");
  }
  const bool all_offices = parsed.HasFlag(kAllOfficesFlag);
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
    const std::string period =
        ReportPeriod(filter.range, parsed.Has(kFromOption), parsed.Has(kToOption));
    return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
      return FleetReport(io, self.name, parsed, out_path, filter, limits, period);
    });
  }
  std::vector<std::string> files;
  if (!CollectRecordFiles(parsed.positional, &files, &error)) {
    return Failure(io, self.name, error);
  }
  const std::string period = ReportPeriod(filter.range, parsed.Has(kFromOption), parsed.Has(kToOption));

  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    // Refused before any record is read.
    OutputWriter out;
    if (!out.Open(out_path, {.force = parsed.HasFlag(kForceFlag),
                             .inputs = files,
                             .data_folder = LocalPath(DataFolder())})) {
      return Failure(io, self.name, out.error());
    }
    const CachedRecords cached = LoadCachedRules(io, self.name, parsed, limits);
    const ReportHeading heading = ReportHeadingFor(period, parsed.HasFlag(kSummaryFlag));
    const HtmlReport report =
        MakeHtmlReport(io, self.name, files, filter, limits, heading, cached, out);
    if (report.selected == 0) {
      NoteVanished(io, self.name, report.left_out);
      if (report.failures > 0) return kExitFailure;  // each said why
      return NothingToDo(io, self.name,
                         WhyNoneTaken(filter, "no record file matches the filters and the window (" +
                                                  std::to_string(report.looked_at) + " record file" +
                                                  (report.looked_at == 1 ? "" : "s") +
                                                  " looked at)") +
                             "; no report written");
    }
    // Committed whole or not at all: a reader of the old report never sees
    // half of the new one.
    if (!report.written || !out.Commit()) return Failure(io, self.name, out.error());
    std::fprintf(io.out, "report written: %s (%zu record file%s, %zu finding%s%s)\n",
                 ShowPath(out_path).c_str(), report.records, report.records == 1 ? "" : "s",
                 report.findings, report.findings == 1 ? "" : "s",
                 heading.summary ? "; a summary without record pages" : "");
    PrintLeftOut(io, self.name, report.left_out);
    return report.failures == 0 ? kExitOk : kExitFailure;
  });
}

}  // namespace mvra::cli
