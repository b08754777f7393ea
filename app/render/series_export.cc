#include "app/render/series_export.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/csv.h"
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

// A row of the series is made in place: a long export is bound by its
// formatting, not by the decode or the disk.
class Row {
 public:
  void Clear() { text_.clear(); }
  void Text(std::string_view text) { text_ += text; }
  void Unsigned(std::uint64_t value) {
    char digits[24];
    text_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }
  // As JsonWriter::Fixed writes a value that is not negative.
  void Fixed(std::uint64_t scaled, int decimals) {
    std::uint64_t div = 1;
    for (int i = 0; i < decimals; ++i) div *= 10;
    Unsigned(scaled / div);
    char frac[24];
    std::uint64_t rest = scaled % div;
    frac[0] = '.';
    for (int i = decimals; i >= 1; --i) {
      frac[i] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    text_.append(frac, static_cast<std::size_t>(decimals) + 1);
  }
  void TwoDigits(int value) {
    text_ += static_cast<char>('0' + value / 10);
    text_ += static_cast<char>('0' + value % 10);
  }
  std::string_view view() const { return text_; }

 private:
  std::string text_;
};

// FormatIsoPosition of the positions of a window, the date worked out
// once per day.
class IsoClock {
 public:
  void Put(Row& row, std::uint32_t position) {
    const std::uint32_t seconds = position / 2;
    const std::uint32_t day = seconds / 86400;
    if (!has_day_ || day != day_) {
      date_ = FormatIsoPosition(day * 86400 * 2).substr(0, 11);  // "YYYY-MM-DDT"
      day_ = day;
      has_day_ = true;
    }
    const std::uint32_t rest = seconds % 86400;
    row.Text(date_);
    row.TwoDigits(static_cast<int>(rest / 3600));
    row.Text(":");
    row.TwoDigits(static_cast<int>(rest / 60 % 60));
    row.Text(":");
    row.TwoDigits(static_cast<int>(rest % 60));
    if (position % 2 != 0) row.Text(".5");
  }

 private:
  bool has_day_ = false;
  std::uint32_t day_ = 0;
  std::string date_;
};

// The series' CSV: numbers for scripts, without a byte-order mark.
CsvWriter SeriesCsv() { return CsvWriter({.bom = false}); }

}  // namespace

// The window's samples; the distance column counts from the window's start,
// so that its last row is the distance driven in the window.
void WriteSeries(Sink& sink, bool json, const RecordData& d) {
  CsvWriter csv = SeriesCsv();
  if (json) {
    sink.Put("{\n  \"file\": " + JsonQuote(PathText(d.path)) + ",\n  \"start\": \"" +
             FormatIsoPosition(d.start) + "\",\n  \"end\": \"" + FormatIsoPosition(d.end) +
             "\",\n  \"engine\": " + (d.has_engine ? "true" : "false") +
             ",\n  \"distance_km\": " + Fixed(d.distance, 2) + ",\n  \"samples\": [");
  } else {
    csv.Row({"time", "speed_kmh", "rpm", "distance_km"});
    sink.Put(csv.Take());
  }
  IsoClock clock;
  Row row;
  for (std::size_t i = 0; i < d.samples.size(); ++i) {
    const rules::Sample& s = d.samples[i];
    const std::uint32_t p = d.start + static_cast<std::uint32_t>(i);
    row.Clear();
    if (json) {
      row.Text(i == 0 ? "\n    {\"time\": \"" : ",\n    {\"time\": \"");
      clock.Put(row, p);
      row.Text("\", \"speed_kmh\": ");
      row.Fixed(s.speed, 1);
      row.Text(", \"rpm\": ");
      if (d.has_engine) {
        row.Unsigned(s.engine);
      } else {
        row.Text("null");
      }
      row.Text(", \"distance_km\": ");
      row.Fixed(s.distance, 2);
      row.Text("}");
    } else {
      clock.Put(row, p);
      row.Text(",");
      row.Fixed(s.speed, 1);
      row.Text(",");
      if (d.has_engine) row.Unsigned(s.engine);
      row.Text(",");
      row.Fixed(s.distance, 2);
      row.Text(csv.line_end());
    }
    sink.Put(row.view());
  }
  if (json) sink.Put(d.samples.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// Rows of engine revolutions (lower bound, steps of 10 rpm) by columns of
// speed (lower bound, steps of 1 km/h); counts in half-seconds. Only rows
// that count anything are written.
void WriteDistribution(Sink& sink, bool json, const RecordData& d) {
  CsvWriter csv = SeriesCsv();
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
    std::vector<std::string> header = {"rpm"};
    for (int c = 0; c < kDistributionColumns; ++c) header.push_back(std::to_string(c + 1));
    csv.Row(header);
    sink.Put(csv.Take());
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
    sink.Put(line + (json ? std::string("]}") : std::string(csv.line_end())));
    any = true;
  }
  if (json) sink.Put(any ? "\n  ]\n}\n" : "]\n}\n");
}

}  // namespace mvra::app
