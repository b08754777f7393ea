// The simulator's duties end to end: a card of each duty is simulated,
// imported and listed as the office would, and its days must have the
// duty's shape (records per day, running and binding time, top speed), in
// the stated car and from the stated date. The figures come from the
// decode, not from the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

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
  int records;
  double running_h;
  double binding_h;
  double max_kmh;
};

// The rows of `list --by day --json`.
std::vector<Day> Days(const std::string& json) {
  static const std::regex kRow(
      "\"date\": \"([0-9-]+)\",\\s*\"records\": (\\d+),\\s*\"distance_km\": [0-9.]+,\\s*"
      "\"running_time_s\": ([0-9.]+),\\s*\"max_speed_kmh\": ([0-9.]+),\\s*"
      "\"longest_continuous_driving_s\": [0-9.]+,\\s*\"first_start\": \"([^\"]+)\",\\s*"
      "\"last_end\": \"([^\"]+)\"");
  std::vector<Day> out;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), kRow);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    out.push_back({m[1].str(), std::stoi(m[2].str()), std::stod(m[3].str()) / 3600,
                   (Clock(m[6].str()) - Clock(m[5].str())) / 3600, std::stod(m[4].str())});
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
    r = office.Run("list " + office.Data() + " --by day --driver 45678901 --car 7001 --json" +
                   office.Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<Day> days = Days(r.out);
    // One working day a calendar day from the start; every record is the
    // card's own driver's, in the one car.
    ASSERT_EQ(days.size(), 6u) << r.out;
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
    // Nothing else was recorded on the card.
    r = office.Run("list " + office.Data() + " --json" + office.Ini());
    EXPECT_EQ(test::Count(r.out, "\"kind\": \"operation\""),
              test::Count(r.out, "\"code\": 45678901"))
        << r.out;
    // A usual day keeps the working-time rules: regional and city bus
    // cards find nothing.
    if (std::string(c.profile) != "long-haul") {
      r = office.Run("check " + office.Data() + " --json" + office.Ini());
      EXPECT_EQ(test::Count(r.out, "\"rule\": "), 0u) << r.out;
    }
  }
}

// The operations of `list --json` as "date driver car" lines.
std::vector<std::string> Records(const std::string& json) {
  static const std::regex kRecord(
      "\"date\": \"([0-9-]+)\",\\s*\"driver\": \\{\\s*\"code\": (\\d+),[^}]*\\},\\s*"
      "\"car\": \\{\\s*\"code\": (\\d+)");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), kRecord);
       it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
  }
  return out;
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
    r = office.Run("list " + office.Data() + " --json" + office.Ini());
    const std::vector<std::string> records = Records(r.out);
    ASSERT_GE(records.size(), 4u) << r.out;
    std::vector<std::string> seen;
    for (const std::string& line : records) {
      const std::string date = line.substr(0, 10);
      EXPECT_TRUE(date == "2031-12-31" || date == "2032-01-01") << line;
      EXPECT_EQ(line.substr(line.rfind(' ')), " 99") << line;
      const std::string driver = line.substr(11, line.rfind(' ') - 11);
      EXPECT_TRUE(driver == "1111" || driver == "2222" || driver == "3333") << line;
      if (std::find(seen.begin(), seen.end(), driver) == seen.end()) seen.push_back(driver);
    }
    EXPECT_EQ(seen.size(), 3u) << r.out;
  }
}

}  // namespace
}  // namespace mvra
