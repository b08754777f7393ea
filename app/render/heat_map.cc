#include "app/render/heat_map.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/render/format.h"

namespace mvra::app {
namespace {

// Half-seconds by speed band (10 km/h, kSpeedBands) and engine band (500
// rpm, kEngineBands), [engine band * kSpeedBands + speed band].
constexpr int kSpeedBands = 14;
constexpr int kEngineBands = 16;

std::vector<std::uint32_t> Bands(const RecordData& data) {
  std::vector<std::uint32_t> bands(kSpeedBands * kEngineBands, 0);
  if (data.distribution.size() != std::size_t{kDistributionRows} * kDistributionColumns) {
    return bands;
  }
  // Column c (speed c + 1 km/h) is in speed band min((c + 1) / 10, last):
  // band b takes the columns from 10 b - 1 up to 10 b + 9, the first
  // band from column 0, the last to the table's end.
  for (int r = 0; r < kDistributionRows; ++r) {
    const int engine_band = std::min(r / 50, kEngineBands - 1);
    const std::uint32_t* row = data.distribution.data() + std::size_t{kDistributionColumns} * r;
    for (int b = 0; b < kSpeedBands; ++b) {
      const int from = b == 0 ? 0 : 10 * b - 1;
      const int to = b == kSpeedBands - 1 ? kDistributionColumns : 10 * b + 9;
      std::uint32_t sum = 0;
      for (int c = from; c < to; ++c) sum += row[c];
      bands[static_cast<std::size_t>(engine_band * kSpeedBands + b)] += sum;
    }
  }
  return bands;
}

}  // namespace

std::string RenderHeatMap(const RecordData& data, bool shade_classes) {
  const std::vector<std::uint32_t> bands = Bands(data);
  std::uint32_t most = 0;
  for (const std::uint32_t v : bands) most = std::max(most, v);
  if (most == 0) {
    return "<p class=\"no-distribution\">No speed &times; engine distribution: " +
           std::string(data.day24 ? "a 24-hour record has no engine data."
                                  : "the vehicle did not move with the engine recorded.") +
           "</p>\n";
  }
  std::string html =
      "<table class=\"heatmap\"><caption>Time at speed &times; engine revolutions "
      "(minutes)</caption>\n<tr><th>rpm \\ km/h</th>";
  for (int s = 0; s < kSpeedBands; ++s) {
    if (s == 0) {
      html += "<th>1-9</th>";
    } else if (s + 1 == kSpeedBands) {
      html += "<th>" + std::to_string(s * 10) + "+</th>";
    } else {
      html += "<th>" + std::to_string(s * 10) + "-" + std::to_string(s * 10 + 9) + "</th>";
    }
  }
  html += "</tr>\n";
  // Bands above the highest one used stay out (at least up to 2000 rpm).
  int highest = 3;
  for (int e = 0; e < kEngineBands; ++e) {
    for (int sp = 0; sp < kSpeedBands; ++sp) {
      if (bands[static_cast<std::size_t>(e * kSpeedBands + sp)] != 0) {
        highest = std::max(highest, e);
      }
    }
  }
  for (int e = highest; e >= 0; --e) {
    html += e + 1 == kEngineBands
                ? "<tr><th>" + std::to_string(e * 500) + "+</th>"
                : "<tr><th>" + std::to_string(e * 500) + "-" + std::to_string(e * 500 + 499) +
                      "</th>";
    for (int s = 0; s < kSpeedBands; ++s) {
      const std::uint32_t v = bands[static_cast<std::size_t>(e * kSpeedBands + s)];
      if (v == 0) {
        html += "<td></td>";
        continue;
      }
      // Darker for more time; the figure stays readable on every shade.
      const double share = static_cast<double>(v) / most;
      char minutes[16];
      if (v < 12) {
        std::snprintf(minutes, sizeof minutes, "&lt;0.1");
      } else {
        std::snprintf(minutes, sizeof minutes, "%.1f", v / 120.0);
      }
      if (shade_classes) {
        AppendFormat(&html, "<td class=\"shade-%d\">%s</td>",
                     std::min(static_cast<int>(share * 10), 9), minutes);
      } else {
        AppendFormat(&html, "<td style=\"background:rgba(31,119,180,%.2f);color:%s\">%s</td>",
                     0.08 + 0.92 * share, share > 0.55 ? "#fff" : "#000", minutes);
      }
    }
    html += "</tr>\n";
  }
  html += "</table>\n";
  return html;
}


}  // namespace mvra::app
