// mvra chart RECORDFILE --svg OUT.svg [--from T] [--to T] [--width PX]:
// decodes one record file and draws its speed, engine revolutions and
// distance over time as an SVG file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "command.h"
#include "app/options/range.h"
#include "app/session/expansion.h"
#include "app/render/format.h"
#include "app/session/library.h"
#include "app/output/output_writer.h"
#include "mvra.h"
#include "app/render/svg_chart.h"
#include "app/render/text.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--svg", "--width", kFromOption, kToOption,
                                    kIniOption, kLogOption};
constexpr const char* kFlags[] = {kForceFlag};
constexpr long long kDefaultWidth = 900;

int Chart(const Output& io, const char* command, const std::string& path,
          const MVRA_RANGE_TIME& range, const std::string& svg_path, OutputWriter& out, int width) {
  RecordData decoded;
  if (const int rc = DecodeForCommand(io, command, path, range, DecodeOptions{}, &decoded);
      rc != kExitOk) {
    return rc;
  }
  // Fewer samples than pixels: one sample per column.
  const ChartData data = ChartOf(decoded, static_cast<std::size_t>(width), NoMatch());
  const std::string svg = RenderSvgChart(data);
  if (!out.Write(svg) || !out.Commit()) return Failure(io, command, out.error());
  std::fprintf(io.out, "%s: %zu columns, %s to %s, %s%s\n", ShowPath(svg_path).c_str(),
               data.columns.size(), FormatPosition(decoded.start).c_str(),
               FormatPosition(decoded.end).c_str(), FormatDistance(decoded.distance).c_str(),
               decoded.has_engine ? "" : ", no engine data");
  return kExitOk;
}

}  // namespace

int RunChart(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("chart");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one RECORDFILE expected");
  if (!parsed.Has("--svg") || parsed.Get("--svg", "").empty()) {
    return UsageError(io, self, "--svg OUT.svg is needed");
  }
  long long width = kDefaultWidth;
  if (parsed.Has("--width") && !ParseNumber(parsed.Get("--width", ""), 100, 8000, &width)) {
    return UsageError(io, self, "--width is 100 to 8000 pixels");
  }
  MVRA_RANGE_TIME range{};
  if (!ParseRange(parsed, &range, &error)) return UsageError(io, self, error);
  const std::string& path = parsed.positional[0];
  if (path.size() >= MVRA_MAX_PATH) {
    return UsageError(io, self, "RECORDFILE is longer than 259 bytes");
  }
  const std::string svg = parsed.Get("--svg", "");
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    // Refused before anything is decoded.
    OutputWriter out;
    if (!out.Open(svg, {.force = parsed.HasFlag(kForceFlag),
                        .inputs = {path},
                        .data_folder = LocalPath(DataFolder())})) {
      return Failure(io, self.name, out.error());
    }
    return Chart(io, self.name, path, range, svg, out, static_cast<int>(width));
  });
}

}  // namespace mvra::cli
