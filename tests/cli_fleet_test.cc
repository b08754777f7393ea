// `mvra simulate-fleet` end to end: a small office's fleet is written,
// every card image imported with the fleet's own masters, and the records
// checked as the office would. The check must find exactly the rule
// breaks fleet.json says were planted, at the planted times; every car's
// odometer runs on from one record to the next whoever drove it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/record_scan.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using Result = test::CliResult;

// Every match of `re` in `text`, as the list of its groups.
std::vector<std::vector<std::string>> All(const std::string& text, const std::regex& re) {
  std::vector<std::vector<std::string>> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    std::vector<std::string> groups;
    for (std::size_t g = 1; g < it->size(); ++g) groups.push_back((*it)[g].str());
    out.push_back(groups);
  }
  return out;
}

// "rule driver car start end" of each planted break of fleet.json.
std::vector<std::string> Planted(const std::string& json) {
  static const std::regex kPlanted(
      "\\{\"rule\": \"([a-z-]+)\", \"driver\": (\\d+), \"car\": (\\d+), \"day\": \"[0-9-]+\", "
      "\"start\": \"([^\"]+)\", \"end\": \"([^\"]+)\"");
  std::vector<std::string> out;
  for (const auto& g : All(json, kPlanted)) {
    out.push_back(g[0] + " " + g[1] + " " + g[2] + " " + g[3] + " " + g[4]);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The same of each finding of `check --json`.
std::vector<std::string> Findings(const std::string& json) {
  static const std::regex kFinding(
      "\\{\\s*\"rule\": \"([a-z-]+)\",\\s*\"driver\": (\\d+),\\s*\"car\": (\\d+),\\s*"
      "\"start\": \"([^\"]+)\",\\s*\"end\": \"([^\"]+)\"");
  std::vector<std::string> out;
  for (const auto& g : All(json, kFinding)) {
    out.push_back(g[0] + " " + g[1] + " " + g[2] + " " + g[3] + " " + g[4]);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) {
      return false;
    }
  }
  return fa.eof() && fb.eof();
}

class CliFleetTest : public testing::Test {
 protected:
  // Writes the fleet into "fleet", then imports every card image with the
  // fleet's masters as the settings' masters.
  void MakeAndImport(const std::string& options) {
    const Result made = Run("simulate-fleet '" + dir_.Path("fleet") + "' " + options);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    fleet_json_ = dir_.ReadFile("fleet/fleet.json");
    ASSERT_FALSE(fleet_json_.empty());
    test::WriteCliSettings(dir_, {.crew = dir_.ReadFile("fleet/Crew.csv"),
                                  .cars = dir_.ReadFile("fleet/Car.csv"),
                                  .extra = "[Setting]\nStopTime=10\n"});
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("fleet"))) {
      if (entry.path().extension() != ".img") continue;
      images_.push_back(entry.path().string());
    }
    std::sort(images_.begin(), images_.end());
    ASSERT_FALSE(images_.empty());
    for (const std::string& image : images_) {
      ::setenv("VEXIO_CARD", image.c_str(), 1);
      const Result r = Run("import" + Ini());
      ::unsetenv("VEXIO_CARD");
      ASSERT_EQ(r.exit_code, 0) << image << "\n" << r.err;
    }
  }

  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  std::vector<test::ScannedRecord> Records() {
    return test::ScanRecords(dir_, dir_.Path("data"), Ini());
  }
  std::string Data() { return "'" + dir_.Path("data") + "'"; }
  Result Run(const std::string& args) { return test::RunCli(dir_, args); }

  test::TempDir dir_;
  std::string fleet_json_;
  std::vector<std::string> images_;
};

TEST_F(CliFleetTest, CheckFindsThePlantedBreaksAtThePlantedTimesAndNothingElse) {
  MakeAndImport("--drivers 3 --cars 2 --weeks 2 --seed 6 --start 2025-03-05");
  const std::vector<std::string> planted = Planted(fleet_json_);
  // Each kind the fleet plants is there: a long day, a short break, a
  // short rest.
  for (const char* rule : {"daily-driving ", "continuous-driving ", "rest "}) {
    EXPECT_TRUE(std::any_of(planted.begin(), planted.end(),
                            [&](const std::string& p) { return p.rfind(rule, 0) == 0; }))
        << rule << "\n" << fleet_json_;
  }
  const Result r = Run("check " + Data() + " --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Findings(r.out), planted) << r.out;
}

// The crew and car masters the fleet writes are read by the library: the
// records carry the Japanese names fleet.json gives each code.
TEST_F(CliFleetTest, RecordsCarryTheNamesOfTheFleetsMasters) {
  MakeAndImport("--drivers 3 --cars 3 --weeks 1 --seed 2 --profile regional");
  static const std::regex kNamed("\\{\"code\": (\\d+), \"name\": \"([^\"]+)\"");
  std::map<std::string, std::string> names;
  for (const auto& g : All(fleet_json_, kNamed)) names[g[0]] = g[1];
  ASSERT_EQ(names.size(), 6u) << fleet_json_;
  std::size_t shown = 0;
  for (const test::ScannedRecord& rec : Records()) {
    if (rec.day_record) continue;
    for (const auto& [code, name] : {std::pair{rec.driver, rec.driver_name},
                                     std::pair{rec.car, rec.car_name}}) {
      ASSERT_EQ(names.count(std::to_string(code)), 1u) << rec.path;
      EXPECT_EQ(name, names[std::to_string(code)]) << rec.path;
      EXPECT_GT(name.size(), 6u);  // Japanese text, not an empty or stock name
    }
    ++shown;
  }
  EXPECT_GT(shown, 0u);
}

// Cars are shared, one driver at a time, and each car's odometer runs on
// from the end of its previous record, whoever drove it, from where
// fleet.json says it stood; but for the one record planted further on.
TEST_F(CliFleetTest, EachCarsOdometerRunsOnAcrossDriversButForThePlantedGap) {
  MakeAndImport("--drivers 4 --cars 2 --weeks 2 --seed 3 --plant odometer-gap");
  struct Record {
    long long start, end, from_units, to_units, driver;
  };
  std::map<long long, std::vector<Record>> by_car;
  for (const test::ScannedRecord& rec : Records()) {
    if (rec.day_record) continue;
    by_car[rec.car].push_back(
        {rec.start_seconds, rec.end_seconds, rec.from_units, rec.to_units, rec.driver});
  }
  ASSERT_EQ(by_car.size(), 2u);
  static const std::regex kCar("\\{\"code\": (\\d+), \"name\": \"[^\"]+\", \"profile\": "
                               "\"[a-z-]+\", \"odometer_km\": ([0-9.]+)\\}");
  static const std::regex kGap("\"rule\": \"unrecorded-distance\", \"driver\": \\d+, "
                               "\"car\": (\\d+), [^}]*\"previous_end_km\": ([0-9.]+), "
                               "\"start_km\": ([0-9.]+)");
  const auto gaps = All(fleet_json_, kGap);
  ASSERT_EQ(gaps.size(), 1u) << fleet_json_;
  auto units = [](const std::string& km) {
    return std::llround(std::stod(km) * 100);
  };
  std::size_t gaps_seen = 0;
  for (const auto& car : All(fleet_json_, kCar)) {
    SCOPED_TRACE(car[0]);
    std::vector<Record>& records = by_car[std::stoll(car[0])];
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return a.start < b.start; });
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records.front().from_units, units(car[1]));
    std::vector<long long> drivers;
    for (std::size_t k = 0; k < records.size(); ++k) {
      const Record& r = records[k];
      EXPECT_GT(r.to_units, r.from_units);
      if (std::find(drivers.begin(), drivers.end(), r.driver) == drivers.end()) {
        drivers.push_back(r.driver);
      }
      if (k == 0) continue;
      const Record& before = records[k - 1];
      EXPECT_GT(r.start, before.end) << "two drivers in car " << car[0] << " at once";
      // The decode's distance of a record may fall short of the
      // recorder's by up to one unit (10 m), never more.
      const long long on = r.from_units - before.to_units;
      if (on == 0 || on == 1) continue;
      // The planted record: it starts where fleet.json says, further on.
      EXPECT_EQ(car[0], gaps[0][0]);
      EXPECT_LE(std::llabs(before.to_units - units(gaps[0][1])), 1);
      EXPECT_EQ(r.from_units, units(gaps[0][2]));
      EXPECT_GT(on, 1000) << "the gap is some kilometres";
      ++gaps_seen;
    }
    EXPECT_GE(drivers.size(), 2u) << "car " << car[0] << " is not shared";
  }
  EXPECT_EQ(gaps_seen, 1u);
}

// The planted overlap is the same driver in two records at once, the
// second from a card of its own, at the time fleet.json gives.
TEST_F(CliFleetTest, PlantedOverlapIsOneDriverInTwoCarsAtOnce) {
  MakeAndImport("--drivers 3 --cars 3 --weeks 1 --seed 4 --profile regional --plant overlap");
  static const std::regex kOverlap(
      "\"rule\": \"overlapping-records\", \"driver\": (\\d+), \"car\": (\\d+), \"day\": "
      "\"[0-9-]+\", \"start\": \"([^\"]+)\", \"end\": \"([^\"]+)\", \"other_car\": (\\d+)");
  const auto overlaps = All(fleet_json_, kOverlap);
  ASSERT_EQ(overlaps.size(), 1u) << fleet_json_;
  const std::vector<std::string>& o = overlaps[0];
  EXPECT_NE(o[1], o[4]);
  EXPECT_EQ(std::count_if(images_.begin(), images_.end(),
                          [&](const std::string& p) {
                            return p.find("D" + o[0] + "-") != std::string::npos &&
                                   p.find("-spare.img") != std::string::npos;
                          }),
            1);
  // Both records of the driver hold the planted span, and no other does.
  std::vector<std::string> cars;
  for (const test::ScannedRecord& rec : Records()) {
    if (rec.day_record || std::to_string(rec.driver) != o[0]) continue;
    if (rec.start <= o[2] && rec.end >= o[3]) cars.push_back(std::to_string(rec.car));
  }
  std::sort(cars.begin(), cars.end());
  std::vector<std::string> expected = {o[1], o[4]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(cars, expected);
}

// The same shape gives the same files; an existing fleet is replaced only
// with --force, and a refused run writes nothing.
TEST_F(CliFleetTest, SameSeedSameFleetAndNoOverwriteWithoutForce) {
  const std::string options = " --drivers 2 --cars 1 --weeks 1 --seed 9 --profile city-bus";
  ASSERT_EQ(Run("simulate-fleet '" + dir_.Path("a") + "'" + options).exit_code, 0);
  ASSERT_EQ(Run("simulate-fleet '" + dir_.Path("b") + "'" + options).exit_code, 0);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("a"))) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 5u);  // two cards, two masters, fleet.json
  for (const std::string& name : files) {
    EXPECT_TRUE(SameBytes(dir_.Path("a/" + name), dir_.Path("b/" + name))) << name;
  }
  const std::string before = dir_.ReadFile("a/fleet.json");
  Result r = Run("simulate-fleet '" + dir_.Path("a") + "' --drivers 2 --cars 1 --weeks 1 --seed 10");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
  EXPECT_EQ(dir_.ReadFile("a/fleet.json"), before);
  r = Run("simulate-fleet '" + dir_.Path("a") +
          "' --drivers 2 --cars 1 --weeks 1 --seed 10 --profile city-bus --force");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(dir_.ReadFile("a/fleet.json"), before);
}

}  // namespace
}  // namespace mvra
