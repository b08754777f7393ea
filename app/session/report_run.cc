#include "app/session/report_run.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/catalog/record_figures.h"
#include "app/output/say.h"
#include "app/output/sink.h"
#include "app/render/html_report.h"
#include "app/render/period_view.h"
#include "app/rules/periods.h"
#include "app/rules/record_check.h"
#include "app/session/library.h"
#include "app/session/record_read.h"
#include "app/session/settings.h"
#include "mvra.h"

namespace mvra::app {

ReportHeading ReportHeadingFor(const std::string& period, bool summary) {
  const ReportSettings settings = ReadReportSettings(SettingsFile());
  ReportHeading h;
  h.office = settings.office;
  h.left_stamp = settings.left_stamp;
  h.right_stamp = settings.right_stamp;
  h.period = period;
  h.summary = summary;
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now); local != nullptr) {
    char date[48];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local->tm_year + 1900, local->tm_mon + 1,
                  local->tm_mday);
    h.printed = date;
  }
  return h;
}

HtmlReport MakeHtmlReport(const Output& io, const char* command,
                          std::span<const std::string> files, const RecordFilter& filter,
                          const rules::Thresholds& limits, const ReportHeading& heading,
                          const CachedRecords& cached, OutputWriter& out) {
  // Two passes, so that no record's series is kept while the others are
  // read: the rules over all records first, then a page per record.
  const NoMatchTexts no_match = NoMatch();
  const RecordSet set = OnePerOperation(files);
  HtmlReport report;
  report.looked_at = set.files.size();
  LeftOut left_out = set.left_out;
  std::vector<std::string> selected;
  // The record pages follow the day pages: by driver, then start.
  std::unordered_map<std::string, std::pair<std::int32_t, std::uint32_t>> order_of;
  std::vector<RecordCheck> checked;
  int failures = 0;
  for (const std::string& path : set.files) {
    if (path.size() >= MVRA_MAX_PATH) {
      Say(io, command, "%s: the path is longer than 259 bytes", ShownPath(path));
      ++failures;
      continue;
    }
    // As check takes them: from the catalog where it holds the file as it
    // is now and the window leaves the record whole.
    const CatalogEntry* e = CachedFor(cached, path);
    if (e != nullptr && !filter.Takes(e->figures.info)) continue;
    if (e != nullptr && LeavesWhole(*e, filter.range)) {
      selected.push_back(path);
      const RecordFigures& f = e->figures;
      order_of[path] = {f.info.lDriverCode, f.start};
      if (!e->rules.day24) {
        checked.push_back(CheckFromRuleData(path, f.info, f.start, f.end, f.distance, e->rules));
      }
      continue;
    }
    RecordData data;
    DecodeOptions options;
    options.limits = limits;
    const RecordRead read = ReadFiltered(io, command, path, filter, options, &data, &left_out);
    if (read == RecordRead::kFailed) ++failures;
    if (read != RecordRead::kTaken) continue;
    selected.push_back(path);
    order_of[path] = {data.info.lDriverCode, data.start};
    if (!data.day24) checked.push_back(CheckRecord(data, limits));
  }
  report.selected = selected.size();
  if (selected.empty()) {
    report.left_out = std::move(left_out);
    report.failures = failures;
    return report;
  }
  const CheckOutcome outcome = CheckAll(checked, limits);
  const std::vector<FindingRow>& findings = outcome.findings;
  // The matrix shows the days of the window, else those of the records.
  std::int64_t first_day = 1;
  std::int64_t last_day = 0;
  if (filter.range.lStart != 0 || filter.range.lEnd != 0) {
    first_day = filter.range.lStart / 86400;
    last_day = filter.range.lEnd / 86400;
  }
  // The findings of each record, in the order of all findings.
  std::unordered_map<std::string, std::vector<FindingRow>> findings_of;
  for (const FindingRow& f : findings) findings_of[f.file].push_back(f);

  std::stable_sort(selected.begin(), selected.end(),
                   [&](const std::string& a, const std::string& b) {
                     return std::tie(order_of[a], a) < std::tie(order_of[b], b);
                   });

  // The cover counts the record pages and lists what was left out, which
  // the second pass learns only as it reads. It is written as though every
  // record read again as it did in the first pass; should one not (changed
  // or gone in between), the page is started again without it, with what
  // that read noted. A summary reads nothing again: it has no record pages.
  std::vector<std::string> expected = std::move(selected);
  for (;;) {
    LeftOut cover_left_out = left_out;
    KeepDuplicatesOf(expected, &cover_left_out);
    const ReportAnchors anchors =
        AnchorsOf(checked, heading.summary ? std::span<const std::string>{}
                                           : std::span<const std::string>(expected));
    Sink sink(&out);
    sink.Put(RenderReportCover(expected.size(), findings, limits, heading, cover_left_out,
                               anchors, no_match));
    sink.Put("<section class=\"matrix\">\n<h2>Drivers by day</h2>\n" +
             MatrixHtml(no_match, MatrixOf(checked, findings, first_day, last_day)) +
             "</section>\n");
    WriteDayPages(sink, checked, findings, limits, heading, anchors, no_match);
    std::vector<std::string> shown;
    bool as_expected = true;
    if (heading.summary) shown = expected;
    for (std::size_t k = 0; !heading.summary && k < expected.size(); ++k) {
      const std::string& path = expected[k];
      RecordData data;
      DecodeOptions options;
      options.distribution = true;
      options.limits = limits;
      const RecordRead read =
          ReadInWindow(io, command, path, filter.range, options, &data, &left_out);
      if (read == RecordRead::kFailed) ++failures;
      if (read != RecordRead::kTaken) {
        as_expected = false;
        continue;
      }
      shown.push_back(path);
      if (!as_expected) continue;  // the page is made again
      const auto own = findings_of.find(path);
      sink.Put(RenderRecordSection(data,
                                   data.day24 || own == findings_of.end()
                                       ? std::span<const FindingRow>{}
                                       : std::span<const FindingRow>(own->second),
                                   limits, static_cast<int>(k + 1), anchors, no_match));
      if (!sink.Flush()) break;
    }
    if (as_expected || !sink.Flush()) {
      if (as_expected) sink.Put(kReportEnd);
      report.written = sink.Flush() && as_expected;
      report.records = shown.size();
      KeepDuplicatesOf(shown, &left_out);
      break;
    }
    if (!out.Restart()) break;
    expected = std::move(shown);
  }
  report.findings = findings.size();
  report.left_out = std::move(left_out);
  report.failures = failures;
  return report;
}

}  // namespace mvra::app
