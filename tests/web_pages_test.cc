// The pages of mvra serve as their renderers make them: every text from a
// record or a request escaped, nothing a strict Content-Security-Policy
// blocks and nothing from outside, the records' sort, the forms'
// hooks, passwords never shown, and the static files built in as they are.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/render/heat_map.h"
#include "app/render/period_view.h"
#include "app/session/basic_info_fields.h"
#include "web/pages/html.h"
#include "web/pages/render.h"
#include "web/pages/static_files.h"

namespace mvra::web {
namespace {

// A name holding markup, quotes and an ampersand, as a master may hold it.
const std::string kHostile = "<b id=h>&\"Taro'";
const std::string kHostileEscaped = "&lt;b id=h&gt;&amp;&quot;Taro&#39;";

Json Records() {
  return Json::parse(R"({
    "folder": "/data",
    "records": [
      {"id": "r1", "file": "/data/2024-04-01/12345678_00004321_001.bin", "kind": "operation",
       "date": "2024-04-01", "driver": {"code": 12345678, "name": "<b id=h>&\"Taro'"},
       "car": {"code": 4321, "name": "Truck 1"}, "start": "2024-04-01T08:00:00",
       "end": "2024-04-01T17:00:00", "distance_km": 9.5, "max_speed_kmh": 80.0,
       "running_time_s": 3600.0, "longest_continuous_driving_s": 1800.0},
      {"id": "r2", "file": "/data/2024-04-02/23456789_00005678_001.bin", "kind": "operation",
       "date": "2024-04-02", "driver": {"code": 23456789, "name": "Hanako Sato"},
       "car": {"code": 5678, "name": "Truck 2"}, "start": "2024-04-02T08:00:00",
       "end": "2024-04-02T17:00:00", "distance_km": 10.25, "max_speed_kmh": 91.5,
       "running_time_s": 7200.5, "longest_continuous_driving_s": 0.0},
      {"id": "r3", "file": "/data/2024-04-03/12345678_00005678_002.bin", "kind": "operation",
       "date": "2024-04-03", "driver": {"code": 12345678, "name": "<b id=h>&\"Taro'"},
       "car": {"code": 5678, "name": "Truck 2"}, "start": "2024-04-03T07:00:00",
       "end": "2024-04-03T12:00:00", "distance_km": 100.0, "max_speed_kmh": 60.0,
       "running_time_s": 60.0, "longest_continuous_driving_s": 30.0}
    ],
    "duplicates": [], "vanished": [], "unreadable": []})");
}

// A totals document as GET /api/v1/totals answers it.
Json Totals() {
  return Json::parse(R"({
    "folder": "/data", "by": "driver", "per": "week",
    "rows": [
      {"driver": 12345678, "name": "<b id=h>&\"Taro'", "period": "2024-W14", "days_worked": 2,
       "driving_s": 3600.5, "binding_s": 7200.0, "shortest_rest_s": null, "distance_km": 9.50,
       "findings": 1},
      {"driver": 34567890, "name": "Unknown driver(3456", "period": "2024-W15",
       "days_worked": 1, "driving_s": 60.0, "binding_s": 120.0, "shortest_rest_s": 40000.0,
       "distance_km": 1.25, "findings": 0}
    ],
    "total": {"driver": null, "name": null, "period": "total", "days_worked": 3,
              "driving_s": 3660.5, "binding_s": 7320.0, "shortest_rest_s": 40000.0,
              "distance_km": 10.75, "findings": 1},
    "duplicates": [], "vanished": [], "unreadable": []})");
}

// The housekeeping page's documents: an old record with a companion whose
// paths hold markup, and a name change to a hostile name.
HousekeepingView Housekeeping() {
  HousekeepingView v;
  v.prune_status = 200;
  v.prune = Json::parse(R"({"folder": "/data/Rec", "save_period_days": 400,
      "started_before": "2025-12-01",
      "records": [{"file": "/data/Rec/<x>/a.bin", "start": "2024-04-01T08:00:00",
                   "files": [{"file": "/data/Rec/<x>/a.bin", "to": null},
                             {"file": "/data/Rec/<x>/a.bin.org", "to": null},
                             {"file": "/data/Rec/<x>/a.bin.bak.1", "to": null}]}],
      "default_archive": "/data/Archive\"<x>"})");
  v.default_archive = "/data/Archive\"<x>";
  v.names_status = 200;
  v.names = Json::parse(R"({"dry_run": true, "checked": 1, "missing_masters": ["the car master /log/<Car>.csv"],
      "records": [{"file": "/data/Rec/<x>/b.bin", "backup": null, "fields":
                   [{"field": "szDriverName", "friendly": "driver-name", "before": "Taro",
                     "after": "<b id=h>&\"Taro'"}]}]})");
  return v;
}

// A matrix of one driver with a hostile name and a finding on its second day.
MatrixView HostileMatrix(const RecordsQuery& filter) {
  MatrixView v;
  v.filter = filter;
  v.no_match = {"Unknown driver(", "Unknown car("};
  v.matrix.first_day = 19814;  // 2024-04-01
  v.matrix.days = 2;
  app::MatrixRow row;
  row.driver = 12345678;
  row.name = kHostile;
  row.cells.resize(2);
  row.cells[0].driving = 7200;
  row.cells[0].binding = 14400;
  row.cells[1].driving = 600;
  row.cells[1].binding = 1200;
  row.cells[1].broken = {app::rules::Rule::kSpeeding, app::rules::Rule::kMonthlyBindingTime};
  v.matrix.rows.push_back(row);
  v.table_html = app::MatrixHtml(v.no_match, v.matrix);
  return v;
}

std::vector<std::string> Ids(const std::vector<const Json*>& rows) {
  std::vector<std::string> ids;
  for (const Json* r : rows) ids.push_back((*r)["id"].get<std::string>());
  return ids;
}

TEST(WebPagesTest, EscapesMarkupControlsAndStrayBytes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {kHostile, kHostileEscaped},
      {"a\x01" "b\x7f", "a\\x01b\\x7F"},
      {"\xC2\x9B[2J", "\\x9B[2J"},  // C1 CSI: no terminal or page sees it raw
      {"\xFF" "ok", "\\xFFok"},
      {"東京 é", "東京 é"},
  };
  for (const auto& c : cases) EXPECT_EQ(Esc(c.in), c.out) << c.in;
  EXPECT_EQ(UrlPart("a b&c=/d"), "a%20b%26c%3D%2Fd");
}

// Every page's whole document: Japanese on the document, the style sheet
// and script from this server, no inline script, no style attribute, no
// event-handler attribute, nothing from another host, the hostile name only
// as text.
TEST(WebPagesTest, EveryPageKeepsToThePolicyAndEscapes) {
  const app::NoMatchTexts no_match{"Unknown driver(", "Unknown car("};
  RecordsQuery query;
  query.driver = kHostile;  // a name filter as typed, echoed into the form
  std::vector<SlotView> slots = {{1, 200, Json::parse(R"({"slot": 1, "driver_code": 12345678,
                                      "driver_name": "<b id=h>&\"Taro'", "files": [{}, {}]})")},
                                 {2, 404, Json::parse(R"({"error": "no card in slot <2>"})")}};
  RecordView record;
  record.id = "r1\"><x";
  record.data.path = "/data/<x>/a.bin";
  std::snprintf(record.data.info.szEtcTollName1, sizeof record.data.info.szEtcTollName1, "%s",
                kHostile.c_str());
  record.findings = Json::parse(R"([{"rule": "speeding\"<", "start": "2024-04-01T08:00:00",
                                     "end": "2024-04-01T08:01:00", "value": 95.5, "unit": "km/h"}])");
  record.backups = Json::parse(R"({"backups": [{"number": 1, "file": "/d/a<x>.bin.bak.1",
                                                  "size_bytes": 10}]})");
  DayView day;
  day.driver = "12345678";
  day.date = "2024-04-01";
  day.drivers = {{12345678, kHostile}, {23456789, "Hanako Sato"}};
  day.dates = {"2024-04-01", "2024-04-02", "2024-04-03"};
  day.day_html = "<section class=\"day\"></section>";
  const Json findings = Json::parse(R"({"rules": {"speeding": {"limit_kmh": 90}},
      "findings": [{"rule": "speeding", "driver": 12345678, "car": 4321,
                    "start": "2024-04-01T08:00:00", "end": "2024-04-01T08:01:00",
                    "value": 95.5, "unit": "km/h", "file": "/data/<x>.bin"}]})");
  const Json settings = Json::parse(R"({"AdminName1": "<b id=h>&\"Taro'", "AdminPass1": "********",
                                         "LeftStamp": "Manager"})");
  const std::vector<MasterView> masters = {
      {"the crew master", "/log/<Crew>.csv", true, {"line 2 is UTF-8 <x>"}, {"00034567"}}};

  const struct {
    const char* name;
    std::string body;
  } pages[] = {
      {"start", RenderStart()},
      {"login", RenderLogin("/records?driver=<x>")},
      {"evening", RenderEvening(slots, no_match)},
      {"records", RenderRecords(Records(), query, no_match, "")},
      {"records refused", RenderRecords(Json(), query, no_match, "bad --from <x>")},
      {"record", RenderRecord(record)},
      {"day", RenderDay(day)},
      {"check", RenderCheck(findings, app::DescribeRules(app::rules::Thresholds{}), query, no_match,
                            "")},
      {"totals", RenderTotals(Totals(), TotalsQuery{query, "driver", "week"}, no_match, "")},
      {"totals refused", RenderTotals(Json(), TotalsQuery{query}, no_match, "per is <x>")},
      {"matrix", RenderMatrix(HostileMatrix(query))},
      {"card", RenderCard(slots, Json::parse(R"({"images": [{"id": "0123456789abcdef",
                                            "file": "/data/Image/<card>.img"}]})"), no_match)},
      {"settings", RenderSettings("/etc/<mvra>.ini", settings, masters, "")},
      {"housekeeping", RenderHousekeeping(Housekeeping())},
  };
  const std::regex inline_script("<script(?![^>]*\\bsrc=\"/static/)[^>]*>");
  const std::regex handler_attribute("\\son[a-z]+\\s*=", std::regex::icase);
  const std::regex outside("(src|href|action)=\"(https?:)?//", std::regex::icase);
  for (const auto& p : pages) {
    SCOPED_TRACE(p.name);
    const std::string html = PageDocument(Frame{std::string("T ") + kHostile, Nav::kRecords},
                                          "tok\"en", p.body);
    EXPECT_NE(html.find("<html lang=\"ja\">"), std::string::npos);
    EXPECT_NE(html.find("<link rel=\"stylesheet\" href=\"/static/app.css\">"), std::string::npos);
    EXPECT_NE(html.find("<meta name=\"csrf-token\" content=\"tok&quot;en\">"), std::string::npos);
    EXPECT_FALSE(std::regex_search(html, inline_script));
    EXPECT_EQ(html.find(" style="), std::string::npos);
    EXPECT_EQ(html.find("<style"), std::string::npos);
    EXPECT_FALSE(std::regex_search(html, handler_attribute));
    EXPECT_FALSE(std::regex_search(html, outside));
    EXPECT_EQ(html.find("<b id=h>"), std::string::npos);
    EXPECT_EQ(html.find("<x"), std::string::npos);
    EXPECT_EQ(html.find("<2>"), std::string::npos);
    // Every page is one click from any other.
    for (const char* href : {"href=\"/\"", "href=\"/evening\"", "href=\"/records\"",
                             "href=\"/totals\"",
                             "href=\"/day\"", "href=\"/check\"", "href=\"/card\"",
                             "href=\"/housekeeping\"", "href=\"/settings\""}) {
      EXPECT_NE(html.find(href), std::string::npos) << href;
    }
  }
  EXPECT_NE(pages[5].body.find(kHostileEscaped), std::string::npos) << "the toll name";
}

TEST(WebPagesTest, RecordsSortByValue) {
  const Json doc = Records();
  const struct {
    const char* sort;
    bool descending;
    std::vector<std::string> ids;
  } cases[] = {
      {"start", false, {"r1", "r2", "r3"}},
      {"start", true, {"r3", "r2", "r1"}},
      // Numbers sort as numbers: 100 after 10.25 after 9.5.
      {"distance", false, {"r1", "r2", "r3"}},
      {"max_speed", true, {"r2", "r1", "r3"}},
      {"running_time", false, {"r3", "r1", "r2"}},
      // By code, ties by start.
      {"driver", false, {"r1", "r3", "r2"}},
      {"car", true, {"r3", "r2", "r1"}},
      // An unknown column sorts by start.
      {"file;drop", false, {"r1", "r2", "r3"}},
  };
  for (const auto& c : cases) {
    RecordsQuery q;
    q.sort = c.sort;
    q.descending = c.descending;
    EXPECT_EQ(Ids(SelectRecords(doc, q)), c.ids) << c.sort << (c.descending ? " desc" : "");
  }
  // A document of another shape gives no rows, never an exception.
  for (const char* other : {"null", "[]", R"({"records": 3})", R"({"records": [1, "x", null]})"}) {
    EXPECT_TRUE(SelectRecords(Json::parse(other), RecordsQuery{}).empty()) << other;
  }
}

TEST(WebPagesTest, RecordsTableLinksWorkWithoutScript) {
  RecordsQuery q;
  q.from = "2024-04-01 & on";
  q.sort = "distance";
  const std::string html = RenderRecords(Records(), q, app::NoMatchTexts{}, "");
  // The current column's link turns the order; the filter stays in it.
  EXPECT_NE(html.find("href=\"/records?driver=&amp;car=&amp;from=2024-04-01%20%26%20on&amp;to=&amp;"
                      "sort=distance&amp;order=desc\" aria-sort=\"ascending\""),
            std::string::npos);
  EXPECT_NE(html.find("<a href=\"/records/r1\">12345678_00004321_001.bin</a>"), std::string::npos);
  EXPECT_NE(html.find("href=\"/day?driver=12345678&amp;date=2024-04-01\""), std::string::npos);
  EXPECT_NE(html.find("2:00:00.5"), std::string::npos) << "running time of r2 with its half";
}

TEST(WebPagesTest, RecordsTablePagesKeepTheFilterAndOrder) {
  RecordsQuery q;
  q.driver = "Sato";
  q.sort = "car";
  q.descending = true;
  q.page = 3;
  RecordsPageOf paging;
  paging.page = 3;
  paging.pages = 12;
  paging.total = 2345;
  const std::string html = RenderRecords(Records(), q, app::NoMatchTexts{}, "", paging);
  EXPECT_NE(html.find("2345 record files, 401&ndash;"), std::string::npos) << html;
  const std::string kept = "href=\"/records?driver=Sato&amp;car=&amp;from=&amp;to=&amp;sort=car&amp;"
                           "order=desc&amp;page=";
  for (const char* page : {"2\">&larr; previous", "4\">next &rarr;", "1\">1", "12\">12", "6\">6"}) {
    EXPECT_NE(html.find(kept + page), std::string::npos) << page;
  }
  EXPECT_NE(html.find("<strong aria-current=\"page\">3</strong>"), std::string::npos);
  EXPECT_EQ(html.find(kept + "8\""), std::string::npos) << "pages far from the one shown are left out";
  // A whole table has no page links and counts its own rows.
  const std::string whole = RenderRecords(Records(), RecordsQuery{}, app::NoMatchTexts{}, "");
  EXPECT_EQ(whole.find("page="), std::string::npos);
}

TEST(WebPagesTest, NamesTheMastersLackAreSaidInWords) {
  const app::NoMatchTexts no_match{"Unknown driver", "Unknown car"};
  EXPECT_EQ(ShownCrew(no_match, app::Master::kCrew, 34567890, "Unknown driver(3456"),
            "34567890 (not in the crew master)");
  EXPECT_EQ(ShownCrew(no_match, app::Master::kCar, 4321, "Truck 1"), "00004321 Truck 1");
  EXPECT_EQ(ShownCrew(no_match, app::Master::kCar, 4321, ""), "00004321");
}

TEST(WebPagesTest, TotalsShowEachRowTheTotalAndTheSameRowsAsCsv) {
  TotalsQuery q;
  q.by = "driver";
  q.per = "week";
  q.filter.car = "Truck 1";
  q.filter.from = "2024-04-01";
  const std::string html =
      RenderTotals(Totals(), q, app::NoMatchTexts{"Unknown driver", "Unknown car"}, "");
  // The rows, a driver the master lacks in words as on the other pages.
  EXPECT_NE(html.find("<td lang=\"ja\">34567890 (not in the crew master)</td>"
                      "<td class=\"time\">2024-W15</td>"),
            std::string::npos);
  EXPECT_EQ(html.find("Unknown driver"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"num\">1:00:00.5</td>"), std::string::npos) << "driving";
  // No rest ends in the first row's week; the total holds the shortest.
  EXPECT_NE(html.find("<td class=\"num\">-</td>"), std::string::npos);
  EXPECT_NE(html.find("<tr class=\"total\"><th scope=\"row\" colspan=\"2\">total</th>"
                      "<td class=\"num\">3</td><td class=\"num\">1:01:00.5</td>"
                      "<td class=\"num\">2:02:00</td><td class=\"num\">11:06:40</td>"
                      "<td class=\"num\">10.75 km</td><td class=\"num\">1</td></tr>"),
            std::string::npos);
  // The CSV link asks the API for the rows shown, with the same filter.
  EXPECT_NE(html.find("href=\"/api/v1/totals?by=driver&amp;per=week&amp;car=Truck%201&amp;"
                      "from=2024-04-01&amp;format=csv\" download"),
            std::string::npos);
  EXPECT_NE(html.find("<option selected>week</option>"), std::string::npos);
  // Refused, the page says why and shows no table.
  const std::string refused = RenderTotals(Json(), q, {}, "per is day, week or month");
  EXPECT_NE(refused.find("role=\"alert\">per is day, week or month</p>"), std::string::npos);
  EXPECT_EQ(refused.find("<table"), std::string::npos);
}

TEST(WebPagesTest, MatrixMarksTheDaysWithAFindingInWordsToo) {
  const std::string html = RenderMatrix(HostileMatrix(RecordsQuery{}));
  EXPECT_NE(html.find("<table class=\"matrix\">"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"broken\" title=\"speeding monthly-binding-time\">"),
            std::string::npos);
  // The marks also as text, each day linked to its daily report, for a
  // page read without a mouse or printed.
  EXPECT_NE(html.find("<a href=\"/day?driver=12345678&amp;date=2024-04-02\">2024-04-02</a>: "
                      "speeding, monthly-binding-time</li>"),
            std::string::npos);
  EXPECT_EQ(html.find("date=2024-04-01"), std::string::npos) << "a day without a finding";
  EXPECT_NE(html.find("href=\"/api/v1/matrix\" download"), std::string::npos);
}

TEST(WebPagesTest, CheckShowsEveryRuleOfTheDocumentWithItsThresholds) {
  const app::rules::Thresholds limits;
  std::string rules;
  for (const app::RuleLine& r : app::DescribeRules(limits)) {
    rules += std::string(rules.empty() ? "" : ", ") + "\"" + r.rule + "\": {\"limit_min\": 1}";
  }
  // A rule the page has no words for still shows, with its thresholds.
  const Json doc = Json::parse("{\"rules\": {" + rules +
                               ", \"new-rule\": {\"margin_km\": 2}}, \"findings\": []}");
  const std::string html = RenderCheck(doc, app::DescribeRules(limits), RecordsQuery{}, {}, "");
  for (const app::RuleLine& r : app::DescribeRules(limits)) {
    EXPECT_NE(html.find("<tr><td class=\"rule\">" + std::string(r.rule) + "</td><td>" +
                        Esc(r.text) + "</td><td>limit_min 1</td><td>" + r.options + "</td></tr>"),
              std::string::npos)
        << r.rule;
  }
  EXPECT_NE(html.find("binding time of a calendar month over"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"rule\">new-rule</td><td></td><td>margin_km 2</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<a id=\"matrix-link\" href=\"/matrix?driver="), std::string::npos);
  // The same findings as check --csv, with the filter as typed.
  RecordsQuery q;
  q.driver = "山田 & co";
  EXPECT_NE(RenderCheck(doc, {}, q, {}, "")
                .find("<a id=\"findings-csv\" href=\"/api/v1/findings?driver=%E5%B1%B1%E7%94%B0%20"
                      "%26%20co&amp;car=&amp;from=&amp;to=&amp;format=csv\" download>"),
            std::string::npos);
}

TEST(WebPagesTest, HousekeepingListsTheOldRecordsAndTheNameChangesAndAsksFirst) {
  const std::string html = RenderHousekeeping(Housekeeping());
  // The record with the files that go with it, the folder to archive to
  // (escaped in its attribute), the confirmation step hidden until asked.
  EXPECT_NE(html.find("<td class=\"file\">/data/Rec/&lt;x&gt;/a.bin</td><td class=\"file\">"
                      "a.bin.org<br>a.bin.bak.1</td>"),
            std::string::npos);
  EXPECT_NE(html.find("data-count=\"1 record file\" data-files=\"2\""), std::string::npos);
  EXPECT_NE(html.find("name=\"archive\" size=\"60\" value=\"/data/Archive&quot;&lt;x&gt;\""),
            std::string::npos);
  EXPECT_NE(html.find("<div id=\"archive-confirm\" class=\"message error\" role=\"alertdialog\" "
                      "aria-labelledby=\"archive-confirm-text\" hidden>"),
            std::string::npos);
  EXPECT_NE(html.find("<td>driver-name</td><td>Taro</td><td>" + kHostileEscaped + "</td>"),
            std::string::npos);
  EXPECT_NE(html.find("the car master /log/&lt;Car&gt;.csv is not there"), std::string::npos);
  EXPECT_NE(html.find("data-url=\"/api/v1/names/refresh\""), std::string::npos);

  // Nothing due and no name to change: no action offered; a refusal of
  // the route said, escaped.
  HousekeepingView none = Housekeeping();
  none.prune["records"] = Json::array();
  none.names["records"] = Json::array();
  const std::string empty = RenderHousekeeping(none);
  EXPECT_NE(empty.find("id=\"no-due\""), std::string::npos);
  EXPECT_NE(empty.find("id=\"no-names\""), std::string::npos);
  EXPECT_EQ(empty.find("archive-form"), std::string::npos);
  EXPECT_EQ(empty.find("names-form"), std::string::npos);
  HousekeepingView refused = Housekeeping();
  refused.names_status = 409;
  refused.names = Json::parse(R"({"error": "no master <x>"})");
  refused.prune_status = 500;
  refused.prune = Json();
  const std::string failed = RenderHousekeeping(refused);
  EXPECT_NE(failed.find("no master &lt;x&gt;"), std::string::npos);
  EXPECT_NE(failed.find("the server answered 500"), std::string::npos);
  EXPECT_EQ(failed.find("archive-form"), std::string::npos);
}

TEST(WebPagesTest, LoginGoesOnlyToAPageOfThisServer) {
  const struct {
    const char* next;
    const char* target;
  } cases[] = {
      {"/records?x=1", "/records?x=1"}, {"//evil.example/", "/"}, {"https://evil.example/", "/"},
      {"", "/"}, {"records", "/"}, {"/\\evil.example/", "/"}, {"/\t/evil.example/", "/"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(RenderLogin(c.next).find(std::string("data-next=\"") + Esc(c.target) + "\""),
              std::string::npos)
        << c.next;
  }
}

TEST(WebPagesTest, BasicInfoFormHasAFieldAndAnErrorPlacePerField) {
  RecordView v;
  v.id = "r 1";
  v.data.info.lDriverCode = 12345678;
  const std::string html = RenderRecord(v);
  EXPECT_NE(html.find("data-url=\"/api/v1/records/r%201/basic-info\""), std::string::npos);
  EXPECT_NE(html.find("data-series=\"/api/v1/records/r%201/series\""), std::string::npos);
  for (const app::BasicInfoField& f : app::BasicInfoFields()) {
    const std::string name = f.name;
    EXPECT_NE(html.find("name=\"" + name + "\""), std::string::npos) << name;
    EXPECT_NE(html.find("id=\"error-" + name + "\""), std::string::npos) << name;
  }
  EXPECT_NE(html.find("name=\"lDriverCode\" value=\"12345678\""), std::string::npos);
  // Each field by its friendly name, the record's own beside it.
  EXPECT_NE(html.find("<label for=\"field-szEtcTollName1\">toll1 <small class=\"record-name\">"
                      "szEtcTollName1</small></label>"),
            std::string::npos);
  EXPECT_NE(html.find(">driver <small class=\"record-name\">lDriverCode</small>"),
            std::string::npos);
}

TEST(WebPagesTest, PasswordsAreNeverShown) {
  // Even a document that held one in clear.
  const Json settings = Json::parse(R"({"AdminName1": "office", "AdminPass1": "s3cret-pw",
                                         "AdminPass2": ""})");
  const std::string html = RenderSettings("/x.ini", settings, {}, "");
  EXPECT_EQ(html.find("s3cret-pw"), std::string::npos);
  EXPECT_NE(html.find("<th scope=\"row\">AdminPass1</th><td>(set)</td>"), std::string::npos);
  EXPECT_NE(html.find("<th scope=\"row\">AdminPass2</th><td></td>"), std::string::npos);
}

TEST(WebPagesTest, HeatMapShadesByClassOnThePagesAndByStyleInTheReport) {
  app::RecordData data;
  data.distribution.assign(std::size_t{app::kDistributionRows} * app::kDistributionColumns, 0);
  data.distribution[100 * app::kDistributionColumns + 40] = 1200;  // 1000 rpm, 41 km/h: 10 min
  data.distribution[150 * app::kDistributionColumns + 80] = 120;   // 1500 rpm, 81 km/h: 1 min
  const std::string page = app::RenderHeatMap(data, true);
  EXPECT_EQ(page.find("style="), std::string::npos);
  EXPECT_NE(page.find("<td class=\"shade-9\">10.0</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"shade-1\">1.0</td>"), std::string::npos);
  const std::string report = app::RenderHeatMap(data);
  EXPECT_NE(report.find("<td style=\"background:rgba(31,119,180,1.00);color:#fff\">10.0</td>"),
            std::string::npos);
}

TEST(WebPagesTest, StaticFilesAreBuiltInAsTheyAre) {
  for (const char* name : {"app.css", "app.js"}) {
    std::ifstream in(std::string(MVRA_SOURCE_DIR) + "/web/static/" + name, std::ios::binary);
    std::stringstream source;
    source << in.rdbuf();
    const EmbeddedFile* file = FindEmbeddedFile(name);
    ASSERT_NE(file, nullptr) << name;
    EXPECT_EQ(file->bytes, source.str()) << name;
  }
  EXPECT_STREQ(FindEmbeddedFile("app.js")->media_type, "text/javascript; charset=utf-8");
  for (const char* other : {"", "../CMakeLists.txt", "app.css/", "APP.CSS"}) {
    EXPECT_EQ(FindEmbeddedFile(other), nullptr) << other;
  }
  // The style sheet finds the system's Japanese fonts and prints on A4.
  const std::string css(FindEmbeddedFile("app.css")->bytes);
  EXPECT_NE(css.find("\"Noto Sans CJK JP\", \"IPAexGothic\", \"IPAGothic\", \"Yu Gothic\", "
                     "\"Meiryo\", sans-serif"),
            std::string::npos);
  EXPECT_NE(css.find("@page { size: A4"), std::string::npos);
}

}  // namespace
}  // namespace mvra::web
