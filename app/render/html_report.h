// The office's printed report: one self-contained HTML file (no script,
// nothing fetched, A4 pages) with a page per record file (summary with
// names, a chart of speed, engine revolutions and distance with the stops,
// the maximum speed, the speed limit, long continuous driving and speeding
// marked, and the speed x engine distribution as a heat map), then a page
// per driver and day with the day's totals and rule findings.
#ifndef MVRA_APP_RENDER_HTML_REPORT_H_
#define MVRA_APP_RENDER_HTML_REPORT_H_

#include <cstddef>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/options/args.h"
#include "app/output/io.h"
#include "app/output/sink.h"
#include "app/render/html_text.h"
#include "app/rules/record_check.h"
#include "app/rules/rules.h"
#include "app/session/master_names.h"
#include "app/session/record_set.h"
#include "mvra.h"

namespace mvra::app {

// What heads every printed page and signs each driver-day page.
struct ReportHeading {
  std::string office;       // code page 932, as the settings hold it; may be empty
  std::string period;       // the window, as ReportPeriod gives it
  std::string printed;      // the date the report was made, "YYYY-MM-DD"
  std::string left_stamp;   // code page 932: the approval stamps' labels
  std::string right_stamp;
  bool summary = false;     // no record pages
};

// Where a finding's link goes: its record's page ("#record-N"), or where
// the report has none, the driver-day page of the day the record starts.
struct ReportAnchors {
  std::unordered_map<std::string, int> record_pages;         // path -> N
  std::unordered_map<std::string, std::string> day_pages;    // path -> the day page's id
  std::string Of(const FindingRow& finding) const;           // "" for neither
};
// The anchors of a report whose record pages are `record_pages` in order
// (numbered from 1) and whose driver-day pages are those of `checked`.
ReportAnchors AnchorsOf(std::span<const RecordCheck> checked,
                        std::span<const std::string> record_pages);

// One record's page, from its decode (with its distribution) and the
// findings that name the record.
std::string RenderRecordSection(const RecordData& data, std::span<const FindingRow> findings,
                                const rules::Thresholds& limits, int number,
                                const ReportAnchors& anchors, const NoMatchTexts& no_match);

// The document is made in order and written as it is made: the cover
// with what was left out, the findings counted by driver and rule, the
// rules and every finding (RenderReportCover), a page per driver and day
// (WriteDayPages), then the record pages (as RenderRecordSection makes
// them), and kReportEnd.
std::string RenderReportCover(std::size_t records, std::span<const FindingRow> findings,
                              const rules::Thresholds& limits, const ReportHeading& heading,
                              const LeftOut& left_out, const ReportAnchors& anchors,
                              const NoMatchTexts& no_match);
void WriteDayPages(Sink& sink, std::span<const RecordCheck> checked,
                   std::span<const FindingRow> findings, const rules::Thresholds& limits,
                   const ReportHeading& heading, const ReportAnchors& anchors,
                   const NoMatchTexts& no_match);
inline constexpr const char* kReportEnd = "</body>\n</html>\n";


// The report's line for the window: "Period: whole records." without one,
// else "Period: FROM to TO." with "open" for a bound not given.
std::string ReportPeriod(const MVRA_RANGE_TIME& range, bool from_given, bool to_given);

// `mvra report RECORD...|FOLDER -o FILE.html [...]`.

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_HTML_REPORT_H_
