// `mvra list --per` and `--matrix`, the monthly binding-time rule, and the
// CSV of list and check, end to end: cards recorded with known days and
// figures are imported and listed as the office would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "card_image.h"
#include "period_recording.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using Result = test::CliResult;

class CliPeriodsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The car master names car 3001 "車両" (code page 932).
    test::WriteCliSettings(dir_, {.crew = "31111111,Sato,x,Sales,y,1\r\n",
                                  .cars = "3001,\x8E\xD4\x97\xBC\r\n3002,Van B\r\n",
                                  .extra = "[Setting]\nStopTime=10\n"});
    int n = 0;
    for (const sim::Profile& p : {sim::YearEndRecording(), sim::MonthRecording()}) {
      const std::string image = dir_.Path("card" + std::to_string(n++) + ".img");
      ASSERT_TRUE(sim::MakeRecorderCard(p).SaveTo(image));
      ::setenv("VEXIO_CARD", image.c_str(), 1);
      const Result r = Run("import" + Ini());
      ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    ::unsetenv("VEXIO_CARD");
  }

  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  std::string Data() { return " '" + dir_.Path("data") + "'"; }
  Result Run(const std::string& args) { return test::RunCli(dir_, args); }

  test::TempDir dir_;
};

// The fields of CSV text (RFC 4180), one vector a line; the byte-order
// mark is taken off the first line.
std::vector<std::vector<std::string>> CsvRows(std::string text) {
  const std::string bom = "\xEF\xBB\xBF";
  if (text.compare(0, bom.size(), bom) == 0) text.erase(0, bom.size());
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      if (!field.empty() && field.back() == '\r') field.pop_back();
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
    } else {
      field += c;
    }
  }
  return rows;
}

// The flat objects of the JSON array under `key` as rows of values in
// CSV's terms (a string unquoted, null empty), headed by their keys.
std::vector<std::vector<std::string>> JsonRows(const std::string& json, const std::string& key) {
  static const std::regex kPair("\"([a-z_]+)\": (\"(?:[^\"\\\\]|\\\\.)*\"|[^,\\n}]+)");
  std::vector<std::vector<std::string>> rows;
  std::size_t at = json.find("\"" + key + "\": [");
  if (at == std::string::npos) return rows;
  const std::size_t end = json.find("\n  ]", at);
  while ((at = json.find('{', at)) != std::string::npos && at < end) {
    const std::size_t close = json.find('}', at);
    const std::string object = json.substr(at, close - at);
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (auto it = std::sregex_iterator(object.begin(), object.end(), kPair);
         it != std::sregex_iterator(); ++it) {
      names.push_back((*it)[1].str());
      std::string v = (*it)[2].str();
      if (v == "null") v.clear();
      if (!v.empty() && v.front() == '"') {
        std::string plain;
        for (std::size_t k = 1; k + 1 < v.size(); ++k) {
          if (v[k] == '\\') ++k;
          plain += v[k];
        }
        v = plain;
      }
      values.push_back(v);
    }
    if (rows.empty()) rows.push_back(names);
    rows.push_back(values);
    at = close;
  }
  return rows;
}

using Rows = std::vector<std::vector<std::string>>;

TEST_F(CliPeriodsTest, PeriodRowsAndTheTotalByWeekMonthAndDay) {
#ifndef MVRA_HAVE_SQLITE
  GTEST_SKIP() << "list answers from the catalog, which this build has not";
#endif
  const std::vector<std::string> header = {"driver", "name", "period", "days_worked", "driving_s",
                                           "binding_s", "shortest_rest_s", "distance_km",
                                           "findings"};
  struct Case {
    const char* per;
    Rows rows;  // after the header
  };
  const Case cases[] = {
      // 2021-01-01 is a Friday of 2020's week 53, which crosses the month
      // and the year end; the Monday after begins 2021-W01.
      {"week",
       {{"31111111", "Sato", "2020-W53", "3", "12600.0", "45180.0", "48540.0", "210.00", "0"},
        {"31111111", "Sato", "2021-W01", "1", "3630.0", "3690.0", "255540.0", "61.00", "1"},
        {"", "", "total", "4", "16230.0", "48870.0", "48540.0", "271.00", "1"}}},
      // The rest before 01-01 counts in January; December's only rest is
      // the one before 12-31.
      {"month",
       {{"31111111", "Sato", "2020-12", "2", "9000.0", "41520.0", "82740.0", "150.00", "0"},
        {"31111111", "Sato", "2021-01", "2", "7230.0", "7350.0", "48540.0", "121.00", "1"},
        {"", "", "total", "4", "16230.0", "48870.0", "48540.0", "271.00", "1"}}},
      // A first working day has no rest before it.
      {"day",
       {{"31111111", "Sato", "2020-12-30", "1", "3600.0", "3660.0", "", "60.00", "0"},
        {"31111111", "Sato", "2020-12-31", "1", "5400.0", "37860.0", "82740.0", "90.00", "0"},
        {"31111111", "Sato", "2021-01-01", "1", "3600.0", "3660.0", "48540.0", "60.00", "0"},
        {"31111111", "Sato", "2021-01-04", "1", "3630.0", "3690.0", "255540.0", "61.00", "1"},
        {"", "", "total", "4", "16230.0", "48870.0", "48540.0", "271.00", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.per);
    const std::string args = std::string("list --driver 31111111 --by driver --per ") + c.per + Data() + Ini();
    const Result csv = Run(args + " --csv");
    ASSERT_EQ(csv.exit_code, 0) << csv.err;
    Rows expected = c.rows;
    expected.insert(expected.begin(), header);
    EXPECT_EQ(CsvRows(csv.out), expected) << csv.out;
    // The JSON holds the same rows, the total apart.
    const Result json = Run(args + " --json");
    ASSERT_EQ(json.exit_code, 0) << json.err;
    Rows rows = JsonRows(json.out, "rows");
    expected.pop_back();
    EXPECT_EQ(rows, expected) << json.out;
    EXPECT_NE(json.out.find("\"total\": {\n    \"driver\": null,\n    \"name\": null,\n    \"period\": \"total\",\n    \"days_worked\": 4,"),
              std::string::npos)
        << json.out;
    // The text table: the same periods, times as h:mm:ss.
    const Result text = Run(args);
    ASSERT_EQ(text.exit_code, 0) << text.err;
    for (const auto& row : c.rows) {
      if (row[2] != "total") {
        EXPECT_NE(text.out.find(row[2]), std::string::npos) << text.out;
      }
    }
    EXPECT_NE(text.out.find("\ntotal "), std::string::npos) << text.out;
  }
  // By car: the driver's days split between the cars he drove.
  const Result cars = Run("list --driver 31111111 --by car --per week --csv" + Data() + Ini());
  ASSERT_EQ(cars.exit_code, 0) << cars.err;
  const Rows by_car = CsvRows(cars.out);
  ASSERT_EQ(by_car.size(), 5u) << cars.out;
  EXPECT_EQ(by_car[1], (std::vector<std::string>{"3001", "\xE8\xBB\x8A\xE4\xB8\xA1", "2020-W53", "2", "9000.0",
                                                 "41520.0", "82740.0", "150.00", "0"}));
  EXPECT_EQ(by_car[2], (std::vector<std::string>{"3002", "Van B", "2020-W53", "1", "3600.0",
                                                 "3660.0", "", "60.00", "0"}));
  EXPECT_EQ(by_car[3], (std::vector<std::string>{"3002", "Van B", "2021-W01", "1", "3630.0",
                                                 "3690.0", "255540.0", "61.00", "1"}));
}

TEST_F(CliPeriodsTest, MonthlyBindingTimeFiresJustOverTheLimitAndNotAtIt) {
  struct Case {
    std::string options;
    std::vector<std::string> drivers;  // with a monthly-binding-time finding
  };
  const Case cases[] = {
      // 284 h exactly is no finding; half a second more is.
      {"", {"42222222"}},
      {" --monthly-binding 284h", {"42222222"}},
      {" --monthly-binding 283h59m", {"41111111", "42222222"}},
      {" --monthly-binding 17041", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const Result r = Run("check" + Data() + " --csv" + c.options + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> drivers;
    for (const auto& row : CsvRows(r.out)) {
      if (row[0] != "monthly-binding-time") continue;
      drivers.push_back(row[1]);
      // The finding spans April.
      EXPECT_EQ(row[3], "2024-04-01T00:00:00");
      EXPECT_EQ(row[4], "2024-04-30T23:59:59.5");
      EXPECT_EQ(row[6], "h");
    }
    EXPECT_EQ(drivers, c.drivers) << r.out;
  }
  const Result json = Run("check" + Data() + " --json --driver 42222222" + Ini());
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_NE(json.out.find("\"monthly-binding-time\": {\n      \"limit_min\": 17040\n    }"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"rule\": \"monthly-binding-time\",\n      \"driver\": 42222222,"),
            std::string::npos)
      << json.out;
  const Result text = Run("check" + Data() + " --driver 41111111 --monthly-binding 200h" + Ini());
  ASSERT_EQ(text.exit_code, 0) << text.err;
  EXPECT_NE(text.out.find("monthly-binding-time binding time of a calendar month over 200 h  "
                          "[--monthly-binding]"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  monthly-binding-time 2024-04-01 00:00:00 to 2024-04-30 23:59:59.5  284.00 h"),
            std::string::npos)
      << text.out;
#ifdef MVRA_HAVE_SQLITE  // list answers from the catalog
  // The list's findings are the check's with the same option.
  const Result month = Run("list --by driver --per month --csv --driver 41111111 --monthly-binding 200h" + Data() + Ini());
  ASSERT_EQ(month.exit_code, 0) << month.err;
  const Rows rows = CsvRows(month.out);
  ASSERT_EQ(rows.size(), 3u) << month.out;
  EXPECT_EQ(rows[1][8], "24") << month.out;  // 12 binding time, 11 rest, 1 monthly
  EXPECT_EQ(rows[1][5], "1022400.0") << month.out;  // 284 h
#endif
  const Result bad = Run("check" + Data() + " --monthly-binding 10x" + Ini());
  EXPECT_EQ(bad.exit_code, 2) << bad.err;
  EXPECT_NE(bad.err.find("--monthly-binding is a duration"), std::string::npos) << bad.err;
}

TEST_F(CliPeriodsTest, MatrixCellsAndMarksForTheDaysOfTheWindow) {
#ifndef MVRA_HAVE_SQLITE
  GTEST_SKIP() << "list answers from the catalog, which this build has not";
#endif
  const std::string window = " --from 2020-12-30 --to 2021-01-04";
  const Result csv = Run("list --matrix --csv" + window + Data() + Ini());
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  const Rows rows = CsvRows(csv.out);
  ASSERT_EQ(rows.size(), 2u) << csv.out;  // the drivers of April are outside the window
  ASSERT_EQ(rows[0].size(), 2u + 6 * 3) << csv.out;
  EXPECT_EQ(rows[0][2], "2020-12-30 driving_s");
  EXPECT_EQ(rows[0][19], "2021-01-04 rules");
  EXPECT_EQ(rows[1], (std::vector<std::string>{
                         "31111111", "Sato",
                         "3600.0", "3660.0", "",       // 12-30
                         "5400.0", "37860.0", "",      // 12-31: two operations
                         "3600.0", "3660.0", "",       // 01-01
                         "0.0", "0.0", "", "0.0", "0.0", "",  // the weekend off
                         "3630.0", "3690.0", "speeding"}))
      << csv.out;
  const Result text = Run("list --matrix" + window + Data() + Ini());
  ASSERT_EQ(text.exit_code, 0) << text.err;
  const std::vector<std::string> lines = test::Lines(text.out);
  ASSERT_GE(lines.size(), 5u) << text.out;
  EXPECT_NE(lines[1].find("12-30"), std::string::npos) << text.out;
  EXPECT_NE(lines[1].find("01-04"), std::string::npos) << text.out;
  EXPECT_NE(lines[2].find("1:30/10:31 "), std::string::npos) << text.out;
  EXPECT_NE(lines[2].find("1:00/1:01!"), std::string::npos) << text.out;
  EXPECT_EQ(lines[4], "  31111111 Sato 2021-01-04: speeding") << text.out;
  // The HTML report has the same matrix as a page of its own.
  const Result report = Run("report" + Data() + " --driver 31111111" + window + " -o '" +
                            dir_.Path("r.html") + "'" + Ini());
  ASSERT_EQ(report.exit_code, 0) << report.err;
  const std::string html = dir_.ReadFile("r.html");
  const std::size_t matrix = html.find("<section class=\"matrix\">");
  ASSERT_NE(matrix, std::string::npos);
  EXPECT_NE(html.find("<th>12-30</th><th>12-31</th><th>01-01</th><th>01-02</th><th>01-03</th>"
                      "<th>01-04</th>",
                      matrix),
            std::string::npos);
  EXPECT_NE(html.find("<td>1:30<br>10:31</td><td>1:00<br>1:01</td><td></td><td></td>"
                      "<td class=\"broken\" title=\"speeding\">1:00<br>1:01</td>",
                      matrix),
            std::string::npos)
      << html.substr(matrix, 800);
  // April: each day is marked with its binding time and the rest after
  // it, the first of the month with the monthly rule too (the window is
  // the month: a check of two days would not see the month whole).
  const Result april = Run("list --matrix --csv --driver 42222222 --from 2024-04-01 --to 2024-04-30" + Data() + Ini());
  ASSERT_EQ(april.exit_code, 0) << april.err;
  const Rows a = CsvRows(april.out);
  ASSERT_EQ(a.size(), 2u) << april.out;
  EXPECT_EQ(a[1][4], "monthly-binding-time binding-time") << april.out;
  EXPECT_EQ(a[1][2], "840.0") << april.out;  // 9 min, and 5 min of the drive at 23:55
  EXPECT_EQ(a[1][3], "85200.0") << april.out;  // 23:40
  EXPECT_EQ(a[1][7], "rest binding-time") << april.out;
  for (const char* bad : {"list --matrix --json", "list --matrix --by driver",
                          "list --per week", "list --by day --per week",
                          "list --by driver --per year", "list --csv --json",
                          "check --csv --json", "list --matrix --from 2020-01-01 --to 2021-12-31"}) {
    const Result r = Run(std::string(bad) + Data() + Ini());
    EXPECT_EQ(r.exit_code, 2) << bad << "\n" << r.err;
  }
}

// A name with a comma and quotes is quoted as RFC 4180 asks, a Japanese
// name comes through as UTF-8 after the byte-order mark, and every --csv
// holds the rows of its --json.
TEST_F(CliPeriodsTest, CsvQuotesNamesKeepsJapaneseAndHoldsTheJsonRows) {
#ifndef MVRA_HAVE_SQLITE
  GTEST_SKIP() << "list answers from the catalog, which this build has not";
#endif
  // A driver the crew master does not hold, so that the name shown is the
  // one stored in his latest record.
  const std::string record =
      "'" + dir_.Path("data") + "/Data/Public/RecData/20240412/41111111_00004001_002.bin'";
  const Result set = Run("basic-info " + record + " --set 'szDriverName=Suzuki, \"Jr\"'" + Ini());
  ASSERT_EQ(set.exit_code, 0) << set.err;
  const Result r = Run("list --by driver --per month --csv --driver 41111111" + Data() + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.out.compare(0, 3, "\xEF\xBB\xBF"), 0) << r.out;
  EXPECT_NE(r.out.find("\n41111111,\"Suzuki, \"\"Jr\"\"\",2024-04,"), std::string::npos) << r.out;
  struct Case {
    std::string args;
    std::string key;  // of the JSON rows
  };
  const Case cases[] = {
      {"list --driver 41111111", "records"},
      {"list --by car", "totals"},
      {"list --by day", "totals"},
      {"list --by driver --per week", "rows"},
      {"check --driver 31111111", "findings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result csv = Run(c.args + " --csv" + Data() + Ini());
    const Result json = Run(c.args + " --json" + Data() + Ini());
    ASSERT_EQ(csv.exit_code, 0) << csv.err;
    ASSERT_EQ(json.exit_code, 0) << json.err;
    ASSERT_EQ(csv.out.compare(0, 3, "\xEF\xBB\xBF"), 0) << csv.out;
    Rows from_csv = CsvRows(csv.out);
    if (c.key == "records") {
      // The JSON nests driver and car as {code, name}; the CSV spells them
      // out as driver_code, driver_name, car_code and car_name.
      ASSERT_EQ(from_csv.size(), 25u) << csv.out;
      EXPECT_NE(csv.out.find(",41111111,\"Suzuki, \"\"Jr\"\"\",4001,"), std::string::npos)
          << csv.out;
      EXPECT_NE(json.out.find("\"name\": \"Suzuki, \\\"Jr\\\"\""), std::string::npos) << json.out;
      continue;
    }
    Rows from_json = JsonRows(json.out, c.key);
    ASSERT_FALSE(from_json.empty()) << json.out;
    if (c.key == "rows") from_csv.pop_back();  // the total
    EXPECT_EQ(from_csv, from_json) << csv.out << json.out;
  }
  const Result cars = Run("list --by car --csv" + Data() + Ini());
  EXPECT_NE(cars.out.find("\n3001,\xE8\xBB\x8A\xE4\xB8\xA1,"), std::string::npos) << cars.out;
}

}  // namespace
}  // namespace mvra
