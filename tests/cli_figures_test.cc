// The figures of a record through every command: one window's distance,
// the stops, the driving, running and continuous driving times are the
// same in report (text and JSON), export, chart, check, the HTML report and
// the catalog's list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "fleet_recording.h"
#include "mvra.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using Result = test::CliResult;
using test::Lines;

std::string Local(std::string path) {
#ifndef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  return path;
}

// The rest of the first line that begins with `key`, without the spaces
// after it.
std::string ValueOf(const std::string& out, const std::string& key) {
  for (const std::string& line : Lines(out)) {
    if (line.rfind(key, 0) != 0) continue;
    const std::size_t v = line.find_first_not_of(' ', key.size());
    return v == std::string::npos ? "" : line.substr(v);
  }
  return "<no " + key + ">";
}

// The first number of `text` after `key` ("12.34" of "distance: 12.34 km").
std::string NumberAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return "<no " + key + ">";
  const std::size_t from = text.find_first_of("-0123456789", at + key.size());
  const std::size_t to = text.find_first_not_of("-0123456789.", from);
  return text.substr(from, to - from);
}

// The value cell of the HTML summary row `key` in the part of `html` that
// starts at `from`.
std::string HtmlRow(const std::string& html, std::size_t from, const std::string& key) {
  const std::string open = "<tr><th>" + key + "</th><td>";
  const std::size_t at = html.find(open, from);
  if (at == std::string::npos) return "<no " + key + ">";
  const std::size_t start = at + open.size();
  std::string cell = html.substr(start, html.find("</td>", start) - start);
  const std::size_t small = cell.find(" <small>");
  return small == std::string::npos ? cell : cell.substr(0, small);
}

std::string Units(std::int64_t units) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(units / 100),
                static_cast<long long>(units % 100));
  return text;
}

class LibraryOpen {
 public:
  explicit LibraryOpen(const std::string& ini) {
    std::int32_t rw = 0;
    status_ = MVRA_Open(nullptr, &rw, ini.c_str(), "t");
  }
  ~LibraryOpen() { (void)MVRA_Close(nullptr); }
  bool ok() const { return status_ == 0 || status_ == 9000 || status_ == 9010; }

 private:
  std::int32_t status_;
};

class CliFiguresTest : public testing::Test {
 protected:
  static constexpr int kDays = 3;
  static constexpr std::uint32_t kSeed = 11;

  void SetUp() override {
    ::unsetenv("VEXIO_FAULT");
    ::unsetenv("VEXIO_TRACE");
    test::WriteCliSettings(dir_, {.crew = "12345678,Taro,x,Sales,y,1\r\n",
                                  .cars = "4321,Truck A\r\n",
                                  .extra = "[Setting]\nStopTime=10\n"});
    profile_ = sim::SimulatedRecording(kDays, kSeed, 12345678);
    ASSERT_FALSE(profile_.operations.empty());
    const std::string image = dir_.Path("card.img");
    Result r = Run("simulate-card '" + image + "' --days " + std::to_string(kDays) + " --seed " +
                   std::to_string(kSeed));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ::setenv("VEXIO_CARD", image.c_str(), 1);
    r = Run("import" + Ini());
    ::unsetenv("VEXIO_CARD");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = test::ImportedPaths(r.out);
    // The operations are saved first, then the days of the 24-hour recording.
    ASSERT_GT(lines.size(), profile_.operations.size());
    for (std::size_t k = 0; k < profile_.operations.size(); ++k) {
      paths_.push_back(Local(lines[k]));
    }
    ASSERT_FALSE(paths_.empty());
  }

  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  Result Run(const std::string& args) { return test::RunCli(dir_, args); }

  // The distance driven from position `from` up to `to` (not included) by
  // the record's whole series.
  std::int64_t SeriesDistance(const std::string& path, std::uint32_t from, std::uint32_t to) {
    LibraryOpen library(dir_.Path("lib.ini"));
    EXPECT_TRUE(library.ok());
    const MVRA_RANGE_TIME whole{0, 0, 0, 0};
    EXPECT_EQ(MVRA_DataExpand(path.c_str(), &whole), 0);
    MVRA_EXPAND_INFO_TIME t{};
    MVRA_EXPAND_INFO_CREW crew{};
    std::int32_t total = 0;
    EXPECT_EQ(MVRA_GetExpandDataInfo(&t, &crew, &total), 0);
    const std::uint32_t start = static_cast<std::uint32_t>(t.lStart) * 2 + (t.lStart_05sec ? 1 : 0);
    const std::uint32_t base = start - start % 172800;
    auto at = [&](std::uint32_t p) {
      MVRA_EXPAND_DATA d{};
      EXPECT_EQ(MVRA_ExpandDataRead(static_cast<std::int32_t>(p - base), 1, &d), 0);
      return d.lDistEnd;
    };
    return at(to - 1) - (from > start ? at(from - 1) : 0);
  }

  // What a decode clipped to the window counts.
  std::int64_t ClippedDistance(const std::string& path, std::uint32_t from, std::uint32_t to) {
    LibraryOpen library(dir_.Path("lib.ini"));
    const MVRA_RANGE_TIME clip{static_cast<std::int32_t>(from / 2),
                               static_cast<std::int32_t>(from % 2),
                               static_cast<std::int32_t>((to - 1) / 2),
                               static_cast<std::int32_t>((to - 1) % 2)};
    EXPECT_EQ(MVRA_DataExpand(path.c_str(), &clip), 0);
    MVRA_EXPAND_INFO_TIME t{};
    MVRA_EXPAND_INFO_CREW crew{};
    std::int32_t total = 0;
    EXPECT_EQ(MVRA_GetExpandDataInfo(&t, &crew, &total), 0);
    return total;
  }

  test::TempDir dir_;
  sim::Profile profile_;
  std::vector<std::string> paths_;  // the operation record files
};

TEST_F(CliFiguresTest, OneWindowHasOneDistanceInEveryCommand) {
  const std::string& path = paths_[0];
  const std::uint32_t from = profile_.operations[0].start_seconds + 600;
  const std::uint32_t to = from + 1200;
  const std::string file = " '" + path + "'";
  const std::string window = " --from " + std::to_string(from) + " --to " + std::to_string(to);
  // Both ends are inside the window.
  const std::string want = Units(SeriesDistance(path, from * 2, to * 2 + 1));
  // The fault this shows gone: a decode clipped to the window counts more.
  ASSERT_NE(Units(ClippedDistance(path, from * 2, to * 2 + 1)), want);

  const Result report = Run("report" + file + window + Ini());
  ASSERT_EQ(report.exit_code, 0) << report.err;
  EXPECT_EQ(ValueOf(report.out, "  distance:"), want + " km (driven in the window)");
  const Result json = Run("report" + file + window + " --json" + Ini());
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(NumberAfter(json.out, "\"distance_km\":"), want);

  const Result csv = Run("export" + file + window + " --csv" + Ini());
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  const std::vector<std::string> rows = Lines(csv.out);
  ASSERT_EQ(rows.size(), 1u + 2401u);  // 20 minutes of half-seconds and the one at --to
  EXPECT_EQ(rows.back().substr(rows.back().rfind(',') + 1), want);
  const Result exported = Run("export" + file + window + " --json" + Ini());
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_EQ(NumberAfter(exported.out, "\"distance_km\":"), want);
  EXPECT_EQ(NumberAfter(exported.out.substr(exported.out.rfind("{\"time\"")), "\"distance_km\":"),
            want);

  const Result chart = Run("chart" + file + window + " --svg '" + dir_.Path("w.svg") + "'" + Ini());
  ASSERT_EQ(chart.exit_code, 0) << chart.err;
  EXPECT_NE(chart.out.find(", " + want + " km"), std::string::npos) << chart.out;

  for (const char* catalog : {"", " --no-catalog"}) {
    const Result check = Run("check" + file + window + catalog + Ini());
    ASSERT_EQ(check.exit_code, 0) << check.err;
    EXPECT_NE(check.out.find(", " + want + " km\n"), std::string::npos) << catalog << check.out;
  }

  const Result html = Run("report" + file + window + " -o '" + dir_.Path("r.html") + "'" + Ini());
  ASSERT_EQ(html.exit_code, 0) << html.err;
  const std::string page = dir_.ReadFile("r.html");
  const std::size_t record = page.find("<section class=\"record\"");
  ASSERT_NE(record, std::string::npos);
  EXPECT_EQ(HtmlRow(page, record, "distance"), want + " km");
  EXPECT_EQ(HtmlRow(page, page.find("<section class=\"day\""), "distance"), want + " km");
}

TEST_F(CliFiguresTest, TheWholeRecordHasOneDistanceInEveryCommandAndTheCatalog) {
  const std::string& path = paths_[0];
  const std::string file = " '" + path + "'";
  const Result report = Run("report" + file + Ini());
  ASSERT_EQ(report.exit_code, 0) << report.err;
  const std::string distance = ValueOf(report.out, "  distance:");
  const std::string want = distance.substr(0, distance.find(' '));
#ifdef MVRA_HAVE_SQLITE  // the catalog's list, where the catalog is built in
  const Result list = Run("list --json" + Ini());
  ASSERT_EQ(list.exit_code, 0) << list.err;
  const std::size_t listed = list.out.find("\"" + path + "\"");
  ASSERT_NE(listed, std::string::npos) << list.out;
  EXPECT_EQ(NumberAfter(list.out.substr(listed), "\"distance_km\":"), want);
#endif
  const Result check = Run("check" + file + Ini());
  ASSERT_EQ(check.exit_code, 0) << check.err;
  EXPECT_NE(check.out.find(", " + want + " km\n"), std::string::npos) << check.out;
  const Result csv = Run("export" + file + " --csv" + Ini());
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(Lines(csv.out).back().substr(Lines(csv.out).back().rfind(',') + 1), want);
}

// Every record's page of the HTML report says what `report` says of it.
TEST_F(CliFiguresTest, TheHtmlPagesSayWhatTheTextReportSays) {
  const Result html = Run("report '" + dir_.Path("data") + "' -o '" + dir_.Path("r.html") + "'" +
                          Ini());
  ASSERT_EQ(html.exit_code, 0) << html.err;
  const std::string page = dir_.ReadFile("r.html");
  int with_stops = 0;
  for (const std::string& path : paths_) {
    SCOPED_TRACE(path);
    const Result text = Run("report '" + path + "'" + Ini());
    ASSERT_EQ(text.exit_code, 0) << text.err;
    const std::size_t at = page.find("<tr><th>record file</th><td>" + path + "</td>");
    ASSERT_NE(at, std::string::npos);
    const std::string stops = ValueOf(text.out, "stops:");
    EXPECT_EQ(HtmlRow(page, at, "stops"), stops.substr(0, stops.find(' ')));
    with_stops += stops.rfind("0 ", 0) == 0 ? 0 : 1;
    for (const char* figure : {"driving time", "running time", "longest continuous driving",
                               "distance", "maximum speed"}) {
      const std::string said = ValueOf(text.out, std::string("  ") + figure + ":");
      EXPECT_EQ(HtmlRow(page, at, figure), said.substr(0, said.find(" (")))
          << figure;
    }
  }
  EXPECT_GT(with_stops, 0);
}

// Driving time, running time and the longest continuous driving of a record
// under one name each, the same in text, JSON and the catalog's list; the
// running time is the library's, the stops those of its stop search.
TEST_F(CliFiguresTest, EachFigureHasOneNameAndOneValueInEveryOutput) {
  // The catalog's list is compared where the catalog is built in (not in
  // the Windows cross build, which has no SQLite).
#ifdef MVRA_HAVE_SQLITE
  constexpr bool kCatalog = true;
#else
  constexpr bool kCatalog = false;
#endif
  Result list;
  if (kCatalog) {
    list = Run("list --json" + Ini());
    ASSERT_EQ(list.exit_code, 0) << list.err;
    const Result table = Run("list" + Ini());
    ASSERT_EQ(table.exit_code, 0) << table.err;
    EXPECT_NE(table.out.find("longest continuous driving"), std::string::npos) << table.out;
  }
  for (const std::string& path : paths_) {
    SCOPED_TRACE(path);
    const Result text = Run("report '" + path + "'" + Ini());
    ASSERT_EQ(text.exit_code, 0) << text.err;
    const Result json = Run("report '" + path + "' --json" + Ini());
    ASSERT_EQ(json.exit_code, 0) << json.err;
    const std::size_t listed = list.out.find("\"" + path + "\"");
    ASSERT_TRUE(!kCatalog || listed != std::string::npos) << list.out;
    const std::string row = kCatalog ? list.out.substr(listed) : std::string();
    for (const auto& [label, key] :
         {std::pair{"  driving time:", "\"driving_time_s\":"},
          std::pair{"  running time:", "\"running_time_s\":"},
          std::pair{"  longest continuous driving:", "\"longest_continuous_driving_s\":"}}) {
      const std::string seconds = NumberAfter(json.out, key);
      // H:MM:SS[.5] of the text as seconds.
      const std::string shown = ValueOf(text.out, label);
      int h = 0, m = 0, s = 0;
      ASSERT_EQ(std::sscanf(shown.c_str(), "%d:%d:%d", &h, &m, &s), 3) << shown;
      const bool half = shown.find(".5") == shown.find(' ') - 2 && shown.find(".5") != std::string::npos;
      EXPECT_EQ(seconds, std::to_string(h * 3600 + m * 60 + s) + (half ? ".5" : ".0")) << label;
      if (kCatalog && std::string(key) != "\"driving_time_s\":") {
        EXPECT_EQ(NumberAfter(row, key), seconds) << label;
      }
    }
    EXPECT_NE(text.out.find("  running time:"), std::string::npos);

    LibraryOpen library(dir_.Path("lib.ini"));
    ASSERT_TRUE(library.ok());
    const MVRA_RANGE_TIME whole{0, 0, 0, 0};
    ASSERT_EQ(MVRA_DataExpand(path.c_str(), &whole), 0);
    MVRA_EXPAND_INFO_TIME t{};
    MVRA_EXPAND_INFO_CREW crew{};
    std::int32_t total = 0;
    ASSERT_EQ(MVRA_GetExpandDataInfo(&t, &crew, &total), 0);
    EXPECT_EQ(NumberAfter(json.out, "\"running_time_s\":"),
              std::to_string(t.lRunTime / 2) + (t.lRunTime % 2 ? ".5" : ".0"));
    // The stops of at least the StopTime setting, the one at the end included.
    std::size_t stops = 0;
    std::int32_t search = t.lStart;
    std::int32_t half = t.lStart_05sec;
    for (;;) {
      MVRA_STOP_TIME stop{};
      const std::int32_t rc = MVRA_GetStopTime(search, half, 2, &stop);
      if (rc == 10 || stop.lStopLength <= 0) break;
      ASSERT_TRUE(rc == 0 || rc == 7) << rc;
      ++stops;
      if (rc == 7) break;
      const std::uint32_t next = static_cast<std::uint32_t>(stop.lEnd) * 2 + stop.lEnd_05sec + 1;
      search = static_cast<std::int32_t>(next / 2);
      half = static_cast<std::int32_t>(next % 2);
    }
    EXPECT_EQ(NumberAfter(ValueOf(text.out, "stops:"), ""), std::to_string(stops));
  }
}

}  // namespace
}  // namespace mvra
