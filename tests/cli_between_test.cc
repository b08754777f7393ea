// Checks between records and the names and retention of record files, end
// to end: cards recorded to hold each situation at a known time, imported
// and then checked, listed, reported, renamed and pruned as the office
// would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "card_image.h"
#include "profile.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using Result = test::CliResult;

constexpr std::uint32_t kMinute = 120;  // half-seconds
constexpr std::uint32_t kHour = 60 * kMinute;
constexpr std::uint32_t kFirstDay = 1711929600;  // 2024-04-01 00:00:00
constexpr std::uint16_t kCruise = 600;           // 60 km/h
constexpr std::uint16_t kRpm = 1500;

sim::Operation Trip(std::uint32_t driver, std::uint32_t car, int hour, int minute,
                    std::uint32_t driving, std::uint32_t serial) {
  sim::Operation op;
  op.driver_code = driver;
  op.car_code = car;
  op.start_seconds = kFirstDay + static_cast<std::uint32_t>(hour) * 3600 +
                     static_cast<std::uint32_t>(minute) * 60;
  op.serial = serial;
  op.tag = static_cast<std::uint16_t>(serial);
  op.start_odometer = 50000;
  op.segments = {sim::Drive(driving, kCruise, kRpm), sim::Stop(kMinute)};
  return op;
}

// One finding of `check --json`: its members as text.
struct Finding {
  std::string rule, start, value, file, other_file;
};

std::vector<Finding> Findings(const std::string& json) {
  static const std::regex kObject("\\{[^{}]*\"rule\": \"[a-z-]+\"[^{}]*\\}");
  auto member = [](const std::string& object, const std::string& name) {
    const std::regex value("\"" + name + "\": (\"([^\"]*)\"|(-?[0-9.]+))");
    std::smatch m;
    if (!std::regex_search(object, m, value)) return std::string();
    return m[2].matched ? m[2].str() : m[3].str();
  };
  std::vector<Finding> out;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), kObject);
       it != std::sregex_iterator(); ++it) {
    const std::string o = it->str();
    out.push_back({member(o, "rule"), member(o, "start"), member(o, "value"), member(o, "file"),
                   member(o, "other_file")});
  }
  return out;
}

std::vector<Finding> OfRule(const std::vector<Finding>& all, const std::string& rule) {
  std::vector<Finding> out;
  for (const Finding& f : all) {
    if (f.rule == rule) out.push_back(f);
  }
  return out;
}

std::string Base(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// A field of `basic-info` as it prints it: "FIELD=VALUE".
std::string FieldOf(const std::string& lines, const std::string& field) {
  const std::regex line("(^|\\n)" + field + "=([^\\n ]*)");
  std::smatch m;
  return std::regex_search(lines, m, line) ? m[2].str() : "";
}

class CliBetweenTest : public testing::Test {
 protected:
  void SetUp() override { Masters("33333333,Taro,x,Sales,y,1\r\n", "1001,Truck A\r\n"); }

  void Masters(const std::string& crew, const std::string& cars) {
    test::WriteCliSettings(dir_, {.crew = crew, .cars = cars, .extra = "[Setting]\nStopTime=10\n"});
  }

  // Imports a card that recorded `ops`.
  void Import(std::vector<sim::Operation> ops, const std::string& name) {
    sim::Profile profile;
    profile.operations = std::move(ops);
    const std::string image = dir_.Path(name);
    ASSERT_TRUE(sim::MakeRecorderCard(profile).SaveTo(image));
    ::setenv("VEXIO_CARD", image.c_str(), 1);
    const Result r = Run("import" + Ini());
    ::unsetenv("VEXIO_CARD");
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  std::string Data() { return "'" + dir_.Path("data") + "'"; }
  std::string Records() { return dir_.Path("data") + "/Data/Public/RecData"; }
  // A record file's path as check names it on this system.
  std::string Record(const std::string& day_and_name) {
    std::string path = Records() + "/" + day_and_name;
#ifdef _WIN32
    std::replace(path.begin() + dir_.Path("data").size(), path.end(), '/', '\\');
#endif
    return path;
  }
  // A record file's path as names and prune show it: this system's
  // separator throughout.
  std::string Shown(const std::string& day_and_name) {
    std::string path = Records() + "/" + day_and_name;
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
  }
  Result Run(const std::string& args) { return test::RunCli(dir_, args); }

  test::TempDir dir_;
};

// The figure of a row of the report's day page, "0:59:05" or "1:38:54.5".
std::string DayFigure(const std::string& page, const std::string& row) {
  const std::regex figure("<th>" + row + "</th><td>([0-9:.]+)");
  std::smatch m;
  return std::regex_search(page, m, figure) ? m[1].str() : "";
}

double Seconds(const std::string& clock) {
  int h = 0, m = 0;
  double s = 0;
  return std::sscanf(clock.c_str(), "%d:%d:%lf", &h, &m, &s) == 3 ? h * 3600 + m * 60 + s : -1;
}

// One driver in two vehicles at once, recorded by two cards: 06:00 to
// 08:00 in car 1001 and 07:00 to 09:00 in car 2002. Both records are named,
// and the day's driving (4 h added up) no longer exceeds its binding time
// (3 h from first start to last end).
TEST_F(CliBetweenTest, OverlappingRecordsAreFoundAndTheDayFiguresStayPossible) {
  Import({Trip(33333333, 1001, 6, 0, 2 * kHour, 1)}, "card1.img");
  Import({Trip(33333333, 2002, 7, 0, 2 * kHour, 2)}, "card2.img");
  const std::string first = "33333333_00001001_001.bin";
  const std::string second = "33333333_00002002_001.bin";

  Result r = Run("check " + Data() + " --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<Finding> overlaps = OfRule(Findings(r.out), "overlapping-records");
  ASSERT_EQ(overlaps.size(), 1u) << r.out;
  EXPECT_EQ(overlaps[0].start, "2024-04-01T07:00:00");
  EXPECT_EQ(overlaps[0].value, "1.01");  // to 08:01:00, the first record's end
  EXPECT_EQ(Base(overlaps[0].file), first);
  EXPECT_EQ(Base(overlaps[0].other_file), second);
  EXPECT_NE(r.out.find("\"overlapping-records\": {}"), std::string::npos) << r.out;

  r = Run("check " + Data() + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("  overlapping-records 2024-04-01 07:00:00 to "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("    and " + Record("20240401/" + second)), std::string::npos) << r.out;

  r = Run("report " + Data() + " -o '" + dir_.Path("day.html") + "'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string html = dir_.ReadFile("day.html");
  const std::size_t at = html.find("id=\"day-33333333-2024-04-01\"");
  ASSERT_NE(at, std::string::npos);
  const std::string page = html.substr(at, html.find("</section>", at) - at);
  const double binding = Seconds(DayFigure(page, "binding time"));
  const double driving = Seconds(DayFigure(page, "driving time"));
  EXPECT_NEAR(binding, 3 * 3600, 120) << page;
  EXPECT_GT(driving, 2 * 3600) << page;
  EXPECT_LE(driving, binding) << page;
  EXPECT_NE(page.find("suspect: records overlap"), std::string::npos) << page;
  // Both records in the findings on the day and on the first page.
  EXPECT_NE(page.find(first + "<br>and " + second), std::string::npos) << page;

#ifdef MVRA_HAVE_SQLITE  // mvra list goes through the catalog
  // The day's totals count the same way.
  r = Run("list --by driver --per day --csv " + Data() + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::regex day_row("\n33333333,[^\n]*,2024-04-01,1,([0-9.]+),([0-9.]+),");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, day_row)) << r.out;
  EXPECT_LE(std::stod(m[1].str()), std::stod(m[2].str())) << r.out;
#endif
}

// Car 1001 in two records of one card; the second's odometer start is set
// a known distance past where the first ended. A gap over the margin is a
// finding, one at it is none.
TEST_F(CliBetweenTest, UnrecordedDistanceJustOverTheMarginAndNotAtIt) {
  Import({Trip(33333333, 1001, 6, 0, 30 * kMinute, 1), Trip(33333333, 1001, 10, 0, 30 * kMinute, 2)},
         "card.img");
  const std::string first = Record("20240401/33333333_00001001_001.bin");
  const std::string second = Record("20240401/33333333_00001001_002.bin");
  Result r = Run("basic-info '" + first + "'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const long long ended = std::stoll(FieldOf(r.out, "lRecEndDistance"));

  struct Case {
    long long gap;        // 10 m units past the first record's end
    const char* options;  // of check
    const char* value;    // the finding's km, or null for none
  } cases[] = {
      {100, "", nullptr},                        // at the 1 km margin
      {101, "", "1.01"},                         // just over it
      {101, " --odometer-gap 1.01km", nullptr},  // at a margin given
      {250, " --odometer-gap 500m", "2.50"},
      {-40, "", nullptr},  // a start below the end is no distance driven
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gap) + c.options);
    const long long start = ended + c.gap;
    r = Run("basic-info '" + second + "' --set lRecStartDistance=" + std::to_string(start) +
            " --set lRecEndDistance=" + std::to_string(start + 2000) + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = Run("check " + Data() + " --json" + c.options + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<Finding> gaps = OfRule(Findings(r.out), "unrecorded-distance");
    if (c.value == nullptr) {
      EXPECT_TRUE(gaps.empty()) << r.out;
      continue;
    }
    ASSERT_EQ(gaps.size(), 1u) << r.out;
    EXPECT_EQ(gaps[0].value, c.value);
    EXPECT_EQ(gaps[0].start, "2024-04-01T10:00:00");  // the second record's start
    EXPECT_EQ(Base(gaps[0].file), Base(second));
    EXPECT_EQ(Base(gaps[0].other_file), Base(first));
  }
  EXPECT_EQ(Run("check " + Data() + " --odometer-gap 3mi" + Ini()).exit_code, 2);
}

// A master changed after the import names its codes at once wherever names
// are shown; a code the master no longer has keeps the record's own name.
TEST_F(CliBetweenTest, AMasterChangedAfterTheImportShowsAtOnce) {
  Import({Trip(33333333, 1001, 6, 0, 30 * kMinute, 1)}, "card.img");
  Masters("33333333,Jiro,x,Sales,y,1\r\n", "2002,Other\r\n");
  const std::string html = dir_.Path("names.html");
  const struct {
    const char* args;
    const char* output;  // "" for stdout
    bool cars;           // car names shown too
  } views[] = {
#ifdef MVRA_HAVE_SQLITE  // mvra list goes through the catalog
      {"list", "", true},
      {"list --by driver", "", false},
      {"list --json", "", true},
      {"list --csv", "", true},
      {"list --by driver --per day", "", false},
#endif
      {"check", "", true},
      {"report", "names.html", true},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.args);
    std::string args = std::string(v.args) + " " + Data();
    if (*v.output != '\0') args += " -o '" + html + "' --force";
    const Result r = Run(args + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string shown = *v.output != '\0' ? dir_.ReadFile(v.output) : r.out;
    EXPECT_NE(shown.find("Jiro"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Taro"), std::string::npos) << shown;
    if (v.cars) {
      EXPECT_NE(shown.find("Truck A"), std::string::npos) << shown;
    }
  }
}

// names --refresh writes what the masters hold now, keeps the backup
// basic-info --set keeps, and lists each change; a dry run writes nothing.
TEST_F(CliBetweenTest, NamesRefreshWritesTheMasterNamesWithABackup) {
  Import({Trip(33333333, 1001, 6, 0, 30 * kMinute, 1)}, "card.img");
  const std::string file = Shown("20240401/33333333_00001001_001.bin");
  const std::string local = "data/Data/Public/RecData/20240401/33333333_00001001_001.bin";
  const std::string as_imported = dir_.ReadFile(local);
  Masters("33333333,Jiro,x,Sales,y,1\r\n", "1001,Truck A\r\n");

  Result r = Run("names --refresh --dry-run" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(file + "\n  szDriverName: Taro -> Jiro\n"), std::string::npos) << r.out;
  // The operation and the day file of the 24-hour data.
  EXPECT_NE(r.out.find("names to change: 2 of 2 record files (dry run: nothing written)\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(dir_.ReadFile(local), as_imported);
  EXPECT_FALSE(dir_.Exists(local + ".bak.1"));

  r = Run("names --refresh " + Data() + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(file + "\n  szDriverName: Taro -> Jiro\n  kept as " + file + ".bak.1\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("szCarName"), std::string::npos) << "the car's name was right already";
  EXPECT_EQ(dir_.ReadFile(local + ".bak.1"), as_imported);
  r = Run("basic-info '" + file + "'" + Ini());
  EXPECT_EQ(FieldOf(r.out, "szDriverName"), "Jiro");
  EXPECT_EQ(FieldOf(r.out, "szCarName"), "Truck");  // "Truck A", up to the space

  r = Run("names --refresh" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("names changed: 0 of "), std::string::npos) << r.out;
  EXPECT_FALSE(dir_.Exists(local + ".bak.2"));
  EXPECT_EQ(Run("names" + Ini()).exit_code, 2);
}

// The recorder's clock now: the PC's local time as seconds since 1970.
long long LocalNow() {
  const std::time_t t = std::time(nullptr);
  const std::tm* local = std::localtime(&t);
  if (local == nullptr) return static_cast<long long>(t);
  return DaysFromCivil(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday) * 86400 +
         local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec;
}

// Records of 2024 are past the default 400 days; one made recent is not.
// prune lists the old ones; --archive moves each with its companion and
// backups, refuses an archive that holds a file of a name it would write,
// and leaves the catalog in step with the folder.
TEST_F(CliBetweenTest, PruneListsAndArchivesWithCompanionsAndBackups) {
  Import({Trip(33333333, 1001, 6, 0, 30 * kMinute, 1), Trip(33333333, 1001, 10, 0, 30 * kMinute, 2)},
         "card.img");
  const std::string old_one = "20240401/33333333_00001001_001.bin";
  const std::string recent = "20240401/33333333_00001001_002.bin";
  const std::string rec = "data/Data/Public/RecData/";
  ASSERT_TRUE(dir_.Exists(rec + old_one + ".org"));
  // Two edits: the library's backup and two numbered ones.
  for (const char* toll : {"A", "B"}) {
    ASSERT_EQ(Run("basic-info '" + Record(old_one) + "' --set szEtcTollName1=" + toll + Ini())
                  .exit_code,
              0);
  }
  const long long now = LocalNow();
  ASSERT_EQ(Run("basic-info '" + Record(recent) + "' --set lRecEndTime=" + std::to_string(now) +
                " --set lRecStartTime=" + std::to_string(now - 600) + Ini())
                .exit_code,
            0);
#ifdef MVRA_HAVE_SQLITE
  ASSERT_EQ(Run("catalog" + Ini()).exit_code, 0);
#endif

  Result r = Run("prune" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The old operation and the day file of the 24-hour data.
  const std::string day_file = "20240401/33333333_00001001_003.bin";
  EXPECT_NE(r.out.find("(SavePeriod 400 days): 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(Shown(day_file) + "\n  with " + Shown(day_file) + ".org\n"),
            std::string::npos)
      << r.out;
  for (const char* companion : {"", ".bak", ".bak.1", ".bak.2", ".org"}) {
    EXPECT_NE(r.out.find(Shown(old_one) + companion + "\n"), std::string::npos) << companion;
  }
  EXPECT_EQ(r.out.find(Base(recent)), std::string::npos) << r.out;
  EXPECT_TRUE(dir_.Exists(rec + old_one));

  // A file of a name the archive would get: nothing moves.
  std::filesystem::create_directories(dir_.Path("archive/20240401"));
  dir_.WriteFile("archive/20240401/33333333_00001001_001.bin.bak.1", "someone's file");
  r = Run("prune --archive '" + dir_.Path("archive") + "'" + Ini());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("33333333_00001001_001.bin.bak.1 already holds a file of that name"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(dir_.Exists(rec + old_one));
  EXPECT_FALSE(dir_.Exists("archive/20240401/33333333_00001001_001.bin"));
  EXPECT_EQ(dir_.ReadFile("archive/20240401/33333333_00001001_001.bin.bak.1"), "someone's file");

  std::filesystem::remove(dir_.Path("archive/20240401/33333333_00001001_001.bin.bak.1"));
  const std::string bytes = dir_.ReadFile(rec + old_one);
  r = Run("prune --archive '" + dir_.Path("archive") + "'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("archived: 2 of 2 record files (7 files)"), std::string::npos) << r.out;
  EXPECT_TRUE(dir_.Exists("archive/" + day_file + ".org"));
  for (const char* companion : {"", ".bak", ".bak.1", ".bak.2", ".org"}) {
    SCOPED_TRACE(companion);
    EXPECT_FALSE(dir_.Exists(rec + old_one + companion));
    EXPECT_TRUE(dir_.Exists("archive/" + old_one + companion));
  }
  EXPECT_EQ(dir_.ReadFile("archive/" + old_one), bytes);
  EXPECT_TRUE(dir_.Exists(rec + recent));
#ifdef MVRA_HAVE_SQLITE
  // The catalog knew already: a refresh finds nothing gone.
  r = Run("catalog --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"removed\": 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"records\": 1"), std::string::npos) << r.out;
#endif
  // An archive among the record files is refused.
  EXPECT_EQ(Run("prune --archive '" + Records() + "/old'" + Ini()).exit_code, 2);
}

// Rule, driver, car, start and end of each finding of `check --json`, or
// of each break fleet.json says was planted, sorted.
std::vector<std::string> Spans(const std::string& json, const char* after_car) {
  const std::regex item(std::string("\\{\\s*\"rule\": \"([a-z-]+)\",\\s*\"driver\": (\\d+),\\s*") +
                        "\"car\": (\\d+),\\s*" + after_car +
                        "\"start\": \"([^\"]+)\",\\s*\"end\": \"([^\"]+)\"");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), item);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    out.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " " +
                  m[5].str());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A simulated office with one driver planted in two cars at once and one
// car's record planted kilometres past where its previous one ended: check
// finds both at the planted times, and nothing the fleet did not plant.
TEST_F(CliBetweenTest, APlantedOverlapAndOdometerGapOfAFleetAreFoundAndNothingElse) {
  const Result made = Run("simulate-fleet '" + dir_.Path("fleet") +
                          "' --drivers 3 --cars 2 --weeks 1 --seed 5 --plant overlap "
                          "--plant odometer-gap");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string fleet = dir_.ReadFile("fleet/fleet.json");
  test::WriteCliSettings(dir_, {.crew = dir_.ReadFile("fleet/Crew.csv"),
                                .cars = dir_.ReadFile("fleet/Car.csv"),
                                .extra = "[Setting]\nStopTime=10\n"});
  std::vector<std::string> images;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("fleet"))) {
    if (entry.path().extension() == ".img") images.push_back(entry.path().string());
  }
  std::sort(images.begin(), images.end());
  for (const std::string& image : images) {
    ::setenv("VEXIO_CARD", image.c_str(), 1);
    const Result r = Run("import" + Ini());
    ::unsetenv("VEXIO_CARD");
    ASSERT_EQ(r.exit_code, 0) << image << "\n" << r.err;
  }
  const std::vector<std::string> planted = Spans(fleet, "\"day\": \"[0-9-]+\",\\s*");
  for (const char* rule : {"overlapping-records ", "unrecorded-distance "}) {
    EXPECT_EQ(std::count_if(planted.begin(), planted.end(),
                            [&](const std::string& p) { return p.rfind(rule, 0) == 0; }),
              1)
        << rule << fleet;
  }
  const Result r = Run("check " + Data() + " --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Spans(r.out, ""), planted) << r.out;
}

}  // namespace
}  // namespace mvra
