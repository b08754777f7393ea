#include "app/render/period_view.h"

#include <vector>

#include "app/render/csv.h"
#include "app/render/flat_rows.h"
#include "app/render/format.h"
#include "app/render/json.h"
#include "app/render/left_out.h"
#include "app/render/names.h"
#include "app/render/table.h"
#include "app/render/html_text.h"
#include "app/render/text.h"

namespace mvra::app {
namespace {

std::string NameOf(const NoMatchTexts& no_match, Whose whose, std::int32_t code,
                   const std::string& name) {
  return whose == Whose::kDriver
             ? MasterNameOf(no_match, Master::kCrew, code, name, sizeof OptData_BasicInfo::szDriverName)
             : MasterNameOf(no_match, Master::kCar, code, name, sizeof OptData_BasicInfo::szCarName);
}

std::vector<std::string_view> PeriodColumns(Whose whose) {
  return {whose == Whose::kDriver ? "driver" : "car", "name", "period", "days_worked",
          "driving_s", "binding_s", "shortest_rest_s", "distance_km", "findings"};
}

// Half-seconds as seconds to one decimal.
FlatCell Seconds(std::uint64_t half_seconds) {
  return NumberCell(static_cast<std::int64_t>(half_seconds) * 5, 1);
}

FlatRow PeriodFlat(const NoMatchTexts& no_match, Whose whose, const PeriodRow& r, bool total) {
  return {total ? NullCell() : NumberCell(r.code),
          total ? NullCell() : TextCell(TextUtf8(NameOf(no_match, whose, r.code, r.name))),
          TextCell(total ? "total" : r.period),
          NumberCell(r.days_worked),
          Seconds(r.driving),
          Seconds(r.binding),
          r.has_rest ? Seconds(r.shortest_rest) : NullCell(),
          NumberCell(r.distance, 2),
          NumberCell(static_cast<std::int64_t>(r.findings))};
}

std::string DayText(std::int64_t day) { return PeriodKey(day, Period::kDay); }

// "h:mm", the minutes rounded down.
std::string HoursMinutes(std::uint64_t half_seconds) {
  const std::uint64_t minutes = half_seconds / 120;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(minutes / 60),
                static_cast<unsigned long long>(minutes % 60));
  return text;
}

std::string RulesText(const MatrixCell& cell) {
  std::string text;
  for (const rules::Rule r : cell.broken) {
    if (!text.empty()) text += ' ';
    text += rules::RuleName(r);
  }
  return text;
}

}  // namespace

void PrintPeriodText(std::FILE* out, const NoMatchTexts& no_match, Whose whose,
                     const PeriodTotals& totals) {
  Table table({whose == Whose::kDriver ? "driver" : "car", "period", "days worked", "driving",
               "binding time", "shortest rest", "distance", "findings"},
              {false, false, true, true, true, true, true, true});
  auto add = [&](const PeriodRow& r, bool total) {
    table.Add({total ? "total" : CodeNamed(r.code, NameOf(no_match, whose, r.code, r.name)),
               total ? "" : r.period, std::to_string(r.days_worked),
               FormatHalfSeconds(static_cast<std::int64_t>(r.driving)),
               FormatHalfSeconds(static_cast<std::int64_t>(r.binding)),
               r.has_rest ? FormatHalfSeconds(r.shortest_rest) : "-",
               FormatDistance(r.distance), std::to_string(r.findings)});
  };
  for (const PeriodRow& r : totals.rows) add(r, false);
  add(totals.total, true);
  table.Print(out);
}

std::string PeriodJson(const NoMatchTexts& no_match, const std::string& folder, Whose whose,
                       const std::string& per, const PeriodTotals& totals, const LeftOut& left_out) {
  const std::vector<std::string_view> columns = PeriodColumns(whose);
  std::vector<FlatRow> rows;
  for (const PeriodRow& r : totals.rows) rows.push_back(PeriodFlat(no_match, whose, r, false));
  JsonWriter j;
  j.BeginObject().PathField("folder", folder);
  j.Field("by", whose == Whose::kDriver ? "driver" : "car");
  j.Field("per", per);
  j.Key("rows");
  FlatRowsJson(j, columns, rows);
  j.Key("total");
  FlatRowJson(j, columns, PeriodFlat(no_match, whose, totals.total, true));
  LeftOutJson(j, left_out);
  j.EndObject();
  return j.str();
}

std::string PeriodCsv(const NoMatchTexts& no_match, Whose whose, const PeriodTotals& totals) {
  std::vector<FlatRow> rows;
  for (const PeriodRow& r : totals.rows) rows.push_back(PeriodFlat(no_match, whose, r, false));
  rows.push_back(PeriodFlat(no_match, whose, totals.total, true));
  CsvWriter csv;
  FlatRowsCsv(csv, PeriodColumns(whose), rows);
  return csv.str();
}

void PrintMatrixText(std::FILE* out, const NoMatchTexts& no_match, const DayMatrix& m) {
  std::vector<std::string> header = {"driver"};
  std::vector<bool> right = {false};
  for (std::size_t d = 0; d < m.days; ++d) {
    header.push_back(DayText(m.first_day + static_cast<std::int64_t>(d)).substr(5));
    right.push_back(true);
  }
  Table table(header, right);
  std::vector<std::string> marks;
  for (const MatrixRow& row : m.rows) {
    const std::string who = CodeNamed(row.driver, NameOf(no_match, Whose::kDriver, row.driver, row.name));
    std::vector<std::string> cells = {who};
    for (std::size_t d = 0; d < row.cells.size(); ++d) {
      const MatrixCell& c = row.cells[d];
      if (c.driving == 0 && c.binding == 0 && c.broken.empty()) {
        cells.push_back("");
        continue;
      }
      cells.push_back(HoursMinutes(c.driving) + "/" + HoursMinutes(c.binding) +
                      (c.broken.empty() ? " " : "!"));
      if (!c.broken.empty()) {
        marks.push_back("  " + who + " " + DayText(m.first_day + static_cast<std::int64_t>(d)) +
                        ": " + RulesText(c));
      }
    }
    table.Add(cells);
  }
  std::fprintf(out, "driving/binding time (h:mm) per driver and day; ! a finding starts that day\n");
  table.Print(out);
  if (!marks.empty()) std::fprintf(out, "findings:\n");
  for (const std::string& line : marks) std::fprintf(out, "%s\n", line.c_str());
}

std::string MatrixCsv(const NoMatchTexts& no_match, const DayMatrix& m) {
  std::vector<std::string> fields = {"driver", "name"};
  for (std::size_t d = 0; d < m.days; ++d) {
    const std::string day = DayText(m.first_day + static_cast<std::int64_t>(d));
    for (const char* what : {" driving_s", " binding_s", " rules"}) fields.push_back(day + what);
  }
  CsvWriter csv;
  csv.Row(fields);
  for (const MatrixRow& row : m.rows) {
    fields = {std::to_string(row.driver),
              ValidUtf8(TextUtf8(NameOf(no_match, Whose::kDriver, row.driver, row.name)))};
    for (const MatrixCell& c : row.cells) {
      fields.push_back(FixedText(std::int64_t{c.driving} * 5, 1));
      fields.push_back(FixedText(std::int64_t{c.binding} * 5, 1));
      fields.push_back(RulesText(c));
    }
    csv.Row(fields);
  }
  return csv.str();
}

std::string MatrixHtml(const NoMatchTexts& no_match, const DayMatrix& m) {
  std::string html = "<table class=\"matrix\">\n<thead><tr><th>driver</th>";
  for (std::size_t d = 0; d < m.days; ++d) {
    html += "<th>" + DayText(m.first_day + static_cast<std::int64_t>(d)).substr(5) + "</th>";
  }
  html += "</tr></thead>\n<tbody>\n";
  for (const MatrixRow& row : m.rows) {
    html += "<tr><th lang=\"ja\">" +
            HtmlEscape(CodeNamed(row.driver, NameOf(no_match, Whose::kDriver, row.driver, row.name))) +
            "</th>";
    for (const MatrixCell& c : row.cells) {
      if (c.driving == 0 && c.binding == 0 && c.broken.empty()) {
        html += "<td></td>";
        continue;
      }
      html += c.broken.empty() ? "<td>"
                               : "<td class=\"broken\" title=\"" + HtmlEscape(RulesText(c)) + "\">";
      html += HoursMinutes(c.driving) + "<br>" + HoursMinutes(c.binding) + "</td>";
    }
    html += "</tr>\n";
  }
  html += "</tbody>\n</table>\n";
  return html;
}

}  // namespace mvra::app
