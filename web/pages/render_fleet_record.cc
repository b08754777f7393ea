// The page of another office's record: the figures, basic info and
// findings the catalog server holds, and where the file is. Nothing of it
// is decoded here: the file is in its office.
#include <string>

#include "app/render/text.h"
#include "web/pages/html.h"
#include "web/pages/json_text.h"
#include "web/pages/render.h"

namespace mvra::web {
namespace {

void Row(std::string* html, const char* key, const std::string& value_html) {
  *html += "<tr><th scope=\"row\">" + std::string(key) + "</th><td>" + value_html + "</td></tr>\n";
}

std::string Crew(const Json& row, const char* key, const app::NoMatchTexts& no_match) {
  const Json& who = Member(row, key);
  return ShownCrew(no_match, key[0] == 'd' ? app::Master::kCrew : app::Master::kCar,
                   static_cast<std::int64_t>(MemberNumber(who, "code")), MemberText(who, "name"));
}

}  // namespace

std::string RenderFleetRecord(const FleetRecordView& v) {
  const std::string office = Esc(app::PathText(v.office));
  std::string html = "<p class=\"message fleet-record\" role=\"note\">The record file is in office <b>" +
                     office + "</b>, as <code>" + Esc(app::PathText(v.path)) +
                     "</code>. This page shows what the catalog server holds of it; its chart, "
                     "stops and basic-info form are on that office's own pages.</p>\n";
  if (v.record.is_null()) {
    html += "<p class=\"message error\" role=\"alert\">The catalog server no longer holds this "
            "record: open it again from Records.</p>\n";
    return html;
  }
  const Json& r = v.record;
  const bool day = MemberText(r, "kind") == "day";
  html += "<table class=\"summary\">\n";
  Row(&html, "office", office);
  Row(&html, "record file", Esc(app::PathText(v.path)));
  Row(&html, "kind", day ? "24-hour day file" : "operation");
  Row(&html, day ? "last driver" : "driver", Esc(Crew(r, day ? "last_driver" : "driver", v.no_match)));
  Row(&html, "car", Esc(Crew(r, "car", v.no_match)));
  Row(&html, "recorded", Esc(ShownTime(MemberText(r, "start"))) + " to " +
                             Esc(ShownTime(MemberText(r, "end"))));
  Row(&html, "distance", Esc(MemberText(r, "distance_km")) + " km");
  Row(&html, "maximum speed", Esc(MemberText(r, "max_speed_kmh")) + " km/h at " +
                                  Esc(ShownTime(MemberText(r, "max_speed_at"))));
  Row(&html, "running time", ShownSeconds(MemberNumber(r, "running_time_s")));
  const double longest = MemberNumber(r, "longest_continuous_driving_s");
  Row(&html, "longest continuous driving",
      longest == 0 ? std::string("-")
                   : ShownSeconds(longest) + " from " +
                         Esc(ShownTime(MemberText(r, "longest_continuous_driving_start"))));
  html += "</table>\n";
  html += "<h2>Findings: " + std::to_string(v.findings.size()) + "</h2>\n";
  if (v.findings.empty()) {
    html += "<p class=\"no-findings\">No findings name this record.</p>\n";
    return html;
  }
  return html + FindingsTable(v.findings);
}

}  // namespace mvra::web
