// The driver-and-day page: the printable daily report.
#include <map>
#include <set>
#include <string>

#include "web/pages/html.h"
#include "web/pages/json_text.h"
#include "web/pages/render.h"

namespace mvra::web {

std::string RenderDay(const DayView& v) {
  // The drivers and days the records hold, to choose from.
  std::map<std::int64_t, std::string> drivers;
  for (const auto& [code, name] : v.drivers) {
    drivers.emplace(code, ShownCrew(v.no_match, app::Master::kCrew, code, name));
  }
  const std::set<std::string>& dates = v.dates;
  std::string html = "<form class=\"filter\" method=\"get\" action=\"/day\">\n"
                     "<label>Driver<select name=\"driver\">";
  for (const auto& [code, shown] : drivers) {
    const std::string c = std::to_string(code);
    html += "<option value=\"" + c + "\"" + (c == v.driver ? " selected" : "") + ">" +
            Esc(shown) + "</option>";
  }
  html += "</select></label>\n<label>Day<input name=\"date\" list=\"days\" value=\"" +
          Esc(v.date) + "\" placeholder=\"YYYY-MM-DD\"></label>\n<datalist id=\"days\">";
  for (const std::string& d : dates) html += "<option value=\"" + Esc(d) + "\"></option>";
  html += "</datalist>\n<button type=\"submit\">Show</button>\n</form>\n";
  if (!v.error.empty()) {
    html += "<p class=\"message error\" role=\"alert\">" + EscLines(v.error) + "</p>\n";
    return html;
  }
  if (v.driver.empty() || v.date.empty()) {
    html += "<p>Choose a driver and a day to see the daily report; print it on A4.</p>\n";
    return html;
  }
  html += "<article class=\"daily-report\">\n";
  html += v.day_html.empty() ? "<p class=\"no-records\">No record of this driver starts on " +
                                   Esc(v.date) + ".</p>\n"
                             : v.day_html;
  html += "<p class=\"no-print\"><button type=\"button\" id=\"print\">Print</button></p>\n"
          "</article>\n";
  return html;
}

}  // namespace mvra::web
