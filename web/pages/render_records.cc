// The records and check pages.
#include <algorithm>
#include <string>
#include <vector>

#include "app/render/names.h"
#include "web/pages/html.h"
#include "web/pages/json_text.h"
#include "web/pages/render.h"

namespace mvra::web {
namespace {

std::string Crew(const Json& row, const char* key, const app::NoMatchTexts& no_match) {
  const Json& who = Member(row, key);
  return ShownCrew(no_match, key[0] == 'd' ? app::Master::kCrew : app::Master::kCar,
                   static_cast<std::int64_t>(MemberNumber(who, "code")), MemberText(who, "name"));
}

struct Column {
  const char* key;    // the sort key
  const char* label;
  const char* member; // the document's member it sorts by ("" for a name)
};
constexpr Column kColumns[] = {
    {"start", "date and start", "start"},
    {"driver", "driver", ""},
    {"car", "car", ""},
    {"end", "end", "end"},
    {"distance", "distance", "distance_km"},
    {"max_speed", "max speed", "max_speed_kmh"},
    {"running_time", "running time", "running_time_s"},
    {"longest", "longest continuous driving", "longest_continuous_driving_s"},
};

const Column* ColumnOf(const std::string& key) {
  for (const Column& c : kColumns) {
    if (key == c.key) return &c;
  }
  return &kColumns[0];
}

std::string QueryString(const RecordsQuery& q, const std::string& sort, bool descending) {
  std::string s = "?driver=" + UrlPart(q.driver) + "&car=" + UrlPart(q.car) +
                  "&from=" + UrlPart(q.from) + "&to=" + UrlPart(q.to);
  if (!q.office.empty()) s += "&office=" + UrlPart(q.office);
  if (!sort.empty()) s += "&sort=" + UrlPart(sort) + (descending ? "&order=desc" : "");
  return s;
}

std::string FilterForm(const char* action, const RecordsQuery& q, bool with_sort) {
  std::string html = "<form class=\"filter\" method=\"get\" action=\"" + std::string(action) + "\">\n";
  html += FilterInputs(q);
  if (with_sort) {
    html += "<input type=\"hidden\" name=\"sort\" value=\"" + Esc(q.sort) + "\">";
    if (q.descending) html += "<input type=\"hidden\" name=\"order\" value=\"desc\">";
  }
  html += "<button type=\"submit\">Show</button> <a class=\"button\" href=\"" +
          std::string(action) + "\">Clear</a>\n</form>\n";
  return html;
}

std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string FilterInputs(const RecordsQuery& q) {
  const struct {
    const char* name;
    const char* label;
    const std::string* value;
    const char* hint;
  } fields[] = {
      {"driver", "Driver (code or name)", &q.driver, ""},
      {"car", "Car (code or name)", &q.car, ""},
      {"from", "From", &q.from, "2024-04-01 or 2024-04-01T08:00"},
      {"to", "To", &q.to, "2024-04-30"},
  };
  std::string html;
  for (const auto& f : fields) {
    html += "<label>" + std::string(f.label) + "<input name=\"" + f.name + "\" value=\"" +
            Esc(*f.value) + "\"" +
            (f.hint[0] ? " placeholder=\"" + std::string(f.hint) + "\"" : std::string()) +
            "></label>\n";
  }
  if (q.fleet) {
    html += "<label>Office<input name=\"office\" value=\"" + Esc(q.office) +
            "\" placeholder=\"all, or an office's name; empty: this office\"></label>\n";
  }
  return html;
}

std::vector<const Json*> SelectRecords(const Json& doc, const RecordsQuery& query) {
  std::vector<const Json*> rows;
  const Json& records = Member(doc, "records");
  if (!records.is_array()) return rows;
  for (const Json& r : records) {
    if (r.is_object()) rows.push_back(&r);
  }
  const Column& c = *ColumnOf(query.sort);
  const std::string key = c.key;
  auto less = [&](const Json* a, const Json* b) {
    if (key == "driver" || key == "car") {
      const double ca = MemberNumber(Member(*a, c.key), "code");
      const double cb = MemberNumber(Member(*b, c.key), "code");
      if (ca != cb) return ca < cb;
    } else if (Member(*a, c.member).is_number() || Member(*b, c.member).is_number()) {
      const double va = MemberNumber(*a, c.member, -1);
      const double vb = MemberNumber(*b, c.member, -1);
      if (va != vb) return va < vb;
    } else {
      const std::string va = MemberText(*a, c.member);
      const std::string vb = MemberText(*b, c.member);
      if (va != vb) return va < vb;
    }
    const std::string sa = MemberText(*a, "start"), sb = MemberText(*b, "start");
    if (sa != sb) return sa < sb;
    return MemberText(*a, "file") < MemberText(*b, "file");
  };
  std::stable_sort(rows.begin(), rows.end(), less);
  if (query.descending) std::reverse(rows.begin(), rows.end());
  return rows;
}

namespace {

// Links to the other pages of the table, the filter and order kept.
std::string PageLinks(const RecordsQuery& query, const RecordsPageOf& paging) {
  if (paging.pages <= 1) return "";
  std::string html = "<nav class=\"pages no-print\" aria-label=\"pages of the table\">Page ";
  const auto link = [&](std::size_t page, const std::string& text) {
    html += "<a href=\"/records" +
            Esc(QueryString(query, query.sort, query.descending) + "&page=" + std::to_string(page)) +
            "\">" + text + "</a> ";
  };
  if (paging.page > 1) link(paging.page - 1, "&larr; previous");
  for (std::size_t p = 1; p <= paging.pages; ++p) {
    // The first, the last and those near the one shown.
    const bool near = p + 3 >= paging.page && p <= paging.page + 3;
    if (p == paging.page) {
      html += "<strong aria-current=\"page\">" + std::to_string(p) + "</strong> ";
    } else if (p == 1 || p == paging.pages || near) {
      link(p, std::to_string(p));
    } else if (p == 2 || p + 1 == paging.pages) {
      html += "&hellip; ";
    }
  }
  if (paging.page < paging.pages) link(paging.page + 1, "next &rarr;");
  html += "</nav>\n";
  return html;
}

}  // namespace

std::string RenderRecords(const Json& doc, const RecordsQuery& query,
                          const app::NoMatchTexts& no_match, const std::string& error,
                          const RecordsPageOf& paging) {
  std::string html = FilterForm("/records", query, true);
  if (!error.empty()) {
    html += "<p class=\"message error\" role=\"alert\">" + EscLines(error) + "</p>\n";
    return html;
  }
  const std::vector<const Json*> rows = SelectRecords(doc, query);
  html += "<p class=\"count\">" + std::to_string(paging.total.value_or(rows.size())) +
          " record files";
  if (paging.pages > 1) {
    const std::size_t first = (paging.page - 1) * kRecordsPageRows + 1;
    html += ", " + std::to_string(first) + "&ndash;" + std::to_string(first + rows.size() - 1) +
            " shown";
  }
  html += ".</p>\n" + PageLinks(query, paging);
  html += "<table class=\"list records\">\n<thead><tr>";
  for (const Column& c : kColumns) {
    const bool current = &c == ColumnOf(query.sort);
    const bool next_desc = current && !query.descending;
    html += "<th scope=\"col\"><a class=\"sort\" href=\"/records" +
            Esc(QueryString(query, c.key, next_desc)) + "\"";
    if (current) html += query.descending ? " aria-sort=\"descending\"" : " aria-sort=\"ascending\"";
    html += ">" + std::string(c.label) + (current ? (query.descending ? " ▼" : " ▲") : "") +
            "</a></th>";
  }
  const bool offices = !query.office.empty();
  if (offices) html += "<th scope=\"col\">office</th>";
  html += "<th scope=\"col\">file</th><th scope=\"col\">day</th></tr></thead>\n<tbody>\n";
  for (const Json* r : rows) {
    const std::string id = MemberText(*r, "id");
    const std::string date = MemberText(*r, "date");
    const std::string driver_code = MemberText(Member(*r, "driver"), "code");
    const bool day = MemberText(*r, "kind") == "day";
    html += "<tr" + std::string(day ? " class=\"day-record\"" : "") + ">";
    html += "<td class=\"time\">" + Esc(ShownTime(MemberText(*r, "start"))) +
            (day ? " <small>(24h)</small>" : "") + "</td>";
    html += "<td>" + Esc(Crew(*r, "driver", no_match)) + "</td>";
    html += "<td>" + Esc(Crew(*r, "car", no_match)) + "</td>";
    html += "<td class=\"time\">" + Esc(ShownTime(MemberText(*r, "end"))) + "</td>";
    html += "<td class=\"num\">" + Esc(MemberText(*r, "distance_km")) + " km</td>";
    html += "<td class=\"num\">" + Esc(MemberText(*r, "max_speed_kmh")) + " km/h</td>";
    html += "<td class=\"num\">" + ShownSeconds(MemberNumber(*r, "running_time_s")) + "</td>";
    html += "<td class=\"num\">" + ShownSeconds(MemberNumber(*r, "longest_continuous_driving_s")) +
            "</td>";
    if (offices) html += "<td class=\"office\">" + Esc(MemberText(*r, "office")) + "</td>";
    html += "<td class=\"file\"><a href=\"/records/" + Esc(UrlPart(id)) + "\">" +
            Esc(FileName(MemberText(*r, "file"))) + "</a></td>";
    // The daily report reads this office's own files.
    if (offices) {
      html += "<td></td></tr>\n";
      continue;
    }
    html += "<td><a href=\"/day?driver=" + Esc(UrlPart(driver_code)) + "&amp;date=" +
            Esc(UrlPart(date)) + "\">daily report</a></td></tr>\n";
  }
  html += "</tbody></table>\n" + PageLinks(query, paging);
  return html;
}

std::string RenderCheck(const Json& doc, const std::vector<app::RuleLine>& described,
                        const RecordsQuery& query, const app::NoMatchTexts& no_match,
                        const std::string& error) {
  std::string html = FilterForm("/check", query, false);
  if (!error.empty()) {
    html += "<p class=\"message error\" role=\"alert\">" + EscLines(error) + "</p>\n";
    return html;
  }
  const std::string filter = QueryString(query, "", false);
  html += "<p class=\"no-print\"><a id=\"matrix-link\" href=\"/matrix" + Esc(filter) +
          "\">The driver &times; day matrix of this filter</a></p>\n";
  html += "<p class=\"no-print downloads\">The findings of this filter for a spreadsheet: "
          "<a id=\"findings-csv\" href=\"" + Esc("/api/v1/findings" + filter + "&format=csv") +
          "\" download>CSV</a> (UTF-8, as check --csv writes it).</p>\n";
  html += "<h2>Rules and the thresholds used</h2>\n<table class=\"list rules\">\n<thead><tr>"
          "<th scope=\"col\">rule</th><th scope=\"col\">a finding is</th>"
          "<th scope=\"col\">thresholds</th><th scope=\"col\">changed with</th></tr></thead>\n"
          "<tbody>\n";
  const Json& rules = Member(doc, "rules");
  if (rules.is_object()) {
    for (const auto& [rule, limits] : rules.items()) {
      std::string shown;
      if (limits.is_object()) {
        for (const auto& [name, value] : limits.items()) {
          if (!shown.empty()) shown += ", ";
          shown += name + " " + (value.is_string() ? value.get<std::string>() : value.dump());
        }
      }
      const app::RuleLine* line = nullptr;
      for (const app::RuleLine& l : described) {
        if (rule == l.rule) line = &l;
      }
      html += "<tr><td class=\"rule\">" + Esc(rule) + "</td><td>" +
              (line != nullptr ? Esc(line->text) : std::string()) + "</td><td>" + Esc(shown) +
              "</td><td>" + (line != nullptr ? Esc(line->options) : std::string()) +
              "</td></tr>\n";
    }
  }
  html += "</tbody></table>\n";
  const Json& findings = Member(doc, "findings");
  const std::size_t n = findings.is_array() ? findings.size() : 0;
  html += "<h2>Findings: " + std::to_string(n) + "</h2>\n";
  if (n == 0) {
    html += "<p class=\"no-findings\">No findings: every rule holds.</p>\n";
    return html;
  }
  html += "<table class=\"list findings\">\n<thead><tr><th scope=\"col\">rule</th>"
          "<th scope=\"col\">from</th><th scope=\"col\">to</th><th scope=\"col\">figure</th>"
          "<th scope=\"col\">driver</th><th scope=\"col\">car</th><th scope=\"col\">record "
          "file</th>" +
          std::string(query.office.empty() ? "" : "<th scope=\"col\">office</th>") +
          "</tr></thead>\n<tbody>\n";
  for (const Json& f : findings) {
    const std::string rule = MemberText(f, "rule");
    html += "<tr class=\"" + Esc(rule) + "\"><td class=\"rule\">" + Esc(rule) +
            "</td><td class=\"time\">" + Esc(ShownTime(MemberText(f, "start"))) +
            "</td><td class=\"time\">" + Esc(ShownTime(MemberText(f, "end"))) +
            "</td><td class=\"num\">" + Esc(MemberText(f, "value")) + " " +
            Esc(MemberText(f, "unit")) + "</td><td>" +
            Esc(ShownCrew(no_match, app::Master::kCrew,
                          static_cast<std::int64_t>(MemberNumber(f, "driver")), "")) +
            "</td><td>" +
            Esc(ShownCrew(no_match, app::Master::kCar,
                          static_cast<std::int64_t>(MemberNumber(f, "car")), "")) +
            "</td><td class=\"file\">" + Esc(FileName(MemberText(f, "file"))) + "</td>" +
            (query.office.empty() ? std::string()
                                  : "<td class=\"office\">" + Esc(MemberText(f, "office")) + "</td>") +
            "</tr>\n";
  }
  html += "</tbody></table>\n";
  return html;
}

}  // namespace mvra::web
