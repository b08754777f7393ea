#include "app/render/day_timeline.h"

#include <algorithm>
#include <vector>

#include "app/render/format.h"
#include "app/render/html_text.h"
#include "app/render/names.h"
#include "app/render/text.h"
#include "app/session/expansion.h"

namespace mvra::app {
namespace {

// Geometry in the SVG's own units (it is scaled to the page).
constexpr int kWidth = 960;
constexpr int kLeft = 72;
constexpr int kRight = 16;
constexpr int kPlot = kWidth - kLeft - kRight;
constexpr int kTop = 22;          // hour labels above
constexpr int kBand = 26;         // the activity band
constexpr int kLane = 16;         // a row of records or findings
constexpr int kRowGap = 8;
constexpr std::size_t kMaxLanes = 4;  // more overlapping ones share the last
constexpr double kCharWidth = 6.0;    // a label's width per character, at 10 units

const char* Colour(DayActivity a) {
  switch (a) {
    case DayActivity::kDriving: return "#1f77b4";
    case DayActivity::kStop: return "#f2b233";
    case DayActivity::kBreak: return "#8fc965";
    case DayActivity::kRest: return "#e4e4e4";
  }
  return "#e4e4e4";
}

bool IsFragment(const std::string& link) {
  if (link.size() < 2 || link[0] != '#') return false;
  return std::all_of(link.begin() + 1, link.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_';
  });
}

// Lanes for spans that may overlap: each goes into the first lane whose
// last span ended before it starts.
template <typename Span>
std::vector<std::size_t> Lanes(const std::vector<Span>& spans, std::size_t* count) {
  std::vector<std::uint32_t> lane_end;
  std::vector<std::size_t> lane_of;
  for (const Span& s : spans) {
    std::size_t lane = 0;
    while (lane < lane_end.size() && lane_end[lane] >= s.start) ++lane;
    if (lane >= kMaxLanes) lane = kMaxLanes - 1;
    if (lane >= lane_end.size()) lane_end.resize(lane + 1, 0);
    lane_end[lane] = std::max(lane_end[lane], s.end);
    lane_of.push_back(lane);
  }
  *count = std::max<std::size_t>(lane_end.size(), 1);
  return lane_of;
}

}  // namespace

std::string RenderDayTimeline(const DayTimeline& t, std::span<const RecordCheck* const> records,
                              std::span<const FindingRow> findings, const std::string& title,
                              std::span<const std::string> record_links) {
  auto x_of = [&](std::uint64_t position) {
    const double p = position <= t.day ? 0.0 : static_cast<double>(position - t.day);
    return kLeft + std::min(p, double{kHalfSecondsPerDay}) * kPlot / kHalfSecondsPerDay;
  };
  // Inclusive span to a width of at least one unit, so a short one shows.
  auto width_of = [&](std::uint32_t start, std::uint32_t end) {
    return std::max(x_of(std::uint64_t{end} + 1) - x_of(start), 1.0);
  };
  // The time of day of a position in the day, the day's end as 24:00:00.
  auto clock = [&](std::uint64_t position) {
    if (position >= std::uint64_t{t.day} + kHalfSecondsPerDay) return std::string("24:00:00");
    return FormatPosition(static_cast<std::uint32_t>(position)).substr(11);
  };
  std::size_t record_lanes = 1;
  std::size_t finding_lanes = 1;
  const std::vector<std::size_t> record_lane = Lanes(t.records, &record_lanes);
  const std::vector<std::size_t> finding_lane = Lanes(t.findings, &finding_lanes);
  const int band_top = kTop;
  const int records_top = band_top + kBand + kRowGap;
  const int findings_top = records_top + static_cast<int>(record_lanes) * kLane + kRowGap;
  const int legend_top = findings_top + static_cast<int>(finding_lanes) * kLane + kRowGap;
  const int height = legend_top + 18;

  std::string svg;
  AppendFormat(&svg,
               "<svg class=\"timeline\" viewBox=\"0 0 %d %d\" role=\"img\" font-family=\"sans-serif\" "
               "font-size=\"10\" aria-labelledby=\"timeline-%u-title\">\n",
               kWidth, height, t.day);
  AppendFormat(&svg, "<title id=\"timeline-%u-title\">%s</title>\n", t.day,
               HtmlEscape(title).c_str());
  AppendFormat(&svg, "<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", kWidth, height);

  // Hours: a tick and a label every two hours, a faint line every hour.
  for (int h = 0; h <= 24; ++h) {
    const double x = kLeft + h * static_cast<double>(kPlot) / 24;
    AppendFormat(&svg, "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"%s\"/>", x,
                 band_top - 4, x, legend_top - kRowGap / 2, h % 2 == 0 ? "#bbb" : "#e4e4e4");
    if (h % 2 == 0) {
      AppendFormat(&svg, "<text class=\"hour\" x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%02d</text>",
                   x, band_top - 7, h);
    }
    svg += '\n';
  }

  // Row labels.
  AppendFormat(&svg,
               "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">activity</text>\n"
               "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">records</text>\n"
               "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">findings</text>\n",
               kLeft - 6, band_top + kBand / 2 + 4, kLeft - 6, records_top + kLane / 2 + 4,
               kLeft - 6, findings_top + kLane / 2 + 4);

  // The activity band.
  svg += "<g class=\"activity\">\n";
  for (const DaySegment& s : t.segments) {
    const char* name = DayActivityName(s.activity);
    AppendFormat(&svg,
                 "<rect class=\"%s\" x=\"%.2f\" y=\"%d\" width=\"%.2f\" height=\"%d\" fill=\"%s\">"
                 "<title>%s %s to %s (%s)</title></rect>\n",
                 name, x_of(s.start), band_top, width_of(s.start, s.end), kBand,
                 Colour(s.activity), name, clock(s.start).c_str(), clock(std::uint64_t{s.end} + 1).c_str(),
                 FormatHalfSeconds(std::int64_t{s.end} - s.start + 1).c_str());
  }
  AppendFormat(&svg,
               "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#333\"/>\n",
               kLeft, band_top, kPlot, kBand);
  svg += "</g>\n";

  // The records, each labelled with its file name where the name fits.
  svg += "<g class=\"records\">\n";
  for (std::size_t k = 0; k < t.records.size(); ++k) {
    const DayRecordSpan& r = t.records[k];
    if (r.record >= records.size()) continue;
    const std::string name = FilePath(PathFileName(records[r.record]->path));
    const double x = x_of(r.start);
    const double w = width_of(r.start, r.end);
    const int y = records_top + static_cast<int>(record_lane[k]) * kLane;
    const bool linked = r.record < record_links.size() && IsFragment(record_links[r.record]);
    if (linked) AppendFormat(&svg, "<a href=\"%s\">", record_links[r.record].c_str());
    AppendFormat(&svg,
                 "<rect class=\"record\" x=\"%.2f\" y=\"%d\" width=\"%.2f\" height=\"%d\" "
                 "fill=\"#d9e6f2\" stroke=\"#1f77b4\"><title>%s %s to %s%s%s</title></rect>",
                 x, y + 1, w, kLane - 2, HtmlEscape(name).c_str(),
                 FormatPosition(r.from_before ? records[r.record]->start : r.start).c_str(),
                 FormatPosition(r.to_after ? records[r.record]->end : r.end + 1).c_str(),
                 r.from_before ? ", started the day before" : "",
                 r.to_after ? ", runs on into the next day" : "");
    if (static_cast<double>(name.size()) * kCharWidth + 4 <= w) {
      AppendFormat(&svg, "<text x=\"%.2f\" y=\"%d\">%s</text>", x + 2, y + kLane - 4,
                   HtmlEscape(name).c_str());
    }
    if (linked) svg += "</a>";
    svg += '\n';
  }
  svg += "</g>\n";

  // The findings, each labelled with its rule where there is room before
  // the next one in its lane.
  svg += "<g class=\"findings\">\n";
  for (std::size_t k = 0; k < t.findings.size(); ++k) {
    const DayFinding& d = t.findings[k];
    if (d.finding >= findings.size()) continue;
    const rules::Finding& f = findings[d.finding].finding;
    const char* rule = rules::RuleName(f.rule);
    const double x = x_of(d.start);
    const int y = findings_top + static_cast<int>(finding_lane[k]) * kLane;
    AppendFormat(&svg,
                 "<rect class=\"finding %s\" x=\"%.2f\" y=\"%d\" width=\"%.2f\" height=\"%d\" "
                 "fill=\"#c00\" fill-opacity=\"0.8\"><title>%s %s to %s, %s</title></rect>",
                 rule, x, y + 2, std::max(width_of(d.start, d.end), 3.0), kLane - 4, rule,
                 FormatPosition(f.start).c_str(), FormatPosition(f.end).c_str(),
                 FindingFigure(f).c_str());
    double room = kLeft + kPlot - x;
    for (std::size_t j = k + 1; j < t.findings.size(); ++j) {
      if (finding_lane[j] == finding_lane[k]) {
        room = x_of(t.findings[j].start) - x;
        break;
      }
    }
    const double label = static_cast<double>(std::string_view(rule).size()) * kCharWidth + 8;
    if (label <= room) {
      AppendFormat(&svg, "<text x=\"%.2f\" y=\"%d\" fill=\"#900\">%s</text>", x + 5,
                   y + kLane - 4, rule);
    }
    svg += '\n';
  }
  if (t.findings.empty()) {
    AppendFormat(&svg, "<text x=\"%d\" y=\"%d\" fill=\"#555\">none</text>\n", kLeft + 4,
                 findings_top + kLane - 4);
  }
  svg += "</g>\n";

  // The legend.
  double lx = kLeft;
  for (const DayActivity a :
       {DayActivity::kDriving, DayActivity::kStop, DayActivity::kBreak, DayActivity::kRest}) {
    const char* name = DayActivityName(a);
    AppendFormat(&svg,
                 "<rect x=\"%.1f\" y=\"%d\" width=\"12\" height=\"10\" fill=\"%s\" stroke=\"#999\"/>"
                 "<text x=\"%.1f\" y=\"%d\">%s</text>\n",
                 lx, legend_top + 2, Colour(a), lx + 16, legend_top + 11, name);
    lx += 30 + static_cast<double>(std::string_view(name).size()) * kCharWidth;
  }
  AppendFormat(&svg, "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">driving %s</text>\n",
               kLeft + kPlot, legend_top + 11, FormatHalfSeconds(t.driving).c_str());
  svg += "</svg>\n";
  return svg;
}

}  // namespace mvra::app
