#include "app/session/fleet_report.h"

#include <string>

#include "app/render/html_text.h"
#include "app/render/text.h"

namespace mvra::app {
namespace {

// An office's name as a heading holds text: code page 932. Names are
// UTF-8 on the server; one the code page cannot hold stays as it is.
std::string HeadingText(const std::string& office) {
  std::string cp932;
  return TypedText(office, &cp932) ? cp932 : office;
}

}  // namespace

FleetReportCounts WriteFleetReport(Sink& sink, const std::vector<OfficeCheck>& checks,
                                   const rules::Thresholds& limits, const ReportHeading& heading,
                                   const LeftOut& left_out, const NoMatchTexts& no_match) {
  FleetReportCounts counts;
  // The cover's findings name their files with the office that has them.
  // No page links to another: driver-day pages of two offices may share
  // a driver's code and a day.
  std::vector<FindingRow> findings;
  for (const OfficeCheck& c : checks) {
    counts.records += c.checked.size();
    for (FindingRow f : c.outcome.findings) {
      // The report names a record file by its name alone: "OFFICE: NAME".
      f.file = c.office + ": " + std::string(PathFileName(f.file));
      if (!f.other_file.empty()) {
        f.other_file = c.office + ": " + std::string(PathFileName(f.other_file));
      }
      findings.push_back(std::move(f));
    }
  }
  counts.findings = findings.size();
  ReportHeading cover = heading;
  cover.summary = true;
  const ReportAnchors none;
  sink.Put(RenderReportCover(counts.records, findings, limits, cover, left_out, none, no_match));
  for (const OfficeCheck& c : checks) {
    ReportHeading own = cover;
    own.office = HeadingText(c.office);
    sink.Put("<h2 class=\"office-pages\">Office " + HtmlPath(c.office) + "</h2>\n");
    WriteDayPages(sink, c.checked, c.outcome.findings, limits, own, none, no_match);
  }
  sink.Put(kReportEnd);
  return counts;
}

}  // namespace mvra::app
