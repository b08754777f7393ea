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
#include "app/session/expansion.h"
#include "app/render/format.h"
#include "app/render/json.h"
#include "app/session/library.h"
#include "app/output/output_writer.h"
#include "mvra.h"
#include "app/render/text.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {kFromOption, kToOption, "--output", kIniOption, kLogOption};
constexpr const char* kFlags[] = {"--csv", "--json", "--distribution", kForceFlag};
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

// The window's samples; the distance column counts from the window's start,
// so that its last row is the distance driven in the window.
void WriteSeries(Sink& sink, bool json, const RecordData& d) {
  if (json) {
    sink.Put("{\n  \"file\": " + JsonQuote(PathText(d.path)) + ",\n  \"start\": \"" +
             FormatIsoPosition(d.start) + "\",\n  \"end\": \"" + FormatIsoPosition(d.end) +
             "\",\n  \"engine\": " + (d.has_engine ? "true" : "false") +
             ",\n  \"distance_km\": " + Fixed(d.distance, 2) + ",\n  \"samples\": [");
  } else {
    sink.Put("time,speed_kmh,rpm,distance_km\n");
  }
  for (std::size_t i = 0; i < d.samples.size(); ++i) {
    const rules::Sample& s = d.samples[i];
    const std::uint32_t p = d.start + static_cast<std::uint32_t>(i);
    const std::string rpm = d.has_engine ? std::to_string(s.engine) : (json ? "null" : "");
    if (json) {
      sink.Put(std::string(i == 0 ? "\n" : ",\n") + "    {\"time\": \"" + FormatIsoPosition(p) +
               "\", \"speed_kmh\": " + Fixed(s.speed, 1) + ", \"rpm\": " + rpm +
               ", \"distance_km\": " + Fixed(s.distance, 2) + "}");
    } else {
      sink.Put(FormatIsoPosition(p) + "," + Fixed(s.speed, 1) + "," + rpm + "," +
               Fixed(s.distance, 2) + "\n");
    }
  }
  if (json) sink.Put(d.samples.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// Rows of engine revolutions (lower bound, steps of 10 rpm) by columns of
// speed (lower bound, steps of 1 km/h); counts in half-seconds. Only rows
// that count anything are written.
void WriteDistribution(Sink& sink, bool json, const RecordData& d) {
  if (json) {
    sink.Put("{\n  \"file\": " + JsonQuote(PathText(d.path)) + ",\n  \"start\": \"" +
             FormatIsoPosition(d.start) + "\",\n  \"end\": \"" + FormatIsoPosition(d.end) +
             "\",\n  \"unit\": \"half-seconds\",\n" + "  \"speed_kmh\": [");
    for (int c = 0; c < kDistributionColumns; ++c) {
      if (c != 0) sink.Put(", ");
      sink.Put(std::to_string(c + 1));
    }
    sink.Put("],\n  \"rows\": [");
  } else {
    std::string header = "rpm";
    for (int c = 0; c < kDistributionColumns; ++c) {
      header += ',';
      header += std::to_string(c + 1);
    }
    sink.Put(header + "\n");
  }
  bool any = false;
  for (int r = 0; r < kDistributionRows; ++r) {
    const std::uint32_t* counts = d.distribution.data() + std::size_t{kDistributionColumns} * r;
    bool empty = true;
    for (int c = 0; c < kDistributionColumns; ++c) empty = empty && counts[c] == 0;
    if (empty) continue;
    std::string line = json ? std::string(any ? ",\n" : "\n") + "    {\"rpm\": " +
                                  std::to_string(r * 10) + ", \"counts\": ["
                            : std::to_string(r * 10);
    for (int c = 0; c < kDistributionColumns; ++c) {
      line += (json ? (c ? ", " : "") : ",") + std::to_string(counts[c]);
    }
    sink.Put(line + (json ? "]}" : "\n"));
    any = true;
  }
  if (json) sink.Put(any ? "\n  ]\n}\n" : "]\n}\n");
}

int Export(const Output& io, const char* command, const std::string& path,
           const MVRA_RANGE_TIME& range, bool json, bool distribution, Sink& sink) {
  RecordData d;
  DecodeOptions options;
  options.distribution = distribution;
  if (const int rc = DecodeForCommand(io, command, path, range, options, &d); rc != kExitOk) {
    return rc;
  }
  if (!d.has_engine) {
    std::fprintf(io.err, "mvra %s: %s holds no engine revolutions (a day of the 24-hour "
                 "recording holds speed and distance only)\n", command, ShowPath(path).c_str());
  }
  if (distribution) {
    WriteDistribution(sink, json, d);
  } else {
    WriteSeries(sink, json, d);
  }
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
