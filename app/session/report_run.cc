#include "app/session/report_run.h"

#include <utility>

#include "app/output/say.h"
#include "app/render/html_report.h"
#include "app/rules/record_check.h"
#include "app/session/library.h"
#include "app/session/record_read.h"
#include "mvra.h"

namespace mvra::app {

HtmlReport MakeHtmlReport(const Output& io, const char* command,
                          std::span<const std::string> files, const RecordFilter& filter,
                          const rules::Thresholds& limits, const std::string& period) {
  // Two passes, so that no record's series is kept while the others are
  // read: the rules over all records first, then a page per record.
  const NoMatchTexts no_match = NoMatch();
  const RecordSet set = OnePerOperation(files);
  HtmlReport report;
  report.looked_at = set.files.size();
  LeftOut left_out = set.left_out;
  std::vector<std::string> selected;
  std::vector<RecordCheck> checked;
  int failures = 0;
  for (const std::string& path : set.files) {
    if (path.size() >= MVRA_MAX_PATH) {
      Say(io, command, "%s: the path is longer than 259 bytes", ShownPath(path));
      ++failures;
      continue;
    }
    RecordData data;
    DecodeOptions options;
    options.limits = limits;
    const RecordRead read = ReadFiltered(io, command, path, filter, options, &data, &left_out);
    if (read == RecordRead::kFailed) ++failures;
    if (read != RecordRead::kTaken) continue;
    selected.push_back(path);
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
  std::vector<std::string> sections;
  std::vector<std::string> shown;
  for (const std::string& path : selected) {
    RecordData data;
    DecodeOptions options;
    options.distribution = true;
    options.limits = limits;
    const RecordRead read = ReadInWindow(io, command, path, filter.range, options, &data, &left_out);
    if (read == RecordRead::kFailed) ++failures;
    if (read != RecordRead::kTaken) continue;
    shown.push_back(path);
    std::vector<FindingRow> own;
    if (!data.day24) {
      for (const FindingRow& f : findings) {
        if (f.file == path) own.push_back(f);
      }
    }
    sections.push_back(RenderRecordSection(data, own, limits,
                                           static_cast<int>(sections.size()) + 1, no_match));
  }
  KeepDuplicatesOf(shown, &left_out);
  report.html = RenderHtmlReport(sections, checked, findings, limits, period, left_out, no_match);
  report.records = sections.size();
  report.findings = findings.size();
  report.left_out = std::move(left_out);
  report.failures = failures;
  return report;
}

}  // namespace mvra::app
