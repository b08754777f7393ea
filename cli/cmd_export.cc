// mvra export RECORD [--from T] [--to T] --csv|--json [--distribution] [-o FILE]:
// decodes a record file and writes its half-second series (time, km/h,
// rpm, km) or, with --distribution, its speed x engine revolutions table,
// as CSV or JSON, to stdout or FILE. The output is written as it is made;
// a FILE appears only once it is whole.
#include <string>
#include <vector>

#include "app/options/range.h"
#include "app/output/output_writer.h"
#include "app/output/say.h"
#include "app/output/sink.h"
#include "app/render/series_export.h"
#include "app/session/expansion.h"
#include "app/session/library.h"
#include "command.h"
#include "mvra.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {kFromOption, kToOption, "--output", kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--csv", "--json", "--distribution", kForceFlag};

int Export(const Output& io, const char* command, const std::string& path,
           const MVRA_RANGE_TIME& range, bool json, bool distribution, Sink& sink) {
  RecordData d;
  DecodeOptions options;
  options.distribution = distribution;
  if (const int rc = DecodeForCommand(io, command, path, range, options, &d); rc != kExitOk) {
    return rc;
  }
  if (!d.has_engine) {
    Say(io, command,
        "%s holds no engine revolutions (a day of the 24-hour recording holds speed and "
        "distance only)",
        ShownPath(path));
  }
  if (distribution) {
    WriteDistribution(sink, json, d);
  } else {
    WriteSeries(sink, json, d);
  }
  if (!sink.Flush()) {
    Say(io, command, "the output could not be written");
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

int RunExport(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("export");
  // -o FILE is --output FILE.
  std::vector<std::string> spelled(args.begin(), args.end());
  for (std::string& a : spelled) {
    if (a == "-o") a = "--output";
  }
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(spelled, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one RECORD expected");
  const bool csv = parsed.HasFlag("--csv");
  const bool json = parsed.HasFlag("--json");
  if (csv == json) return UsageError(io, self, "one of --csv and --json is needed");
  MVRA_RANGE_TIME range{};
  if (!ParseRange(parsed, &range, &error)) return UsageError(io, self, error);
  const std::string& path = parsed.positional[0];
  if (path.size() >= 260) return UsageError(io, self, "RECORD is longer than 259 bytes");
  const bool distribution = parsed.HasFlag("--distribution");
  const std::string target = parsed.Get("--output", "");
  if (parsed.Has("--output") && target.empty()) return UsageError(io, self, "-o needs a FILE");

  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    if (target.empty()) {
      Sink sink(io.out);
      return Export(io, self.name, path, range, json, distribution, sink);
    }
    // Refused before anything is decoded; appears only once it is whole.
    OutputWriter out;
    if (!out.Open(target, {.force = parsed.HasFlag(kForceFlag),
                           .inputs = {path},
                           .data_folder = LocalPath(DataFolder())})) {
      return Failure(io, self.name, out.error());
    }
    Sink sink(&out);
    const int rc = Export(io, self.name, path, range, json, distribution, sink);
    if (rc != kExitOk) {
      // The writer removes what it wrote; a write that failed says why.
      if (!out.error().empty()) Failure(io, self.name, out.error());
      return rc;
    }
    if (!out.Commit()) return Failure(io, self.name, out.error());
    return kExitOk;
  });
}

}  // namespace mvra::cli
