// The HTML report of many records, made in two passes so that no
// record's series is kept while the others are read: the rules over all
// records first, then a page per record, each written out as it is made.
#ifndef MVRA_APP_SESSION_REPORT_RUN_H_
#define MVRA_APP_SESSION_REPORT_RUN_H_

#include <cstddef>
#include <span>
#include <string>

#include "app/catalog/rule_cache.h"
#include "app/options/record_filter.h"
#include "app/output/io.h"
#include "app/output/output_writer.h"
#include "app/render/html_report.h"
#include "app/rules/rules.h"
#include "app/session/record_set.h"

namespace mvra::app {

struct HtmlReport {
  bool written = false;       // the whole page is in the output, not committed yet
  std::size_t looked_at = 0;  // record files after each operation was taken once
  std::size_t selected = 0;   // of those, the ones the filter took and the first pass read
  std::size_t records = 0;    // record files in the report (each with a page, but in a summary)
  std::size_t findings = 0;
  LeftOut left_out;
  int failures = 0;  // record files that could not be read, each said on err
};

// The heading of a report made now (the library must be open): the office
// and the stamps from the command's settings file, today's date on this
// computer's clock, `period` (ReportPeriod) and `summary` as given.
ReportHeading ReportHeadingFor(const std::string& period, bool summary);

// Reads `files` for `command` (the library must be open) and writes the
// report of those `filter` takes, with the findings of `limits`, to `out`
// (opened; the caller commits it when `written`). The first pass takes a
// record from `cached` (LoadCachedRules) where check would. Nothing is written when
// `selected` is 0; a failed write leaves `written` false and the reason in
// out.error(). `heading` heads the pages; with `heading.summary` the
// report has no record pages, and `records` counts the record files it covers.
HtmlReport MakeHtmlReport(const Output& io, const char* command,
                          std::span<const std::string> files, const RecordFilter& filter,
                          const rules::Thresholds& limits, const ReportHeading& heading,
                          const CachedRecords& cached, OutputWriter& out);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_REPORT_RUN_H_
