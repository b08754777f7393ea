// The printed report of the whole fleet from the catalog server's rows: a
// summary (no record pages: the record files are in their offices) whose
// cover counts and lists every office's findings, each record file named
// with its office, then each office's driver-day pages headed with the
// office's name.
#ifndef MVRA_APP_SESSION_FLEET_REPORT_H_
#define MVRA_APP_SESSION_FLEET_REPORT_H_

#include <cstddef>
#include <vector>

#include "app/catalog/fleet_rows.h"
#include "app/output/sink.h"
#include "app/render/html_report.h"
#include "app/session/master_names.h"

namespace mvra::app {

struct FleetReportCounts {
  std::size_t records = 0;
  std::size_t findings = 0;
};

// Writes the report of `checks` to `sink`; `heading.office` heads the
// cover, each office's name its own pages.
FleetReportCounts WriteFleetReport(Sink& sink, const std::vector<OfficeCheck>& checks,
                                   const rules::Thresholds& limits, const ReportHeading& heading,
                                   const LeftOut& left_out, const NoMatchTexts& no_match);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_FLEET_REPORT_H_
