#include "app/render/html_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <tuple>

#include "app/rules/driving_days.h"
#include "app/session/expansion.h"
#include "app/render/format.h"
#include "app/render/names.h"
#include "app/render/left_out.h"
#include "mvra.h"
#include "app/render/svg_chart.h"
#include "app/render/day_timeline.h"
#include "app/render/heat_map.h"
#include "app/rules/day_timeline.h"
#include "app/render/text.h"

namespace mvra::app {
namespace {

// Chart geometry, in the SVG's own units (it is scaled to the page).
constexpr int kChartWidth = 960;
constexpr int kLeft = 64;
constexpr int kRight = 16;
constexpr int kPlot = kChartWidth - kLeft - kRight;
constexpr int kTop = 28;
constexpr int kGap = 28;
struct PanelSpec {
  const char* id;
  const char* label;
  const char* colour;
  int height;
};
constexpr PanelSpec kPanels[] = {
    {"speed", "km/h", "#1f77b4", 170},
    {"engine", "rpm", "#d62728", 110},
    {"distance", "km", "#2ca02c", 80},
};


// Every text of the page passes here: a stray byte becomes "\\xNN", so
// the page is UTF-8 whatever it is given.
std::string Esc(const std::string& bytes) { return HtmlEscape(bytes); }

// Names are Japanese text in an English page: marked so, so that the
// browser takes Japanese glyphs for them.
std::string Japanese(const std::string& html) {
  return html.empty() ? html : "<span lang=\"ja\">" + html + "</span>";
}

std::string Named(std::int32_t code, const std::string& cp932) {
  const std::string name = HtmlText(cp932);
  return name.empty() ? CodeText(code) : Japanese(CodeText(code) + " " + name);
}

// A record's driver or car, code and name, a no-match text in words.
std::string DriverNamed(const NoMatchTexts& no_match, std::int32_t code, const std::string& cp932) {
  return Named(code, MasterNameOf(no_match, Master::kCrew, code, cp932,
                                  sizeof OptData_BasicInfo::szDriverName));
}
std::string CarNamed(const NoMatchTexts& no_match, std::int32_t code, const std::string& cp932) {
  return Named(code, MasterNameOf(no_match, Master::kCar, code, cp932,
                                  sizeof OptData_BasicInfo::szCarName));
}

std::string FileName(const std::string& path) { return std::string(PathFileName(path)); }

// Appends `value` as printf's "%.1f" writes it: rounded to the nearest
// tenth from its exact binary value, a tie to the even tenth. The chart's
// coordinates take the short way, in whole tenths: the remainder of
// value * 10 after its floor is exact through fma, and at 1 and above it
// cannot come within a rounding of one half unless it is one half.
void AppendTenths(std::string* out, double value) {
  char text[64];
  if (value >= 1.0 && value < 1e9) {
    double whole = std::floor(value * 10.0);
    double rest = std::fma(value, 10.0, -whole);
    if (rest < 0) {
      whole -= 1;
      rest = std::fma(value, 10.0, -whole);
    } else if (rest >= 1) {
      whole += 1;
      rest = std::fma(value, 10.0, -whole);
    }
    auto tenths = static_cast<std::uint64_t>(whole);
    if (rest > 0.5 || (rest == 0.5 && tenths % 2 != 0)) ++tenths;
    char* end = std::to_chars(text, text + sizeof text - 2, tenths / 10).ptr;
    *end++ = '.';
    *end++ = static_cast<char>('0' + tenths % 10);
    out->append(text, end);
    return;
  }
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  if (r.ec != std::errc{}) {
    AppendFormat(out, "%.1f", value);
    return;
  }
  out->append(text, r.ptr);
}





std::string RenderChart(const RecordData& data, std::span<const FindingRow> findings,
                        const rules::Thresholds& limits) {
  const std::size_t n = data.samples.size();
  const int columns = static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(n, 1), kPlot));
  const std::vector<ChartColumn> cols = ChartColumns(data.samples, static_cast<std::size_t>(columns));
  const std::uint32_t span = std::max<std::uint32_t>(data.end - data.start, 1);
  auto x_of = [&](std::uint32_t position) {
    const double p = position < data.start ? 0 : static_cast<double>(position - data.start);
    return kLeft + std::min(p, static_cast<double>(span)) * kPlot / span;
  };
  auto col_x = [&](int c) { return kLeft + (c + 0.5) * kPlot / columns; };

  int height = kTop;
  for (const PanelSpec& p : kPanels) height += p.height + kGap;
  std::string svg;
  AppendFormat(&svg,
         "<svg class=\"chart\" viewBox=\"0 0 %d %d\" role=\"img\" font-family=\"sans-serif\" "
         "font-size=\"11\" aria-label=\"speed, engine revolutions and distance over time\">\n",
         kChartWidth, height);
  AppendFormat(&svg, "<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", kChartWidth, height);

  // Time ticks: at most ten on whole steps of the recorder's clock.
  static constexpr std::uint32_t kSteps[] = {60, 300, 600, 900, 1800, 3600, 7200, 10800, 21600,
                                             43200, 86400};
  std::uint32_t step = 172800;
  for (const std::uint32_t s : kSteps) {
    if (span / 2 / s <= 10) {
      step = s;
      break;
    }
  }
  const bool with_date = ToCivil(data.start / 2).day != ToCivil(data.end / 2).day;

  int top = kTop;
  const int chart_bottom = height - kGap;
  // Stops, shaded across every panel.
  for (const rules::Stop& s : data.stops) {
    const double x1 = x_of(s.start);
    const double x2 = std::max(x_of(s.end + 1), x1 + 1);
    AppendFormat(&svg,
           "<rect class=\"stop\" x=\"%.1f\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"#e8e8e8\">"
           "<title>stop %s to %s</title></rect>\n",
           x1, kTop, x2 - x1, chart_bottom - kTop, FormatPosition(s.start).c_str(),
           FormatPosition(s.end).c_str());
  }
  for (int p = 0; p < 3; ++p) {
    const PanelSpec& panel = kPanels[p];
    const int bottom = top + panel.height;
    double high = 0;
    for (const ChartColumn& c : cols) {
      high = std::max(high, p == 0   ? c.speed_max / 10.0
                            : p == 1 ? c.engine_max * 1.0
                                     : c.distance / 100.0);
    }
    if (p == 0) high = std::max(high, limits.speed_limit_kmh + 10.0);
    const double scale_top = NiceTop(high, p == 0 ? 10 : p == 1 ? 1000 : 1);
    auto y_of = [&](double v) {
      return std::clamp(bottom - v / scale_top * panel.height, static_cast<double>(top),
                        static_cast<double>(bottom));
    };
    AppendFormat(&svg, "<g class=\"panel\" id=\"%s\">\n", panel.id);
    for (int k = 0; k <= 4; ++k) {
      const double v = scale_top * k / 4;
      AppendFormat(&svg,
             "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#ccc\"/>"
             "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
             kLeft, y_of(v), kLeft + kPlot, y_of(v), kLeft - 5, y_of(v) + 4, Num(v).c_str());
    }
    for (std::uint32_t t = (data.start / 2 + step - 1) / step * step; t * 2 <= data.end;
         t += step) {
      const double x = x_of(t * 2);
      AppendFormat(&svg,
             "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#ccc\"/>"
             "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
             x, top, x, bottom + 3, x, bottom + 14, ClockLabel(t, with_date).c_str());
    }
    AppendFormat(&svg,
           "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#333\"/>"
           "<text x=\"14\" y=\"%d\" transform=\"rotate(-90 14 %d)\" text-anchor=\"middle\">%s"
           "</text>\n",
           kLeft, top, kPlot, panel.height, top + panel.height / 2, top + panel.height / 2,
           panel.label);
    if (p == 1 && !data.has_engine) {
      AppendFormat(&svg,
             "<text class=\"no-engine\" x=\"%d\" y=\"%d\" text-anchor=\"middle\" fill=\"#555\">"
             "%s</text>\n",
             kLeft + kPlot / 2, top + panel.height / 2,
             data.day24 ? "no engine data: a 24-hour record holds speed and distance only"
                        : "no engine revolutions recorded");
    } else if (n > 0) {
      // Speed and engine: the band between each column's lowest and highest
      // value; distance: a line through each column's last value.
      AppendFormat(&svg, "<path class=\"series\" fill=\"none\" stroke=\"%s\" d=\"", panel.colour);
      // A path of every column: its numbers are made without printf.
      for (int c = 0; c < columns; ++c) {
        const ChartColumn& col = cols[static_cast<std::size_t>(c)];
        if (p == 2) {
          svg += c == 0 ? "M" : " L";
          AppendTenths(&svg, col_x(c));
          svg += ' ';
          AppendTenths(&svg, y_of(col.distance / 100.0));
        } else {
          const double lo = p == 0 ? col.speed_min / 10.0 : col.engine_min;
          const double hi = p == 0 ? col.speed_max / 10.0 : col.engine_max;
          svg += 'M';
          AppendTenths(&svg, col_x(c));
          svg += ' ';
          AppendTenths(&svg, y_of(lo));
          svg += 'V';
          AppendTenths(&svg, std::min(y_of(hi), y_of(lo) - 1));
        }
      }
      svg += "\"/>\n";
    }
    if (p == 0) {
      // The speed limit, speeding and long continuous driving, the maximum.
      const double y = y_of(limits.speed_limit_kmh);
      AppendFormat(&svg,
             "<line class=\"limit\" x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#c00\" "
             "stroke-dasharray=\"6 3\"/><text x=\"%d\" y=\"%.1f\" text-anchor=\"end\" "
             "fill=\"#c00\">limit %u km/h</text>\n",
             kLeft, y, kLeft + kPlot, y, kLeft + kPlot - 4, y - 3, limits.speed_limit_kmh);
      for (const FindingRow& row : findings) {
        const rules::Finding& f = row.finding;
        if (f.rule != rules::Rule::kSpeeding && f.rule != rules::Rule::kContinuousDriving) continue;
        const double x1 = x_of(f.start);
        const double x2 = std::max(x_of(f.end + 1), x1 + 2);
        const bool speeding = f.rule == rules::Rule::kSpeeding;
        AppendFormat(&svg,
               "<rect class=\"%s\" x=\"%.1f\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"%s\" "
               "fill-opacity=\"%s\"><title>%s %s to %s, %s</title></rect>\n",
               speeding ? "speeding" : "continuous", x1, speeding ? top : top - 10, x2 - x1,
               speeding ? panel.height : 7, speeding ? "#c00" : "#f80",
               speeding ? "0.25" : "0.9", rules::RuleName(f.rule),
               FormatPosition(f.start).c_str(), FormatPosition(f.end).c_str(),
               FindingFigure(f).c_str());
      }
      if (data.max.speed > 0) {
        const double x = x_of(data.max.at);
        const double my = y_of(data.max.speed / 10.0);
        AppendFormat(&svg,
               "<circle class=\"max-speed\" cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"none\" "
               "stroke=\"#000\" stroke-width=\"1.5\"/><text x=\"%.1f\" y=\"%.1f\" "
               "text-anchor=\"%s\">max %s at %s</text>\n",
               x, my, x + (x > kLeft + kPlot * 0.7 ? -7 : 7), std::max(my - 6, top + 11.0),
               x > kLeft + kPlot * 0.7 ? "end" : "start", FormatSpeed(data.max.speed).c_str(),
               FormatPosition(data.max.at).substr(11).c_str());
      }
    }
    svg += "</g>\n";
    top = bottom + kGap;
  }
  svg += "</svg>\n";
  return svg;
}


void Row(std::string* html, const char* key, const std::string& value_html) {
  *html += "<tr><th>" + std::string(key) + "</th><td>" + value_html + "</td></tr>\n";
}

// "#record-N" of the record's page; empty when it has none.
std::string PageLink(const std::unordered_map<std::string, int>& pages, const std::string& path) {
  const auto it = pages.find(path);
  return it == pages.end() ? std::string() : "#record-" + std::to_string(it->second);
}

// Findings are by driver first (CheckAll): a driver's are one run.
struct DriverOrder {
  bool operator()(const FindingRow& f, std::int32_t driver) const { return f.driver_code < driver; }
  bool operator()(std::int32_t driver, const FindingRow& f) const { return driver < f.driver_code; }
};

std::string FindingsTable(std::span<const FindingRow> rows, bool with_file,
                          const ReportAnchors& anchors, const NoMatchTexts& no_match) {
  if (rows.empty()) return "<p class=\"no-findings\">No findings: every rule holds.</p>\n";
  std::string html =
      "<table class=\"findings\"><thead><tr><th>rule</th><th>from</th><th>to</th><th>figure</th>"
      "<th>driver</th><th>car</th>";
  if (with_file) html += "<th>record file</th>";
  html += "</tr></thead>\n<tbody>\n";
  for (const FindingRow& r : rows) {
    // The rule links to the record's page, or to its day page where the
    // report has no page for the record.
    const std::string link = anchors.Of(r);
    const char* rule = rules::RuleName(r.finding.rule);
    html += "<tr class=\"" + std::string(rule) + "\"><td class=\"rule\">" +
            (link.empty() ? std::string(rule)
                          : "<a href=\"" + link + "\">" + std::string(rule) + "</a>") +
            "</td><td class=\"time\">" + FormatPosition(r.finding.start) +
            "</td><td class=\"time\">" + FormatPosition(r.finding.end) +
            "</td><td><span class=\"value\">" + FindingFigure(r.finding) + "</span>" +
            " <small>" + Esc(r.finding.what) + "</small></td><td>" +
            DriverNamed(no_match, r.driver_code, r.driver_name) + "</td><td>" +
            CarNamed(no_match, r.car_code, r.car_name) +
            "</td>";
    if (with_file) {
      html += "<td class=\"file\">" + Esc(FilePath(FileName(r.file)));
      if (!r.other_file.empty()) html += "<br>and " + Esc(FilePath(FileName(r.other_file)));
      html += "</td>";
    }
    html += "</tr>\n";
  }
  html += "</tbody></table>\n";
  return html;
}

// The findings counted by driver and rule: a row per driver, a column per
// rule found, totals.
std::string FindingCounts(std::span<const FindingRow> findings, const NoMatchTexts& no_match) {
  if (findings.empty()) return "";
  std::map<int, int> rule_total;
  std::map<std::int32_t, std::map<int, int>> by_driver;
  std::map<std::int32_t, const FindingRow*> name_of;
  for (const FindingRow& f : findings) {
    const int rule = static_cast<int>(f.finding.rule);
    ++rule_total[rule];
    ++by_driver[f.driver_code][rule];
    name_of.emplace(f.driver_code, &f);
  }
  std::string html = "<table class=\"counts\"><thead><tr><th>driver</th>";
  for (const auto& [rule, n] : rule_total) {
    html += "<th>" + std::string(rules::RuleName(static_cast<rules::Rule>(rule))) + "</th>";
  }
  html += "<th>all</th></tr></thead>\n<tbody>\n";
  for (const auto& [driver, counts] : by_driver) {
    html += "<tr><td>" + DriverNamed(no_match, driver, name_of[driver]->driver_name) + "</td>";
    int all = 0;
    for (const auto& [rule, n] : rule_total) {
      const auto it = counts.find(rule);
      const int count = it == counts.end() ? 0 : it->second;
      all += count;
      html += "<td class=\"count\">" + (count == 0 ? std::string() : std::to_string(count)) + "</td>";
    }
    html += "<td class=\"count\">" + std::to_string(all) + "</td></tr>\n";
  }
  html += "<tr class=\"total\"><th>all drivers</th>";
  for (const auto& [rule, n] : rule_total) html += "<td class=\"count\">" + std::to_string(n) + "</td>";
  html += "<td class=\"count\">" + std::to_string(findings.size()) + "</td></tr>\n</tbody></table>\n";
  return html;
}

// Common Japanese fonts first, so that names print with every glyph.
constexpr const char* kFonts =
    "\"Noto Sans CJK JP\", \"IPAexGothic\", \"IPAGothic\", \"Yu Gothic\", \"Meiryo\", sans-serif";

// Text as a CSS string's contents: quotes, backslashes, markup characters
// and controls as escapes, so that no setting ends the string or the style.
std::string CssString(const std::string& utf8) {
  std::string out;
  for (const char c : ValidUtf8(utf8)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&') {
      AppendFormat(&out, "\\%x ", u);
    } else {
      out += c;
    }
  }
  return out;
}

// The page box: A4, and the header every printed page carries.
std::string PageStyle(const ReportHeading& heading) {
  const std::string office = FileText(heading.office);
  std::string css = "@page { size: A4; margin: 16mm 10mm 12mm;\n";
  css += "  @top-left { content: \"" + CssString(office) + "\"; font: 8pt " + kFonts + "; }\n";
  css += "  @top-center { content: \"" + CssString(heading.period) + "\"; font: 8pt " + kFonts +
         "; }\n";
  css += "  @top-right { content: \"printed " + CssString(heading.printed) +
         ", page \" counter(page) \" of \" counter(pages); font: 8pt " + kFonts + "; }\n}\n";
  return css;
}

// The printable width of A4 less the page margins is 190 mm: the body
// takes the page's width and every table and picture stays inside it.
constexpr const char* kStyle = R"(
body { font-size: 10pt; color: #111; margin: 0; }
@media screen { body { max-width: 190mm; margin: 0 auto; } }
table { width: 100%; }
table.findings, table.records, table.counts { font-size: 8.5pt; }
thead { display: table-header-group; }
tr { break-inside: avoid; page-break-inside: avoid; }
td.count { text-align: right; }
.stamps { float: right; border-collapse: collapse; width: auto; table-layout: auto; margin: 0 0 2mm 4mm; }
.stamps th { width: 24mm; text-align: center; font-weight: normal; background: #f2f2f2; }
.stamps td { height: 20mm; }
h1 { font-size: 16pt; margin: 0 0 4mm; }
h2 { font-size: 13pt; margin: 0 0 3mm; }
h3 { font-size: 11pt; margin: 4mm 0 2mm; }
section { break-before: page; page-break-before: always; padding-top: 4mm; }
table { border-collapse: collapse; margin: 2mm 0; }
th, td { border: 1px solid #aaa; padding: 1px 4px; text-align: left; vertical-align: top; }
table.summary { width: 100%; table-layout: fixed; }
table.summary th { background: #f2f2f2; font-weight: normal; width: 45mm; }
td { overflow-wrap: break-word; }
td.rule, td.time, span.value, table.findings th, table.records th { white-space: nowrap; }
td.file, table.summary td { overflow-wrap: anywhere; }
table.findings th, table.totals th, table.records th { background: #f2f2f2; }
table.heatmap { font-size: 7.5pt; width: auto; }
table.matrix { font-size: 7.5pt; }
table.matrix td { text-align: right; white-space: nowrap; }
table.matrix td.broken { background: #fdd; font-weight: bold; }
table.heatmap td { width: 9mm; text-align: right; }
table.heatmap th { background: #f2f2f2; font-weight: normal; }
svg.chart { width: 100%; height: auto; display: block; break-inside: avoid; }
svg.timeline { width: 100%; height: auto; display: block; break-inside: avoid; margin: 2mm 0; }
.legend span { display: inline-block; margin-right: 5mm; }
.swatch { display: inline-block; width: 4mm; height: 3mm; vertical-align: middle; margin-right: 1mm; }
small { color: #555; }
@media print { a { color: inherit; text-decoration: none; } }
)";

}  // namespace

std::string RenderRecordSection(const RecordData& data, std::span<const FindingRow> findings,
                                const rules::Thresholds& limits, int number,
                                const ReportAnchors& anchors, const NoMatchTexts& no_match) {
  const OptData_BasicInfo& b = data.info;
  std::string html;
  AppendFormat(&html, "<section class=\"record\" id=\"record-%d\">\n", number);
  html += "<h2>" + Esc(FilePath(FileName(data.path))) + "</h2>\n<table class=\"summary\">\n";
  Row(&html, "record file", Esc(FilePath(data.path)));
  Row(&html, "kind", data.day24 ? "24-hour day file (speed and distance, no engine data)"
                                : "operation");
  std::string driver = DriverNamed(no_match, b.lDriverCode, FieldString(b.szDriverName, sizeof b.szDriverName));
  const std::string post = HtmlText(FieldString(b.szDriverPostName, sizeof b.szDriverPostName));
  if (!post.empty()) driver += " (" + post + ")";
  // A day file is the car's day; the driver it carries is the day's last.
  Row(&html, data.day24 ? "last driver of the day" : "driver", driver);
  if (b.lShareCode != 0) {
    Row(&html, "second driver", Named(b.lShareCode, FieldString(b.szShareName, sizeof b.szShareName)));
  }
  Row(&html, "car", CarNamed(no_match, b.lCarCode, FieldString(b.szCarName, sizeof b.szCarName)));
  Row(&html, "operation", FormatTime(b.lRecStartTime) + " to " + FormatTime(b.lRecEndTime));
  Row(&html, "shown", FormatPosition(data.start) + " to " + FormatPosition(data.end));
  Row(&html, "recorded time", FormatHalfSeconds(data.end - data.start));
  Row(&html, "driving time",
      FormatHalfSeconds(data.driving_time) + " <small>(vehicle moving)</small>");
  Row(&html, "running time", FormatHalfSeconds(data.running_time) +
                                 " <small>(stops of 10 min or more left out)</small>");
  Row(&html, "distance", FormatDistance(data.distance));
  if (!data.day24) {
    Row(&html, "odometer", FormatDistance(b.lRecStartDistance) + " to " +
                               FormatDistance(b.lRecEndDistance));
  }
  Row(&html, "maximum speed", FormatSpeed(data.max.speed) + " at " + FormatPosition(data.max.at));
  Row(&html, "longest continuous driving",
      data.longest.driving == 0 ? "-"
                                : FormatHalfSeconds(data.longest.driving) + " from " +
                                      FormatPosition(data.longest.start));
  Row(&html, "stops", std::to_string(data.stops.size()));
  for (const char* toll : {b.szEtcTollName1, b.szEtcTollName2, b.szEtcTollName3,
                           b.szEtcTollName4, b.szEtcTollName5, b.szEtcTollName6,
                           b.szEtcTollName7, b.szEtcTollName8}) {
    const std::string name = HtmlText(FieldString(toll, sizeof b.szEtcTollName1));
    if (!name.empty()) Row(&html, "toll", name);
  }
  html += "</table>\n";
  html += RenderChart(data, findings, limits);
  html +=
      "<p class=\"legend\"><span><i class=\"swatch\" style=\"background:#e8e8e8\"></i>stop</span>"
      "<span><i class=\"swatch\" style=\"background:#f80\"></i>continuous driving over the "
      "limit</span><span><i class=\"swatch\" style=\"background:rgba(204,0,0,.25)\"></i>"
      "speeding</span><span>&#9675; maximum speed</span></p>\n";
  html += RenderHeatMap(data);
  if (data.day24) {
    html += "<p><small>A 24-hour day file repeats the driving of the operation files; the rules "
            "are checked on those.</small></p>\n";
  } else {
    html += "<h3>Findings</h3>\n" + FindingsTable(findings, false, anchors, no_match);
  }
  html += "</section>\n";
  return html;
}

std::string RenderReportCover(std::size_t records, std::span<const FindingRow> findings,
                              const rules::Thresholds& limits, const ReportHeading& heading,
                              const LeftOut& left_out, const ReportAnchors& anchors,
                              const NoMatchTexts& no_match) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n<title>Operation report</title>\n<style>\n";
  html += PageStyle(heading);
  html += "body { font-family: " + std::string(kFonts) + "; }";
  html += kStyle;
  html += "</style>\n</head>\n<body>\n<header class=\"cover\">\n<h1>Operation report</h1>\n";
  const std::string office = HtmlText(heading.office);
  if (!office.empty()) html += "<p class=\"office\">" + Japanese(office) + "</p>\n";
  html += "<p>" + std::to_string(records) + " record files, " +
          std::to_string(findings.size()) + " findings. " + Esc(heading.period) +
          " Printed " + Esc(heading.printed) + " by mvra " + MVRA_VERSION +
          "; times are the recorder's clock.";
  if (heading.summary) html += " A summary: the record files have no pages of their own.";
  html += "</p>\n";
  html += LeftOutHtml(left_out);
  html += "<h3>Findings by driver and rule</h3>\n";
  html += findings.empty() ? "<p class=\"no-findings\">No findings: every rule holds.</p>\n"
                           : FindingCounts(findings, no_match);
  html += "<h3>Rules</h3>\n<table class=\"rules\"><thead><tr><th>rule</th><th>finding when</th>"
          "<th>option</th></tr></thead>\n<tbody>\n";
  for (const RuleLine& r : DescribeRules(limits)) {
    html += "<tr><td class=\"rule\">" + std::string(r.rule) + "</td><td>" + Esc(r.text) + "</td><td>" +
            r.options + "</td></tr>\n";
  }
  html += "</tbody></table>\n<h3>All findings</h3>\n" +
          FindingsTable(findings, true, anchors, no_match) + "</header>\n";
  return html;
}

std::string DayPageId(std::int32_t driver, std::uint32_t position) {
  std::string id;
  AppendFormat(&id, "day-%08d-%s", static_cast<int>(driver),
               FormatTime(std::int64_t{position / kHalfSecondsPerDay} * 86400).substr(0, 10).c_str());
  return id;
}

std::string ReportAnchors::Of(const FindingRow& finding) const {
  if (const auto page = record_pages.find(finding.file); page != record_pages.end()) {
    return "#record-" + std::to_string(page->second);
  }
  if (const auto day = day_pages.find(finding.file); day != day_pages.end()) {
    return "#" + day->second;
  }
  return "";
}

ReportAnchors AnchorsOf(std::span<const RecordCheck> checked,
                        std::span<const std::string> record_pages) {
  ReportAnchors a;
  for (std::size_t k = 0; k < record_pages.size(); ++k) {
    a.record_pages.emplace(record_pages[k], static_cast<int>(k + 1));
  }
  for (const RecordCheck& r : checked) a.day_pages.emplace(r.path, DayPageId(r.info.lDriverCode, r.start));
  return a;
}

// A page per driver and day: the day at a glance, the records started
// that day in time order, the driving of the day, the findings that start
// on it, and the approval stamps. The records and findings are indexed by
// driver and day first, so that the pages take time in proportion to what
// they show.
void WriteDayPages(Sink& sink, std::span<const RecordCheck> checked,
                   std::span<const FindingRow> findings, const rules::Thresholds& limits,
                   const ReportHeading& heading, const ReportAnchors& anchors,
                   const NoMatchTexts& no_match) {
  using DriverDay = std::pair<std::int32_t, std::uint32_t>;
  std::map<DriverDay, std::vector<const RecordCheck*>> days;
  std::map<DriverDay, std::uint32_t> driving_of;
  for (const RecordCheck& r : checked) {
    days[{r.info.lDriverCode, r.start / kHalfSecondsPerDay}].push_back(&r);
  }
  for (auto& [key, list] : days) {
    std::sort(list.begin(), list.end(), [](const RecordCheck* a, const RecordCheck* b) {
      return std::tie(a->start, a->end, a->path) < std::tie(b->start, b->end, b->path);
    });
  }
  // The driving of a day as the rules count it: overlapping records of a
  // driver never make more driving than the time they cover.
  std::map<std::int32_t, std::vector<const RecordCheck*>> by_driver;
  for (const RecordCheck& r : checked) by_driver[r.info.lDriverCode].push_back(&r);
  for (auto& [driver, list] : by_driver) {
    std::stable_sort(list.begin(), list.end(), [](const RecordCheck* a, const RecordCheck* b) {
      return a->start < b->start;
    });
    const rules::DrivingDays driving = DriverDrivingDays(list);
    const std::uint32_t first_day = driving.first_day / kHalfSecondsPerDay;
    for (std::size_t i = 0; i < driving.half_seconds.size(); ++i) {
      const DriverDay key{driver, first_day + static_cast<std::uint32_t>(i)};
      // Only the days that have a page are kept.
      if (days.count(key) != 0) driving_of[key] = driving.half_seconds[i];
    }
  }
  std::map<DriverDay, std::vector<FindingRow>> findings_of;
  for (const FindingRow& f : findings) {
    const DriverDay key{f.driver_code, f.finding.start / kHalfSecondsPerDay};
    if (days.count(key) != 0) findings_of[key].push_back(f);
  }
  std::string stamps = "<table class=\"stamps\"><tr>";
  for (const std::string* label : {&heading.left_stamp, &heading.right_stamp}) {
    stamps += "<th>" + Japanese(HtmlText(*label)) + "</th>";
  }
  stamps += "</tr><tr><td></td><td></td></tr></table>\n";
  for (const auto& [key, list] : days) {
    const auto& [driver, day] = key;
    const RecordCheck& first = *list.front();
    const std::string date = FormatTime(std::int64_t{day} * 86400).substr(0, 10);
    std::string html;
    html += "<section class=\"day\" id=\"" + DayPageId(driver, first.start) + "\">\n" + stamps;
    html += "<h2>" + DriverNamed(no_match, driver, FieldString(first.info.szDriverName, sizeof first.info.szDriverName)) +
            " &mdash; " + date + "</h2>\n";
    std::int64_t distance = 0;
    std::vector<rules::Work> work;
    for (const RecordCheck* r : list) {
      if (r->end > r->start) work.push_back({r->start, r->end - 1});
      distance += r->distance;
    }
    // The records were grouped by the day they start on: one working day.
    const std::vector<rules::WorkingDay> working = rules::WorkingDays(work);
    const rules::WorkingDay today_work = working.empty() ? rules::WorkingDay{} : working.front();
    const auto driving = driving_of.find(key);
    {
      // The driver's records that touch the day or belong to the working
      // day before it: a record from the evening before runs on past midnight.
      std::vector<const RecordCheck*> around;
      const std::uint64_t from = day == 0 ? 0 : std::uint64_t{day - 1} * kHalfSecondsPerDay;
      for (const RecordCheck* r : by_driver[driver]) {
        if (r->end > from && r->start < std::uint64_t{day + 1} * kHalfSecondsPerDay) {
          around.push_back(r);
        }
      }
      const auto range = std::equal_range(findings.begin(), findings.end(), driver, DriverOrder{});
      const std::span<const FindingRow> own(range.first, range.second);
      const DayTimeline timeline = DayTimelineOf(day * kHalfSecondsPerDay, around, own, limits);
      std::vector<std::string> links;
      for (const RecordCheck* r : around) links.push_back(PageLink(anchors.record_pages, r->path));
      html += RenderDayTimeline(timeline, around, own, "the day at a glance: " + date, links);
    }
    const auto today = findings_of.find(key);
    bool overlap = false;
    if (today != findings_of.end()) {
      for (const FindingRow& f : today->second) {
        overlap = overlap || f.finding.rule == rules::Rule::kOverlappingRecords;
      }
    }
    const char* suspect = overlap ? " <small class=\"suspect\">(suspect: records overlap, their "
                                    "time counted once)</small>"
                                  : "";
    html += "<table class=\"totals\">\n";
    Row(&html, "records", std::to_string(list.size()));
    Row(&html, "first start", working.empty() ? "-" : FormatPosition(today_work.start));
    Row(&html, "last end", working.empty() ? "-" : FormatPosition(today_work.end + 1));
    Row(&html, "binding time",
        working.empty() ? "-" : FormatHalfSeconds(rules::BindingTime(today_work)) + suspect);
    Row(&html, "driving time",
        FormatHalfSeconds(driving == driving_of.end() ? 0 : driving->second) +
            " <small>(vehicle moving)</small>" + suspect);
    Row(&html, "distance", FormatDistance(distance));
    html += "</table>\n<table class=\"records\"><thead><tr><th>record file</th><th>car</th>"
            "<th>from</th><th>to</th><th>distance</th></tr></thead>\n<tbody>\n";
    for (const RecordCheck* r : list) {
      const std::string name = Esc(FilePath(FileName(r->path)));
      const std::string link = PageLink(anchors.record_pages, r->path);
      html += "<tr><td class=\"file\">" +
              (link.empty() ? name : "<a href=\"" + link + "\">" + name + "</a>") + "</td><td>" +
              CarNamed(no_match, r->info.lCarCode, FieldString(r->info.szCarName, sizeof r->info.szCarName)) +
              "</td><td class=\"time\">" + FormatPosition(r->start) + "</td><td class=\"time\">" +
              FormatPosition(r->end) +
              "</td><td>" + FormatDistance(r->distance) + "</td></tr>\n";
    }
    html += "</tbody></table>\n<h3>Findings</h3>\n";
    html += FindingsTable(today == findings_of.end() ? std::span<const FindingRow>{}
                                                     : std::span<const FindingRow>(today->second),
                          true, anchors, no_match) +
            "</section>\n";
    sink.Put(html);
  }
}

std::string ReportPeriod(const MVRA_RANGE_TIME& range, bool from_given, bool to_given) {
  if (range.lStart == 0) return "Period: whole records.";
  return "Period: " + (from_given ? FormatTime(range.lStart) : "open") + " to " +
         (to_given ? FormatTime(range.lEnd) : "open") + ".";
}

}  // namespace mvra::app
