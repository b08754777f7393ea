// mvra report RECORDFILE [--from T] [--to T] [--json]: decodes one record
// file and prints what the library tells about it: the basic info stored
// in the file, the figures of the decoded data (of the window when one is
// given), the maximum speed, the stops and the first start and last end of
// the card's recording the file came from.
#include <string>

#include "app/options/range.h"
#include "app/render/record_report.h"
#include "app/session/expansion.h"
#include "app/session/library.h"
#include "app/session/record_events.h"
#include "command.h"
#include "mvra.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {kFromOption, kToOption, kIniOption, kLogOption};
constexpr const char* kFlags[] = {kJsonFlag};

int Report(const Output& io, const char* command, const std::string& path,
           const MVRA_RANGE_TIME& range, bool as_json) {
  RecordReport r;
  if (const int rc = DecodeForCommand(io, command, path, range, DecodeOptions{}, &r.record);
      rc != kExitOk) {
    return rc;
  }
  if (const int rc = ReadRecordEvents(io, command, path, &r.first_start, &r.last_end);
      rc != kExitOk) {
    return rc;
  }
  if (as_json) {
    PrintRecordReportJson(io.out, r);
  } else {
    PrintRecordReport(io.out, NoMatch(), r);
  }
  return kExitOk;
}

}  // namespace

int RunHtmlReport(std::span<const std::string> args, const Output& io);
bool WantsHtmlReport(std::span<const std::string> args);

int RunReport(std::span<const std::string> args, const Output& io) {
  // Tested on the raw arguments, before ParseArgs applies this command's own option lists; the
  // HTML form receives them unparsed.
  if (WantsHtmlReport(args)) return RunHtmlReport(args, io);
  const Command& self = *FindCommand("report");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one RECORDFILE expected");
  MVRA_RANGE_TIME range{};
  if (!ParseRange(parsed, &range, &error)) return UsageError(io, self, error);
  const std::string& path = parsed.positional[0];
  // The comparison is >= because the terminating NUL needs a place as well: 259 bytes pass, 260
  // are refused.
  if (path.size() >= MVRA_MAX_PATH) {
    return UsageError(io, self, "RECORDFILE is longer than 259 bytes");
  }
  const bool as_json = parsed.HasFlag(kJsonFlag);
  // The lambda borrows path, range and the other locals by reference, so it has to run before this
  // function returns. Its argument is not used.
  return WithLibrary(self.name, parsed, io,
                     [&](std::int32_t) { return Report(io, self.name, path, range, as_json); });
}

}  // namespace mvra::cli
