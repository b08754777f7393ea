// A record's page: summary, chart, stops, heat map, events, findings, the
// basic-info form and the backups.
#include <string>

#include "app/render/format.h"
#include "app/render/heat_map.h"
#include "app/render/names.h"
#include "app/render/text.h"
#include "app/session/basic_info_fields.h"
#include "web/pages/html.h"
#include "web/pages/json_text.h"
#include "web/pages/render.h"

namespace mvra::web {
namespace {

void Row(std::string* html, const char* key, const std::string& value_html) {
  *html += "<tr><th scope=\"row\">" + std::string(key) + "</th><td>" + value_html + "</td></tr>\n";
}

// Library text (code page 932) as HTML.
std::string Cp932(const std::string& text) { return Esc(app::FileText(text)); }

std::string Named(std::int32_t code, const std::string& cp932) {
  return cp932.empty() ? app::CodeText(code) : app::CodeText(code) + " " + Cp932(cp932);
}

std::string Summary(const RecordView& v) {
  const app::RecordData& d = v.data;
  const OptData_BasicInfo& b = d.info;
  std::string html = "<table class=\"summary\">\n";
  Row(&html, "record file", Esc(app::FilePath(d.path)));
  Row(&html, "kind", d.day24 ? "24-hour day file (speed and distance, no engine data)" : "operation");
  std::string driver = Named(b.lDriverCode, app::DriverName(v.no_match, b.lDriverCode, b.szDriverName,
                                                            sizeof b.szDriverName));
  const std::string post = app::FieldString(b.szDriverPostName, sizeof b.szDriverPostName);
  if (!post.empty()) driver += " (" + Cp932(post) + ")";
  Row(&html, "driver", driver);
  if (b.lShareCode != 0) {
    Row(&html, "second driver",
        Named(b.lShareCode, app::FieldString(b.szShareName, sizeof b.szShareName)));
  }
  Row(&html, "car", Named(b.lCarCode, app::CarName(v.no_match, b.lCarCode, b.szCarName,
                                                   sizeof b.szCarName)));
  Row(&html, "operation", app::FormatTime(b.lRecStartTime) + " to " + app::FormatTime(b.lRecEndTime));
  Row(&html, "recorded", app::FormatPosition(d.start) + " to " + app::FormatPosition(d.end) +
                             " (" + app::FormatHalfSeconds(d.end - d.start) + ")");
  Row(&html, "driving time",
      app::FormatHalfSeconds(d.driving_time) + " <small>(vehicle moving)</small>");
  Row(&html, "running time", app::FormatHalfSeconds(d.running_time) + " <small>(stops of " +
                                 std::to_string(d.stop_minutes) + " min or more left out)</small>");
  Row(&html, "distance", app::FormatDistance(d.distance));
  if (!d.day24) {
    Row(&html, "odometer", app::FormatDistance(b.lRecStartDistance) + " to " +
                               app::FormatDistance(b.lRecEndDistance));
  }
  Row(&html, "maximum speed", app::FormatSpeed(d.max.speed) + " at " + app::FormatPosition(d.max.at));
  Row(&html, "longest continuous driving",
      d.longest.driving == 0 ? "-"
                             : app::FormatHalfSeconds(d.longest.driving) + " from " +
                                   app::FormatPosition(d.longest.start));
  html += "</table>\n";
  return html;
}

std::string Chart(const RecordView& v) {
  const std::string series = "/api/v1/records/" + UrlPart(v.id) + "/series";
  const std::string from = app::FormatIsoPosition(v.data.start);
  const std::string to = app::FormatIsoPosition(v.data.end);
  return "<h2 id=\"chart-title\">Speed, engine revolutions and distance</h2>\n"
         "<form id=\"chart-window\" class=\"chart-controls\">\n"
         "<label>From<input name=\"from\" value=\"" + Esc(from) + "\"></label>\n"
         "<label>To<input name=\"to\" value=\"" + Esc(to) + "\"></label>\n"
         "<button type=\"submit\">Show this window</button>\n"
         "<button type=\"button\" id=\"chart-all\">Whole record</button>\n</form>\n"
         "<div class=\"chart-area\" tabindex=\"0\" role=\"group\" aria-labelledby=\"chart-title\" "
         "aria-describedby=\"chart-help\" data-series=\"" + Esc(series) + "\" data-from=\"" +
         Esc(from) + "\" data-to=\"" + Esc(to) + "\"><p class=\"note\">The chart needs "
         "JavaScript.</p></div>\n"
         "<p id=\"chart-help\" class=\"note\">Drag across the chart to zoom into a window; "
         "with the chart focused, + and - zoom, the arrow keys move, 0 shows the whole "
         "record. Each point is the lowest and highest value of its stretch, so no peak is "
         "lost.</p>\n<p id=\"chart-status\" class=\"note\" role=\"status\"></p>\n";
}

std::string Stops(const app::RecordData& d) {
  std::string html = "<h2>Stops</h2>\n";
  if (d.stops.empty()) {
    return html + "<p class=\"no-stops\">No stop of " + std::to_string(d.stop_minutes) +
           " min or more.</p>\n";
  }
  html += "<table class=\"list stops\">\n<thead><tr><th scope=\"col\">from</th><th scope=\"col\">"
          "to</th><th scope=\"col\">length</th></tr></thead>\n<tbody>\n";
  for (const app::rules::Stop& s : d.stops) {
    html += "<tr><td class=\"time\">" + app::FormatPosition(s.start) + "</td><td class=\"time\">" +
            app::FormatPosition(s.end) + (s.to_end ? " <small>(to the end)</small>" : "") +
            "</td><td class=\"num\">" + app::FormatHalfSeconds(s.end - s.start + 1) +
            "</td></tr>\n";
  }
  html += "</tbody></table>\n";
  return html;
}

std::string Events(const RecordView& v) {
  std::string html = "<h2>Events</h2>\n<table class=\"summary events\">\n";
  for (const auto& [key, e] : {std::pair{"first operation start", &v.first_start},
                               std::pair{"last operation end", &v.last_end}}) {
    Row(&html, key, !e->found ? "none"
                              : app::FormatTime(e->event.lEventTime) + ", odometer " +
                                    app::FormatDistance(e->event.lEventDistance));
  }
  html += "</table>\n<p class=\"note\">Of the card's recording this file came from.</p>\n";
  return html;
}

std::string Findings(const RecordView& v) {
  std::string html = "<h2>Findings</h2>\n";
  if (!v.findings.is_array() || v.findings.empty()) {
    return html + "<p class=\"no-findings\">No findings: every rule holds.</p>\n";
  }
  return html + FindingsTable(v.findings);
}

std::string BasicInfoForm(const RecordView& v) {
  std::string html =
      "<h2>Basic info</h2>\n<p class=\"note\">As stored in the record file. A change is "
      "checked as <code>mvra basic-info --set</code> checks it; the file as it was is kept as "
      "a backup.</p>\n<form id=\"basic-info-form\" data-url=\"/api/v1/records/" +
      Esc(UrlPart(v.id)) + "/basic-info\">\n<table class=\"summary basic-info\">\n<tbody>\n";
  for (const app::BasicInfoField& f : app::BasicInfoFields()) {
    const std::string name = f.name;
    const std::string value = f.kind == app::FieldKind::kText
                                  ? app::FileText(app::FieldValue(v.data.info, f))
                                  : app::FieldValue(v.data.info, f);
    // The friendly name first, as basic-info --fields lists it; the
    // record's own beside it.
    html += "<tr><th scope=\"row\"><label for=\"field-" + Esc(name) + "\">" + Esc(f.friendly) +
            " <small class=\"record-name\">" + Esc(name) + "</small></label></th><td><input id=\"field-" + Esc(name) + "\" name=\"" + Esc(name) +
            "\" value=\"" + Esc(value) + "\" aria-describedby=\"error-" + Esc(name) + "\"";
    if (f.kind == app::FieldKind::kText) {
      html += " maxlength=\"" + std::to_string(f.width - 1) + "\"";
    } else {
      html += " inputmode=\"numeric\"";
    }
    html += ">";
    if (f.kind == app::FieldKind::kTime) {
      html += " <small>" + Esc(app::ShowField(v.data.info, f).substr(value.size())) + "</small>";
    }
    html += "<div class=\"field-error\" id=\"error-" + Esc(name) + "\" role=\"alert\"></div>"
            "</td></tr>\n";
  }
  html += "</tbody></table>\n<button type=\"submit\">Save the basic info</button>\n</form>\n"
          "<p id=\"basic-info-message\" class=\"message\" role=\"status\" hidden></p>\n";
  return html;
}

std::string Backups(const RecordView& v) {
  const std::string base = "/api/v1/records/" + UrlPart(v.id) + "/backups";
  const Json& list = Member(v.backups, "backups");
  const bool any = list.is_array() && !list.empty();
  std::string html = "<h2>Backups</h2>\n<p id=\"no-backups\" class=\"note\"" +
                     std::string(any ? " hidden" : "") +
                     ">No backup: the basic info was never changed.</p>\n";
  html += "<table id=\"backups\" class=\"list backups\" data-url=\"" + Esc(base) + "\"" +
          (any ? "" : " hidden") +
          ">\n<thead><tr><th scope=\"col\">backup</th><th scope=\"col\">size</th>"
          "<th scope=\"col\"></th></tr></thead>\n<tbody>\n";
  if (any) {
    for (const Json& b : list) {
      const std::string file = MemberText(b, "file");
      const std::size_t slash = file.find_last_of("/\\");
      html += "<tr><td class=\"file\">" +
              Esc(slash == std::string::npos ? file : file.substr(slash + 1)) +
              "</td><td class=\"num\">" + Esc(MemberText(b, "size_bytes")) +
              " bytes</td><td><button type=\"button\" data-restore-backup=\"" +
              Esc(MemberText(b, "number")) + "\">Restore</button></td></tr>\n";
    }
  }
  html += "</tbody></table>\n<p id=\"backups-message\" class=\"message\" role=\"status\" "
          "hidden></p>\n";
  return html;
}

}  // namespace

std::string RenderRecord(const RecordView& v) {
  std::string html = Summary(v);
  html += Chart(v);
  html += Stops(v.data);
  html += "<h2>Speed &times; engine revolutions</h2>\n" + app::RenderHeatMap(v.data, true);
  html += Events(v);
  html += Findings(v);
  html += BasicInfoForm(v);
  html += Backups(v);
  return html;
}

std::string FindingsTable(const Json& findings) {
  std::string html =
      "<table class=\"list findings\">\n<thead><tr><th scope=\"col\">rule</th><th "
      "scope=\"col\">from</th><th scope=\"col\">to</th><th scope=\"col\">figure</th>"
      "</tr></thead>\n<tbody>\n";
  for (const Json& f : findings) {
    const std::string rule = MemberText(f, "rule");
    html += "<tr class=\"" + Esc(rule) + "\"><td class=\"rule\">" + Esc(rule) +
            "</td><td class=\"time\">" + Esc(ShownTime(MemberText(f, "start"))) +
            "</td><td class=\"time\">" + Esc(ShownTime(MemberText(f, "end"))) +
            "</td><td class=\"num\">" + Esc(MemberText(f, "value")) + " " +
            Esc(MemberText(f, "unit")) + "</td></tr>\n";
  }
  return html + "</tbody></table>\n";
}

}  // namespace mvra::web
