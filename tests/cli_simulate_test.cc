// The simulator's duties end to end: a card of each duty is simulated,
// imported and listed as the office would, and its days must have the
// duty's shape (records per day, running and binding time, top speed), in
// the stated car and from the stated date. The figures come from the
// decode, not from the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/record_scan.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using Result = test::CliResult;

// Seconds since midnight of "YYYY-MM-DDTHH:MM:SS[.5]", with the date's
// day count folded in so that two times of different days subtract.
double Clock(const std::string& iso) {
  const int y = std::stoi(iso.substr(0, 4));
  const int mo = std::stoi(iso.substr(5, 2));
  const int d = std::stoi(iso.substr(8, 2));
  // Days from a fixed origin (enough for the differences of a few weeks).
  const int days = y * 372 + mo * 31 + d;
  return days * 86400.0 + std::stoi(iso.substr(11, 2)) * 3600.0 +
         std::stoi(iso.substr(14, 2)) * 60.0 + std::stod(iso.substr(17));
}

struct Day {
  std::string date;
  int records = 0;
  double running_h = 0;
  double binding_h = 0;
  double max_kmh = 0;
};

// The operations by the day they start on, in date order: how many, their
// running time, first start to last end, and the top speed.
std::vector<Day> Days(const std::vector<test::ScannedRecord>& records) {
  std::map<std::string, std::vector<const test::ScannedRecord*>> by_date;
  for (const test::ScannedRecord& r : records) {
    if (!r.day_record) by_date[r.start.substr(0, 10)].push_back(&r);
  }
  std::vector<Day> out;
  for (const auto& [date, list] : by_date) {
    Day d;
    d.date = date;
    double first = 1e18, last = 0;
    for (const test::ScannedRecord* r : list) {
      ++d.records;
      d.running_h += r->running_s / 3600;
      d.max_kmh = std::max(d.max_kmh, r->max_kmh);
      first = std::min(first, Clock(r->start));
      last = std::max(last, Clock(r->end));
    }
    d.binding_h = (last - first) / 3600;
    out.push_back(d);
  }
  return out;
}

// A folder of its own: settings, masters, the data folder of its imports.
class Office {
 public:
  Office() { test::WriteCliSettings(dir_, {.extra = "[Setting]\nStopTime=10\n"}); }

  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  std::string Data() { return "'" + dir_.Path("data") + "'"; }
  Result Run(const std::string& args) { return test::RunCli(dir_, args); }

  Result Import(const std::string& image) {
    ::setenv("VEXIO_CARD", image.c_str(), 1);
    Result r = Run("import" + Ini());
    ::unsetenv("VEXIO_CARD");
    return r;
  }

  std::vector<test::ScannedRecord> Records() {
    return test::ScanRecords(dir_, dir_.Path("data"), Ini());
  }

  test::TempDir& dir() { return dir_; }

 private:
  test::TempDir dir_;
};

TEST(CliSimulateTest, EachProfileMakesDaysOfItsShape) {
  struct Case {
    const char* profile;
    int records_low, records_high;
    double running_low, running_high;  // hours, short stops in traffic included
    double binding_low, binding_high;  // first start to last end, hours
    double kmh_low, kmh_high;
  };
  const Case cases[] = {
      {"long-haul", 2, 2, 6.5, 10.6, 9.0, 13.0, 80, 89},
      {"regional", 3, 5, 4.0, 8.0, 6.0, 11.5, 55, 71},
      {"city-bus", 2, 2, 4.0, 7.5, 6.0, 11.0, 35, 46},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    Office office;
    const std::string image = office.dir().Path("card.img");
    Result r = office.Run("simulate-card '" + image + "' --profile " + c.profile +
                   " --days 6 --seed 5 --start 2025-02-24 --driver-code 45678901 --car 7001");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = office.Import(image);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<test::ScannedRecord> records = office.Records();
    // Every operation is the card's own driver's, in the one car.
    for (const test::ScannedRecord& rec : records) {
      if (rec.day_record) continue;
      EXPECT_EQ(rec.driver, 45678901) << rec.path;
      EXPECT_EQ(rec.car, 7001) << rec.path;
    }
    // One working day a calendar day from the start.
    const std::vector<Day> days = Days(records);
    ASSERT_EQ(days.size(), 6u);
    const char* dates[] = {"2025-02-24", "2025-02-25", "2025-02-26",
                           "2025-02-27", "2025-02-28", "2025-03-01"};
    for (std::size_t k = 0; k < days.size(); ++k) {
      const Day& d = days[k];
      SCOPED_TRACE(d.date);
      EXPECT_EQ(d.date, dates[k]);
      EXPECT_GE(d.records, c.records_low);
      EXPECT_LE(d.records, c.records_high);
      EXPECT_GE(d.running_h, c.running_low);
      EXPECT_LE(d.running_h, c.running_high);
      EXPECT_GE(d.binding_h, c.binding_low);
      EXPECT_LE(d.binding_h, c.binding_high);
      EXPECT_GE(d.max_kmh, c.kmh_low);
      EXPECT_LE(d.max_kmh, c.kmh_high);
    }
    // A usual day keeps the working-time rules: regional and city bus
    // cards find nothing.
    if (std::string(c.profile) != "long-haul") {
      r = office.Run("check " + office.Data() + " --json" + office.Ini());
      EXPECT_EQ(test::Count(r.out, "\"rule\": "), 0u) << r.out;
    }
  }
}

// The sample days keep their shape when moved: from the date asked, the
// co-drivers in place of the two stock drivers, the one car in place of
// the two stock cars. Each duty takes the co-drivers in turns too.
TEST(CliSimulateTest, StartCoDriversAndCarChangeWhoDrivesWhenAndWhat) {
  for (const char* profile : {"", " --profile long-haul", " --profile regional"}) {
    SCOPED_TRACE(profile);
    Office office;
    const std::string image = office.dir().Path("card.img");
    Result r = office.Run("simulate-card '" + image + "'" + profile +
                          " --days 2 --seed 3 --start 2031-12-31 --driver-code 1111 "
                          "--co-drivers 2222,3333 --car 99");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = office.Import(image);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<long long> seen;
    int operations = 0;
    for (const test::ScannedRecord& rec : office.Records()) {
      if (rec.day_record) continue;
      ++operations;
      const std::string date = rec.start.substr(0, 10);
      EXPECT_TRUE(date == "2031-12-31" || date == "2032-01-01") << rec.path;
      EXPECT_EQ(rec.car, 99) << rec.path;
      EXPECT_TRUE(rec.driver == 1111 || rec.driver == 2222 || rec.driver == 3333) << rec.path;
      if (std::find(seen.begin(), seen.end(), rec.driver) == seen.end()) {
        seen.push_back(rec.driver);
      }
    }
    EXPECT_GE(operations, 4);
    EXPECT_EQ(seen.size(), 3u);
  }
}

}  // namespace
}  // namespace mvra
