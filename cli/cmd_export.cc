// mvra export RECORD [--from T] [--to T] --csv|--json [--distribution] [-o FILE]:
// decodes a record file and writes its half-second series (time, km/h,
// rpm, km) or, with --distribution, its speed x engine revolutions table,
// as CSV or JSON, to stdout or FILE. The output is written as it is made;
// a FILE appears only once it is whole.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "app/options/range.h"
#include "app/output/nothing.h"
#include "app/session/expansion.h"
#include "app/render/format.h"
#include "app/render/json.h"
#include "app/session/library.h"
#include "app/output/output_writer.h"
#include "mvra.h"
#include "app/catalog/record_figures.h"
#include "app/render/text.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {kFromOption, kToOption, "--output", kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--csv", "--json", "--distribution", kForceFlag};
constexpr std::int32_t kEngineRows = 800;
constexpr int kSpeedColumns = 140;
constexpr std::size_t kFlushAt = 1 << 16;

// Text gathered and written in large pieces, to a stream or a file.
class Sink {
 public:
  explicit Sink(std::FILE* out) : out_(out) {}
  explicit Sink(OutputWriter* file) : file_(file) {}
  void Put(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() >= kFlushAt) Flush();
  }
  bool Flush() {
    if (!buffer_.empty() && !failed_) {
      failed_ = file_ != nullptr
                    ? !file_->Write(buffer_)
                    : std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size();
    }
    buffer_.clear();
    if (out_ != nullptr && std::fflush(out_) != 0) failed_ = true;
    return !failed_;
  }

 private:
  std::FILE* out_ = nullptr;
  OutputWriter* file_ = nullptr;
  std::string buffer_;
  bool failed_ = false;
};

std::string Fixed(std::int64_t scaled, int decimals) {
  JsonWriter j(0);
  j.Fixed(scaled, decimals);
  std::string text = j.str();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

struct Decoded {
  SeriesExtent extent;
  bool engine = false;
};

int WriteSeries(Sink& sink, bool json, const std::string& path, const Decoded& d) {
  const SeriesExtent& e = d.extent;
  if (json) {
    sink.Put("{\n  \"file\": " + JsonQuote(PathText(path)) + ",\n  \"start\": \"" +
             FormatIsoPosition(e.start) + "\",\n  \"end\": \"" + FormatIsoPosition(e.end) +
             "\",\n  \"engine\": " + (d.engine ? "true" : "false") + ",\n  \"samples\": [");
  } else {
    sink.Put("time,speed_kmh,rpm,distance_km\n");
  }
  for (std::uint32_t p = e.start; p < e.end; ++p) {
    MVRA_EXPAND_DATA s{};
    if (const std::int32_t rc = MVRA_ExpandDataRead(static_cast<std::int32_t>(e.Index(p)), 1, &s);
        rc != 0) {
      return rc;
    }
    const std::string rpm = d.engine ? std::to_string(s.lEngMax) : (json ? "null" : "");
    if (json) {
      sink.Put(std::string(p == e.start ? "\n" : ",\n") + "    {\"time\": \"" +
               FormatIsoPosition(p) + "\", \"speed_kmh\": " + Fixed(s.lSpdMax, 1) +
               ", \"rpm\": " + rpm + ", \"distance_km\": " + Fixed(s.lDistEnd, 2) + "}");
    } else {
      sink.Put(FormatIsoPosition(p) + "," + Fixed(s.lSpdMax, 1) + "," + rpm + "," +
               Fixed(s.lDistEnd, 2) + "\n");
    }
  }
  if (json) sink.Put(e.end > e.start ? "\n  ]\n}\n" : "]\n}\n");
  return 0;
}

// Rows of engine revolutions (lower bound, steps of 10 rpm) by columns of
// speed (lower bound, steps of 1 km/h); counts in half-seconds. Only rows
// that count anything are written.
int WriteDistribution(Sink& sink, bool json, const std::string& path, const Decoded& d) {
  if (json) {
    sink.Put("{\n  \"file\": " + JsonQuote(PathText(path)) + ",\n  \"start\": \"" +
             FormatIsoPosition(d.extent.start) + "\",\n  \"end\": \"" +
             FormatIsoPosition(d.extent.end) + "\",\n  \"unit\": \"half-seconds\",\n" +
             "  \"speed_kmh\": [");
    for (int c = 0; c < kSpeedColumns; ++c) {
      if (c != 0) sink.Put(", ");
      sink.Put(std::to_string(c + 1));
    }
    sink.Put("],\n  \"rows\": [");
  } else {
    std::string header = "rpm";
    for (int c = 0; c < kSpeedColumns; ++c) {
      header += ',';
      header += std::to_string(c + 1);
    }
    sink.Put(header + "\n");
  }
  bool any = false;
  for (std::int32_t r = 0; r < kEngineRows; ++r) {
    std::uint32_t counts[kSpeedColumns] = {};
    if (const std::int32_t rc = MVRA_GetSpdEngDistData(r + 1, counts); rc != 0) return rc;
    bool empty = true;
    for (const std::uint32_t c : counts) empty = empty && c == 0;
    if (empty) continue;
    std::string line = json ? std::string(any ? ",\n" : "\n") + "    {\"rpm\": " +
                                  std::to_string(r * 10) + ", \"counts\": ["
                            : std::to_string(r * 10);
    for (int c = 0; c < kSpeedColumns; ++c) {
      line += (json ? (c ? ", " : "") : ",") + std::to_string(counts[c]);
    }
    sink.Put(line + (json ? "]}" : "\n"));
    any = true;
  }
  if (json) sink.Put(any ? "\n  ]\n}\n" : "]\n}\n");
  return 0;
}

// Decodes `path` with `range` and reads where the decoded data lies.
std::int32_t Decode(const std::string& path, const MVRA_RANGE_TIME& range, SeriesExtent* extent) {
  if (const std::int32_t rc = MVRA_DataExpand(path.c_str(), &range); rc != 0) return rc;
  MVRA_EXPAND_INFO_TIME time{};
  MVRA_EXPAND_INFO_CREW crew{};
  std::int32_t distance = 0;
  if (const std::int32_t rc = MVRA_GetExpandDataInfo(&time, &crew, &distance); rc != 0) return rc;
  *extent = ExtentOf(time);
  return 0;
}

std::uint32_t StartOf(const MVRA_RANGE_TIME& r) {
  return static_cast<std::uint32_t>(r.lStart) * 2 + (r.lStart_05sec != 0 ? 1 : 0);
}
std::uint32_t EndOf(const MVRA_RANGE_TIME& r) {
  return static_cast<std::uint32_t>(r.lEnd) * 2 + (r.lEnd_05sec != 0 ? 1 : 0);
}

// The record is decoded whole first: a bound alone, or one outside the
// record, would otherwise move the decode's start to the bound (a series
// of empty days from it), and a day of the 24-hour recording is decoded
// whole whatever the range. The period asked for is then cut to the
// record's data and decoded again, and only its samples are written.
int Export(const Output& io, const char* command, const std::string& path,
           const MVRA_RANGE_TIME& range, bool json, bool distribution, Sink& sink) {
  const MVRA_RANGE_TIME whole{0, 0, 0, 0};
  SeriesExtent all;
  if (const std::int32_t rc = Decode(path, whole, &all); rc != 0) {
    return LibraryFailure(io, command, path + " cannot be decoded", rc);
  }
  if (all.end <= all.start) {
    std::fprintf(io.err, "mvra %s: %s holds no data\n", command, ShowPath(path).c_str());
    return kExitFailure;
  }
  Decoded d;
  d.extent = all;
  d.engine = DecodedHasEngine(all.Index(all.start), all.end - all.start);
  if (range.lStart != 0) {
    // As the decode's clip does, the period ends before its end position.
    const std::uint32_t lo = std::max(StartOf(range), all.start);
    const std::uint32_t stop = std::min(EndOf(range), all.end);
    if (lo >= stop) {
      const bool open_start = range.lStart == 1 && range.lStart_05sec == 0;
      const bool open_end = range.lEnd == 0x7FFFFFFF;
      return NothingToDo(io, command,
                         "no data between " +
                             (open_start ? "the start" : FormatPosition(StartOf(range))) +
                             " and " + (open_end ? "the end" : FormatPosition(EndOf(range))) +
                             " in " + path + " (its data runs from " +
                             FormatPosition(all.start) + " to " + FormatPosition(all.end) + ")");
    }
    const MVRA_RANGE_TIME cut{static_cast<std::int32_t>(lo / 2), static_cast<std::int32_t>(lo % 2),
                              range.lEnd, range.lEnd_05sec};
    if (const std::int32_t rc = Decode(path, cut, &d.extent); rc != 0) {
      return LibraryFailure(io, command, path + " cannot be decoded", rc);
    }
    d.extent.start = std::max(d.extent.start, lo);
    d.extent.end = std::max(d.extent.start, std::min(d.extent.end, stop));
  }
  if (!d.engine) {
    std::fprintf(io.err, "mvra %s: %s holds no engine revolutions (a day of the 24-hour "
                 "recording holds speed and distance only)\n", command, ShowPath(path).c_str());
  }
  const std::int32_t rc = distribution ? WriteDistribution(sink, json, path, d)
                                       : WriteSeries(sink, json, path, d);
  if (rc != 0) return LibraryFailure(io, command, "the decoded data cannot be read", rc);
  if (!sink.Flush()) {
    std::fprintf(io.err, "mvra %s: the output could not be written\n", command);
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
