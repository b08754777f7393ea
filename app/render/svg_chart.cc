#include "app/render/svg_chart.h"

#include "app/render/html_text.h"

#include "app/render/text.h"

#include <algorithm>
#include <cstdio>

#include "app/render/format.h"
#include "app/render/names.h"

namespace mvra::app {
namespace {

constexpr int kLeft = 70;      // room for the value labels
constexpr int kRight = 20;
constexpr int kTop = 40;       // room for the title
constexpr int kPanelHeight = 150;
constexpr int kPanelGap = 36;  // room for the panel's time labels
constexpr int kBottom = 30;

struct Panel {
  const char* id;
  const char* label;
  const char* colour;
  double scale;  // from the stored unit to the shown one
  double minimum_top;
};

constexpr Panel kPanels[] = {
    {"speed", "speed (km/h)", "#1f77b4", 0.1, 10},
    {"engine", "engine (rpm)", "#d62728", 1.0, 1000},
    {"distance", "distance (km)", "#2ca02c", 0.01, 1},
};


// Tick spacing in seconds: at most eight ticks over the span.
std::uint32_t TickStep(std::uint32_t span_seconds) {
  static constexpr std::uint32_t kSteps[] = {60,    300,   600,   900,    1800,  3600,
                                             7200,  10800, 21600, 43200,  86400, 172800};
  for (std::uint32_t s : kSteps) {
    if (span_seconds / s <= 8) return s;
  }
  return 604800;
}

}  // namespace

std::vector<ChartColumn> ChartColumns(std::span<const rules::Sample> samples, std::size_t columns) {
  const std::size_t n = samples.size();
  std::vector<ChartColumn> cols(columns, ChartColumn{0xFFFF, 0, 0xFFFF, 0, 0});
  for (std::size_t c = 0; c < columns && n > 0; ++c) {
    const std::size_t from = n * c / columns;
    const std::size_t to = std::max(from + 1, n * (c + 1) / columns);
    ChartColumn& col = cols[c];
    for (std::size_t i = from; i < to && i < n; ++i) {
      const rules::Sample& s = samples[i];
      col.speed_min = std::min<std::int32_t>(col.speed_min, s.speed);
      col.speed_max = std::max<std::int32_t>(col.speed_max, s.speed);
      col.engine_min = std::min<std::int32_t>(col.engine_min, s.engine);
      col.engine_max = std::max<std::int32_t>(col.engine_max, s.engine);
      col.distance = static_cast<std::int32_t>(s.distance);
    }
  }
  return cols;
}

ChartData ChartOf(const RecordData& decoded, std::size_t width, const NoMatchTexts& no_match) {
  ChartData data;
  const OptData_BasicInfo& info = decoded.info;
  // The name only where the record holds one, read as the master has it.
  auto named = [](const char* what, std::int32_t code, bool has_name, const std::string& cp932) {
    char text[40];
    std::snprintf(text, sizeof text, "%s %08d", what, static_cast<int>(code));
    return has_name ? std::string(text) + " " + FileText(cp932) : std::string(text);
  };
  const bool driver = info.szDriverName[0] != '\0';
  const bool car = info.szCarName[0] != '\0';
  data.title =
      FilePath(PathFileName(decoded.path)) + ": " +
      named("driver", info.lDriverCode, driver,
            driver ? DriverName(no_match, info.lDriverCode, info.szDriverName, sizeof info.szDriverName)
                   : "") +
      ", " +
      named("car", info.lCarCode, car,
            car ? CarName(no_match, info.lCarCode, info.szCarName, sizeof info.szCarName) : "");
  data.start = decoded.start;
  data.end = decoded.end;
  data.engine = decoded.has_engine;
  data.engine_note = decoded.day24
                         ? "no engine data: a day record of 24-hour data holds speed and distance"
                         : "no engine revolutions recorded";
  data.columns = ChartColumns(decoded.samples, std::min(decoded.samples.size(), width));
  return data;
}

double NiceTop(double v, double minimum) {
  if (v < minimum) v = minimum;
  double step = 1;
  while (step * 10 <= v) step *= 10;
  while (step > v) step /= 10;
  for (double m : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0}) {
    if (step * m >= v) return step * m;
  }
  return step * 10;
}

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

std::string XmlText(const std::string& bytes) {
  // HTML's escaping is XML's too: a stray byte, which would make the whole
  // file unreadable as XML, and a control character, which XML cannot
  // hold, are written as "\\xNN".
  return HtmlEscape(bytes);
}

std::string RenderSvgChart(const ChartData& data) {
  const int width = static_cast<int>(data.columns.size());
  const int total_width = kLeft + width + kRight;
  const int total_height = kTop + 3 * kPanelHeight + 2 * kPanelGap + kBottom;
  std::string svg;
  AppendFormat(&svg, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  AppendFormat(&svg,
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
         "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"11\">\n",
         total_width, total_height, total_width, total_height);
  const std::string title = XmlText(data.title);
  svg += "<title>" + title + "</title>\n";
  AppendFormat(&svg, "<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", total_width, total_height);
  svg += "<text x=\"" + std::to_string(kLeft) + "\" y=\"22\" font-size=\"14\">" + title +
         "</text>\n";
  AppendFormat(&svg, "<text x=\"%d\" y=\"22\" text-anchor=\"end\">%s to %s</text>\n", kLeft + width,
         FormatPosition(data.start).c_str(), FormatPosition(data.end).c_str());

  const std::uint32_t first = data.start / 2;
  const std::uint32_t last = std::max(data.end / 2, first + 1);
  const std::uint32_t step = TickStep(last - first);
  const bool with_date = last - first > 86400 || ToCivil(first).day != ToCivil(last).day;
  auto x_of = [&](std::uint32_t seconds) {
    return kLeft + static_cast<double>(seconds - first) * width / (last - first);
  };

  for (int p = 0; p < 3; ++p) {
    const Panel& panel = kPanels[p];
    const int top = kTop + p * (kPanelHeight + kPanelGap);
    const int bottom = top + kPanelHeight;
    double high = 0;
    for (const ChartColumn& c : data.columns) {
      const std::int32_t v = p == 0 ? c.speed_max : p == 1 ? c.engine_max : c.distance;
      high = std::max(high, v * panel.scale);
    }
    const double scale_top = NiceTop(high, panel.minimum_top);
    auto y_of = [&](double shown) {
      const double y = bottom - shown / scale_top * kPanelHeight;
      return std::clamp(y, static_cast<double>(top), static_cast<double>(bottom));
    };

    AppendFormat(&svg, "<g id=\"%s\">\n", panel.id);
    // Value axis: five grid lines with their labels.
    for (int k = 0; k <= 4; ++k) {
      const double v = scale_top * k / 4;
      const double y = y_of(v);
      AppendFormat(&svg,
             "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#ddd\"/>"
             "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
             kLeft, y, kLeft + width, y, kLeft - 6, y + 4, Num(v).c_str());
    }
    // Time axis: ticks on whole steps of the recorder's clock.
    for (std::uint32_t t = (first + step - 1) / step * step; t <= last; t += step) {
      const double x = x_of(t);
      AppendFormat(&svg,
             "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#ddd\"/>"
             "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
             x, top, x, bottom + 4, x, bottom + 16, ClockLabel(t, with_date).c_str());
    }
    AppendFormat(&svg,
           "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#333\"/>\n",
           kLeft, top, width, kPanelHeight);
    AppendFormat(&svg,
           "<text x=\"%d\" y=\"%d\" transform=\"rotate(-90 %d %d)\" text-anchor=\"middle\">%s"
           "</text>\n",
           16, top + kPanelHeight / 2, 16, top + kPanelHeight / 2, panel.label);
    if (p == 1 && !data.engine) {
      AppendFormat(&svg, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\" font-size=\"13\">",
             kLeft + width / 2, top + kPanelHeight / 2);
      svg += XmlText(data.engine_note) + "</text>\n</g>\n";
      continue;
    }
    // Speed and engine: the band between each column's lowest and highest
    // value, out along the highest and back along the lowest. Distance:
    // a line through each column's last value.
    AppendFormat(&svg, "<%s stroke=\"%s\" fill=\"%s\" fill-opacity=\"0.5\" stroke-width=\"%s\" "
           "stroke-linejoin=\"round\" points=\"",
           p < 2 ? "polygon" : "polyline", panel.colour, p < 2 ? panel.colour : "none",
           p < 2 ? "1" : "1.5");
    for (int c = 0; c < width; ++c) {
      const ChartColumn& col = data.columns[static_cast<std::size_t>(c)];
      const std::int32_t v = p == 0 ? col.speed_max : p == 1 ? col.engine_max : col.distance;
      AppendFormat(&svg, "%s%.1f,%.1f", c == 0 ? "" : " ", kLeft + c + 0.5, y_of(v * panel.scale));
    }
    for (int c = p < 2 ? width - 1 : -1; c >= 0; --c) {
      const ChartColumn& col = data.columns[static_cast<std::size_t>(c)];
      const std::int32_t v = p == 0 ? col.speed_min : col.engine_min;
      AppendFormat(&svg, " %.1f,%.1f", kLeft + c + 0.5, y_of(v * panel.scale));
    }
    svg += "\"/>\n";
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace mvra::app
