#include "app/render/series_export.h"

#include <cstdint>
#include <string>

#include "app/render/format.h"
#include "app/render/json.h"
#include "app/render/text.h"

namespace mvra::app {
namespace {

std::string Fixed(std::int64_t scaled, int decimals) {
  JsonWriter j(0);
  j.Fixed(scaled, decimals);
  std::string text = j.str();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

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

}  // namespace mvra::app
