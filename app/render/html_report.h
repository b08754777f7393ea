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
#include "app/rules/record_check.h"
#include "app/rules/rules.h"
#include "app/session/master_names.h"
#include "app/session/record_set.h"
#include "mvra.h"

namespace mvra::app {

// One record's page, from its decode (with its distribution) and the
// findings that name the record.
std::string RenderRecordSection(const RecordData& data, std::span<const FindingRow> findings,
                                const rules::Thresholds& limits, int number,
                                const NoMatchTexts& no_match);

// The document is made in order and written as it is made: the cover
// with what was left out and the rules (RenderReportCover), the record
// pages (as RenderRecordSection makes them), then a page per driver and
// day (WriteDayPages), which ends the document.
std::string RenderReportCover(std::size_t records, std::span<const FindingRow> findings,
                              const rules::Thresholds& limits, const std::string& period,
                              const LeftOut& left_out, const NoMatchTexts& no_match);
// The number of each record's page (its anchor "record-N") by path; a
// record without one has no page in the document.
using RecordPages = std::unordered_map<std::string, int>;
void WriteDayPages(Sink& sink, std::span<const RecordCheck> checked,
                   std::span<const FindingRow> findings, const rules::Thresholds& limits,
                   const RecordPages& pages, const NoMatchTexts& no_match);

// UTF-8 text as HTML: markup characters escaped, a byte that is no UTF-8
// shown as "\\xNN".
std::string HtmlEscape(const std::string& utf8);
// Text as HTML: markup characters escaped; code page 932 shown as UTF-8.
std::string HtmlText(const std::string& cp932);

// The report's line for the window: "Period: whole records." without one,
// else "Period: FROM to TO." with "open" for a bound not given.
std::string ReportPeriod(const MVRA_RANGE_TIME& range, bool from_given, bool to_given);
// A path as HTML: as FilePath shows it, markup characters escaped.
std::string HtmlPath(const std::string& path);

// `mvra report RECORD...|FOLDER -o FILE.html [...]`.

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_HTML_REPORT_H_
