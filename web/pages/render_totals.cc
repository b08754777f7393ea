// The totals and matrix pages.
#include <string>
#include <vector>

#include "app/render/names.h"
#include "app/render/text.h"
#include "web/pages/html.h"
#include "web/pages/json_text.h"
#include "web/pages/render.h"

namespace mvra::web {
namespace {

// "name=value" joined by "&", each value given only.
std::string Joined(const std::vector<std::pair<const char*, std::string>>& parts) {
  std::string s;
  for (const auto& [name, value] : parts) {
    if (value.empty()) continue;
    s += (s.empty() ? "" : "&") + std::string(name) + "=" + UrlPart(value);
  }
  return s;
}

std::string FilterQuery(const RecordsQuery& q) {
  return Joined({{"driver", q.driver}, {"car", q.car}, {"from", q.from}, {"to", q.to}});
}

std::string Choice(const char* name, const char* label, const std::string& current,
                   std::initializer_list<const char*> values) {
  std::string html = "<label>" + std::string(label) + "<select name=\"" + name + "\">";
  for (const char* v : values) {
    html += "<option" + std::string(current == v ? " selected" : "") + ">" + v + "</option>";
  }
  return html + "</select></label>\n";
}

std::string ErrorBox(const std::string& error) {
  return "<p class=\"message error\" role=\"alert\">" + EscLines(error) + "</p>\n";
}

}  // namespace

std::string TotalsApiQuery(const TotalsQuery& q) {
  return Joined({{"by", q.by}, {"per", q.per}, {"driver", q.filter.driver}, {"car", q.filter.car},
                 {"from", q.filter.from}, {"to", q.filter.to}, {"office", q.filter.office}});
}

std::string RenderTotals(const Json& doc, const TotalsQuery& q, const app::NoMatchTexts& no_match,
                         const std::string& error) {
  std::string html = "<form class=\"filter\" method=\"get\" action=\"/totals\">\n" +
                     Choice("by", "By", q.by, {"driver", "car"}) +
                     Choice("per", "Per", q.per, {"day", "week", "month"}) +
                     FilterInputs(q.filter) +
                     "<button type=\"submit\">Show</button> <a class=\"button\" "
                     "href=\"/totals\">Clear</a>\n</form>\n";
  if (!error.empty()) return html + ErrorBox(error);
  const std::string api = "/api/v1/totals?" + TotalsApiQuery(q);
  html += "<p class=\"no-print downloads\">The same rows for a spreadsheet: <a id=\"totals-csv\" "
          "href=\"" + Esc(api + "&format=csv") + "\" download>CSV</a> (UTF-8, as list --csv "
          "writes it), or <a href=\"" + Esc(api) + "\">JSON</a>.</p>\n";
  const bool by_car = MemberText(doc, "by") == "car";
  const char* whose = by_car ? "car" : "driver";
  const app::Master master = by_car ? app::Master::kCar : app::Master::kCrew;
  const Json& rows = Member(doc, "rows");
  const std::size_t n = rows.is_array() ? rows.size() : 0;
  if (n == 0) {
    return html + "<p class=\"no-records\">No record matches the filter.</p>\n";
  }
  html += "<table class=\"list totals\">\n<thead><tr><th scope=\"col\">" + std::string(whose) +
          "</th><th scope=\"col\">period</th><th scope=\"col\">days worked</th>"
          "<th scope=\"col\">driving</th><th scope=\"col\">binding time</th>"
          "<th scope=\"col\">shortest rest</th><th scope=\"col\">distance</th>"
          "<th scope=\"col\">findings</th></tr></thead>\n<tbody>\n";
  const auto figures = [](const Json& r) {
    const Json& rest = Member(r, "shortest_rest_s");
    return "<td class=\"num\">" + Esc(MemberText(r, "days_worked")) + "</td><td class=\"num\">" +
           ShownSeconds(MemberNumber(r, "driving_s")) + "</td><td class=\"num\">" +
           ShownSeconds(MemberNumber(r, "binding_s")) + "</td><td class=\"num\">" +
           (rest.is_number() ? ShownSeconds(rest.get<double>()) : std::string("-")) +
           "</td><td class=\"num\">" + Esc(MemberText(r, "distance_km")) +
           " km</td><td class=\"num\">" + Esc(MemberText(r, "findings")) + "</td>";
  };
  for (const Json& r : rows) {
    const auto code = static_cast<std::int64_t>(MemberNumber(r, whose));
    html += "<tr><td lang=\"ja\">" + Esc(ShownCrew(no_match, master, code, MemberText(r, "name"))) +
            "</td><td class=\"time\">" + Esc(MemberText(r, "period")) + "</td>" + figures(r) +
            "</tr>\n";
  }
  html += "<tr class=\"total\"><th scope=\"row\" colspan=\"2\">total</th>" +
          figures(Member(doc, "total")) + "</tr>\n</tbody></table>\n";
  return html;
}

std::string RenderMatrix(const MatrixView& v) {
  std::string html = "<form class=\"filter\" method=\"get\" action=\"/matrix\">\n" +
                     FilterInputs(v.filter) +
                     "<button type=\"submit\">Show</button> <a class=\"button\" "
                     "href=\"/matrix\">Clear</a>\n</form>\n";
  if (!v.error.empty()) return html + ErrorBox(v.error);
  const std::string query = FilterQuery(v.filter);
  html += "<p class=\"no-print downloads\">The matrix for a spreadsheet: <a id=\"matrix-csv\" "
          "href=\"" + Esc("/api/v1/matrix" + (query.empty() ? "" : "?" + query)) +
          "\" download>CSV</a> (as list --matrix --csv writes it).</p>\n";
  if (v.matrix.rows.empty()) {
    return html + "<p class=\"no-records\">No record matches the filter.</p>\n";
  }
  html += "<p>Each cell: the day's driving time above its binding time (h:mm). A marked cell "
          "has a finding starting that day; the findings are listed below the matrix.</p>\n"
          "<div class=\"matrix-area\">\n" + v.table_html + "</div>\n";
  std::string marks;
  for (const app::MatrixRow& row : v.matrix.rows) {
    for (std::size_t d = 0; d < row.cells.size(); ++d) {
      const app::MatrixCell& cell = row.cells[d];
      if (cell.broken.empty()) continue;
      std::string rules;
      for (const app::rules::Rule r : cell.broken) {
        rules += (rules.empty() ? "" : ", ") + std::string(app::rules::RuleName(r));
      }
      const std::string day =
          app::PeriodKey(v.matrix.first_day + static_cast<std::int64_t>(d), app::Period::kDay);
      const std::string shown = ShownCrew(v.no_match, app::Master::kCrew, row.driver,
                                          app::TextUtf8(row.name));
      marks += "<li><span lang=\"ja\">" + Esc(shown) + "</span>, <a href=\"/day?driver=" +
               Esc(UrlPart(std::to_string(row.driver))) + "&amp;date=" + Esc(day) + "\">" +
               Esc(day) + "</a>: " + Esc(rules) + "</li>\n";
    }
  }
  if (!marks.empty()) html += "<h2>Findings marked</h2>\n<ul class=\"matrix-marks\">\n" + marks + "</ul>\n";
  return html;
}

}  // namespace mvra::web
