// mvra check RECORD...|FOLDER: the working-time and driving-rule report
// over one record file or a whole period: every rule with its limit, the
// continuous driving stretches of each record, and every finding with its
// driver, car, time span, figure and record file.
#include <cstdio>
#include <string>
#include <vector>

#include "app/catalog/rule_cache.h"
#include "app/options/range.h"
#include "app/options/record_filter.h"
#include "app/output/nothing.h"
#include "app/output/say.h"
#include "app/render/check_report.h"
#include "app/render/left_out.h"
#include "app/session/library.h"
#include "app/session/record_set.h"
#include "command.h"
#include "mvra.h"

namespace mvra::cli {
namespace {

constexpr const char* kPlainOptions[] = {"--driver", "--car", kFromOption, kToOption,
                                         kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--json", "--csv", "--no-catalog"};

}  // namespace

int RunCheck(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("check");
  const std::vector<const char*> options = CheckOptions(kPlainOptions);
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, options, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.empty()) return UsageError(io, self, "a RECORD file or FOLDER expected");
  RecordFilter filter;
  rules::Thresholds limits;
  if (!ParseCheckArgs(parsed, &filter, &limits, &error)) return UsageError(io, self, error);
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
