// mvra report RECORD...|FOLDER -o FILE.html: the office's printed report
// of many records, with the rule findings over them.
#include "app/render/html_report.h"
#include <algorithm>
#include <cstdio>
#include "app/options/range.h"
#include "app/options/record_filter.h"
#include "app/output/say.h"
#include "app/session/record_read.h"
#include "app/output/nothing.h"
#include "app/session/expansion.h"
#include "app/render/format.h"
#include "app/session/library.h"
#include "app/output/output_writer.h"
#include "mvra.h"
#include "app/render/svg_chart.h"
#include "app/render/left_out.h"
#include "app/render/text.h"
#include "app/session/record_set.h"

#include "command.h"

namespace mvra::cli {

namespace {

constexpr const char* kPlainOptions[] = {"--output", "--driver", "--car", kFromOption,
                                         kToOption,  kIniOption, kLogOption};
constexpr const char* kFlags[] = {kForceFlag};

}  // namespace

bool WantsHtmlReport(std::span<const std::string> args) {
  for (const std::string& a : args) {
    if (a == "-o" || a == "--output" || a.rfind("--output=", 0) == 0) return true;
  }
  return false;
}

int RunHtmlReport(std::span<const std::string> raw, const Output& io) {
  const Command& self = *FindCommand("report");
  std::vector<std::string> args(raw.begin(), raw.end());
  for (std::string& a : args) {
    if (a == "-o") a = "--output";
  }
  std::vector<const char*> options(std::begin(kPlainOptions), std::end(kPlainOptions));
  for (const char* o : ThresholdOptions()) options.push_back(o);
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, options, &parsed, &error, kFlags)) return UsageError(io, self, error);
  const std::string out_path = parsed.Get("--output", "");
  if (out_path.empty() || out_path.rfind("--", 0) == 0) {
    return UsageError(io, self, "-o FILE.html needs a file name");
  }
  if (parsed.positional.empty()) return UsageError(io, self, "a RECORD file or FOLDER expected");
  RecordFilter filter;
  if (!ParseRecordFilter(parsed, &filter, &error)) return UsageError(io, self, error);
  const MVRA_RANGE_TIME& range = filter.range;
  rules::Thresholds limits;
  if (!ParseThresholds(parsed, &limits, &error)) return UsageError(io, self, error);
  std::vector<std::string> files;
  if (!CollectRecordFiles(parsed.positional, &files, &error)) {
    return Failure(io, self.name, error);
  }
  std::string period = "Period: whole records.";
  if (range.lStart != 0) {
    period = "Period: " + (parsed.Has(kFromOption) ? FormatTime(range.lStart) : "open") + " to " +
             (parsed.Has(kToOption) ? FormatTime(range.lEnd) : "open") + ".";
  }

  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    // Refused before any record is read.
    OutputWriter out;
    if (!out.Open(out_path, {.force = parsed.HasFlag(kForceFlag),
                             .inputs = files,
                             .data_folder = LocalPath(DataFolder())})) {
      return Failure(io, self.name, out.error());
    }
    // Two passes, so that no record's series is kept while the others are
    // read: the rules over all records first, then a page per record.
    const RecordSet set = OnePerOperation(files);
    LeftOut left_out = set.left_out;
    std::vector<std::string> selected;
    std::vector<RecordCheck> checked;
    int failures = 0;
    for (const std::string& path : set.files) {
      if (path.size() >= MVRA_MAX_PATH) {
        Say(io, self.name, "%s: the path is longer than 259 bytes", ShownPath(path));
        ++failures;
        continue;
      }
      RecordData data;
      DecodeOptions options;
      options.limits = limits;
      const RecordRead read = ReadFiltered(io, self.name, path, filter, options, &data, &left_out);
      if (read == RecordRead::kFailed) ++failures;
      if (read != RecordRead::kTaken) continue;
      selected.push_back(path);
      if (!data.day24) checked.push_back(CheckRecord(data, limits));
    }
    if (selected.empty()) {
      NoteVanished(io, self.name, left_out);
      if (failures > 0) return kExitFailure;  // each said why
      return NothingToDo(io, self.name,
                         "no record file matches the filters and the window (" +
                             std::to_string(set.files.size()) + " record file" +
                             (set.files.size() == 1 ? "" : "s") + " looked at); no report written");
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
      const RecordRead read = ReadInWindow(io, self.name, path, range, options, &data, &left_out);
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
                                             static_cast<int>(sections.size()) + 1));
    }
    KeepDuplicatesOf(shown, &left_out);
    const std::string html =
        RenderHtmlReport(sections, checked, findings, limits, period, left_out);
    // Written whole or not at all: a reader of the old report never sees
    // half of the new one.
    if (!out.Write(html) || !out.Commit()) return Failure(io, self.name, out.error());
    std::fprintf(io.out, "report written: %s (%zu record file%s, %zu finding%s)\n",
                 ShowPath(out_path).c_str(), sections.size(), sections.size() == 1 ? "" : "s",
                 findings.size(), findings.size() == 1 ? "" : "s");
    PrintLeftOut(io, self.name, left_out);
    return failures == 0 ? kExitOk : kExitFailure;
  });
}

}  // namespace mvra::cli
