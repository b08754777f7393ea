// mvra chart RECORDFILE --svg OUT.svg [--from T] [--to T] [--width PX]:
// decodes one record file and draws its speed, engine revolutions and
// distance over time as an SVG file.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "command.h"
#include "expansion.h"
#include "format.h"
#include "library.h"
#include "mvra.h"
#include "svg_chart.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--svg", "--width", kFromOption, kToOption,
                                    kIniOption, kLogOption};
constexpr long long kDefaultWidth = 900;

// The file name and the record's own driver and car (from its basic info;
// the decode reports those of the recording's first block).
std::string Title(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  cut = cut == std::string::npos ? 0 : cut + 1;
  std::string title = path.substr(cut);
  OptData_BasicInfo info{};
  if (MVRA_OptionDataRead(path.c_str()) == 0 && MVRA_GetOpt_BasicInfo(&info) == 0) {
    char codes[64];
    std::snprintf(codes, sizeof codes, ": driver %08d, car %08d",
                  static_cast<int>(info.lDriverCode), static_cast<int>(info.lCarCode));
    title += codes;
  }
  return title;
}

int Chart(const Output& io, const char* command, const std::string& path,
          const MVRA_RANGE_TIME& range, const std::string& svg_path, int width) {
  if (const std::int32_t rc = MVRA_DataExpand(path.c_str(), &range); rc != 0) {
    return LibraryFailure(io, command, "the record file cannot be decoded", rc);
  }
  MVRA_EXPAND_INFO_TIME time{};
  MVRA_EXPAND_INFO_CREW crew{};
  std::int32_t distance = 0;
  if (const std::int32_t rc = MVRA_GetExpandDataInfo(&time, &crew, &distance); rc != 0) {
    return LibraryFailure(io, command, "the decoded data cannot be summed up", rc);
  }
  const SeriesExtent extent = ExtentOf(time);
  ChartData data;
  data.title = Title(path);
  data.start = extent.start;
  data.end = extent.end;
  const std::uint32_t first = extent.Index(extent.start);
  const std::uint32_t samples = extent.end > extent.start ? extent.end - extent.start : 1;
  // Fewer samples than pixels: one sample per column.
  const std::uint32_t columns = samples < static_cast<std::uint32_t>(width)
                                    ? samples
                                    : static_cast<std::uint32_t>(width);
  data.columns.resize(columns);
  for (std::uint32_t c = 0; c < columns; ++c) {
    const std::uint32_t from = first + static_cast<std::uint32_t>(std::uint64_t{samples} * c / columns);
    const std::uint32_t to =
        first + static_cast<std::uint32_t>(std::uint64_t{samples} * (c + 1) / columns);
    MVRA_EXPAND_DATA d{};
    const std::int32_t rc = MVRA_ExpandDataRead(static_cast<std::int32_t>(from),
                                                static_cast<std::int32_t>(to - from), &d);
    if (rc != 0) return LibraryFailure(io, command, "the decoded data cannot be read", rc);
    data.columns[c] = ChartColumn{d.lSpdMin, d.lSpdMax, d.lEngMin, d.lEngMax, d.lDistEnd};
  }
  const std::string svg = RenderSvgChart(data);
  std::ofstream out(svg_path, std::ios::binary | std::ios::trunc);
  out.write(svg.data(), static_cast<std::streamsize>(svg.size()));
  out.close();
  if (!out) {
    std::fprintf(io.err, "mvra %s: cannot write %s\n", command, svg_path.c_str());
    return kExitFailure;
  }
  std::fprintf(io.out, "%s: %u columns, %s to %s, %s\n", svg_path.c_str(),
               static_cast<unsigned>(columns), FormatPosition(extent.start).c_str(),
               FormatPosition(extent.end).c_str(), FormatDistance(distance).c_str());
  return kExitOk;
}

}  // namespace

int RunChart(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("chart");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error)) return UsageError(io, self, error);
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
  if (path.size() >= 260) return UsageError(io, self, "RECORDFILE is longer than 259 bytes");
  const std::string svg = parsed.Get("--svg", "");
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    return Chart(io, self.name, path, range, svg, static_cast<int>(width));
  });
}

}  // namespace mvra::cli
