// The catalog of record files and the commands over it, run as a user
// would run them: kept up to date by import and basic-info --set, edits and
// deletions noticed, several processes at once, list with its filters and
// totals, export of the series and the distribution; the catalog's
// findings store and the progress bar as units.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/catalog/catalog.h"
#if MVRA_HAVE_SQLITE
#include <sqlite3.h>
#endif
#if MVRA_HAVE_SQLITE && !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif
#include "app/render/progress.h"
#include "fleet_recording.h"
#include "expected.h"
#include "mvra.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

namespace fs = std::filesystem;

using Result = test::CliResult;
using test::Count;
using test::Lines;

// Gives paths printed with backslashes the slashes with which the tests open them and look them up
// in the output of other commands.
std::string Local(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// "YYYY-MM-DDTHH:MM:SS[.5]" of a position.
std::string Iso(std::uint32_t position) {
  // A position counts half seconds since 1970, so an odd one gets the .5: position 3 is
  // 1970-01-01T00:00:01.5. Positions are unsigned, so the day count cannot be negative and plain
  // division is enough for the era.
  const std::int64_t s = position / 2;
  std::int64_t days = s / 86400;
  const int rest = static_cast<int>(s % 86400);
  // Civil date from days since 1970 (Howard Hinnant's algorithm).
  days += 719468;
  const std::int64_t era = days / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Years run from 1 March here, which puts the leap day last. For 2024-04-01, day 19814, adding
  // 719468 gives 739282: era 5, doe 8797, yoe 24, doy 31, then mp 1, d 1 and m 4. January and
  // February end the previous March year, hence the 1 added to y for them.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d%s", static_cast<long long>(y),
                m, d, rest / 3600, rest / 60 % 60, rest % 60, position % 2 ? ".5" : "");
  return text;
}

// Prints an integer scaled by 10 or 100 without floating point, so that it can match the command's
// text exactly. 952 with one decimal gives 95.2; 5 with two gives 0.05, as the remainder is padded
// with zeros. v must not be negative, or the remainder would bring a sign of its own.
std::string Tenths(std::int64_t v, int decimals) {
  std::int64_t div = decimals == 1 ? 10 : 100;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%0*lld", static_cast<long long>(v / div), decimals,
                static_cast<long long>(v % div));
  return text;
}

// A simulated card imported into the test's data folder, with masters
// naming two of its drivers and one car.
class CatalogCliTest : public testing::Test {
 protected:
  static constexpr int kDays = 3;
  static constexpr std::uint32_t kSeed = 11;
  static constexpr std::uint32_t kDriver = 12345678;

  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows cross build has no SQLite: the catalog is not built in";
#endif
    ::unsetenv("VEXIO_FAULT");
    ::unsetenv("VEXIO_TRACE");
    test::WriteCliSettings(dir_, {.crew = "12345678,Taro,x,Sales,y,1\r\n"
                                          "23456789,Hanako,x,Haul,y,2\r\n",
                                  .cars = "4321,Truck A\r\n"});
    profile_ = sim::SimulatedRecording(kDays, kSeed, kDriver);
    ASSERT_FALSE(profile_.operations.empty());
  }
  void TearDown() override { ::unsetenv("VEXIO_CARD"); }

  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  std::string Mvra() { return "env -u LD_LIBRARY_PATH '" MVRA_TEST_BIN_DIR "/mvra' "; }

  Result Run(const std::string& args, const std::string& tag = "") {
    return test::RunCli(dir_, args, tag);
  }

  // Imports the simulated card; returns the saved paths as this OS names them.
  std::vector<std::string> Import() {
    const std::string image = dir_.Path("card.img");
    Result r = Run("simulate-card '" + image + "' --days " + std::to_string(kDays) + " --seed " +
                   std::to_string(kSeed));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ::setenv("VEXIO_CARD", image.c_str(), 1);
    r = Run("import" + Ini());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = test::ImportedPaths(r.out);
    for (std::string& l : lines) l = Local(l);
    return lines;
  }

  std::string Catalog() { return dir_.Path("data/mvra-catalog.sqlite"); }

  // "record files: N (decoded now D, unchanged U, removed R, unreadable X)"
  std::string CatalogCounts(const std::string& extra = "") {
    // Asking for the counts also brings the catalog up to date, so a file decoded now in one call
    // is unchanged in the next. If the line is missing, the whole output is returned, which fails
    // the comparison and shows what was printed.
    const Result r = Run("catalog" + extra + Ini());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const std::string& l : Lines(r.out)) {
      if (l.rfind("record files: ", 0) == 0) return l.substr(14);
    }
    return "<none in " + r.out + ">";
  }

  // The data rows of a `list` table (the header dropped).
  std::vector<std::string> ListRows(const std::string& extra) {
    const Result r = Run("list" + extra + Ini());
    std::vector<std::string> lines = Lines(r.out);
    if (!lines.empty()) lines.erase(lines.begin());
    // A list that finds nothing ends as "nothing to do".
    EXPECT_EQ(r.exit_code, lines.empty() ? 3 : 0) << extra << ": " << r.err;
    return lines;
  }

  // A profile with this operation alone gives the figures of its own record file, with nothing
  // from its neighbours.
  sim::Expected ExpectOperation(std::size_t k) {
    sim::Profile one;
    one.operations.push_back(profile_.operations[k]);
    return sim::ExpectSpeed(one);
  }

  test::TempDir dir_;
  sim::Profile profile_;
};

TEST_F(CatalogCliTest, ImportCataloguesEveryRecordWithTheFiguresOfItsDecode) {
  const std::vector<std::string> paths = Import();
  const std::size_t ops = profile_.operations.size();
  // The import saves one record for each operation and one for each day of the card.
  ASSERT_EQ(paths.size(), ops + kDays);
  ASSERT_TRUE(fs::exists(Catalog()));
  // The import decoded every saved file: nothing is left to decode.
  EXPECT_EQ(CatalogCounts(), std::to_string(ops + kDays) +
                                 " (decoded now 0, unchanged " + std::to_string(ops + kDays) +
                                 ", removed 0, unreadable 0)");

  const Result r = Run("list --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Count(r.out, "\"file\": "), ops);  // day records only with --24h
  for (std::size_t k = 0; k < ops; ++k) {
    SCOPED_TRACE("operation " + std::to_string(k));
    const sim::Operation& op = profile_.operations[k];
    const sim::Expected e = ExpectOperation(k);
    std::uint32_t max = 0;
    for (const sim::ExpectedSample& s : e.samples) max = std::max<std::uint32_t>(max, s.speed);
    // Each record is found by its path and cut out, so that a neighbour's value cannot satisfy a
    // check. figures ends at the entry's own closing brace, known by its indent of four spaces;
    // record ends at the brace that closes car.
    const std::size_t at = r.out.find("\"file\": \"" + paths[k] + "\"");
    ASSERT_NE(at, std::string::npos) << paths[k];
    const std::string record = r.out.substr(at, r.out.find('}', r.out.find("\"car\"", at)) - at);
    const std::string figures = r.out.substr(at, r.out.find("\n    }", at) - at);
    EXPECT_NE(figures.find("\"start\": \"" + Iso(e.first_position) + "\""), std::string::npos)
        << figures;
    // Distances are integers in hundredths of a kilometre and speeds in tenths of a km/h, hence
    // the 2 here and the 1 below.
    EXPECT_NE(figures.find("\"distance_km\": " + Tenths(e.samples.back().distance, 2)),
              std::string::npos)
        << figures;
    EXPECT_NE(figures.find("\"max_speed_kmh\": " + Tenths(max, 1)), std::string::npos) << figures;
    EXPECT_NE(record.find("\"code\": " + std::to_string(op.driver_code)), std::string::npos);
    if (op.driver_code == kDriver) {
      EXPECT_NE(record.find("\"name\": \"Taro\""), std::string::npos) << record;
    }
  }
  EXPECT_EQ(ListRows(" --24h").size(), ops + kDays);
}

TEST_F(CatalogCliTest, BasicInfoSetIsCataloguedAtOnce) {
  const std::vector<std::string> paths = Import();
  ASSERT_FALSE(paths.empty());
  // No record has driver 99 yet, so the row found further down must come from the edit.
  EXPECT_TRUE(ListRows(" --driver 99").empty());
  const Result set = Run("basic-info '" + paths[0] + "' --set lDriverCode=99 --set szDriverName=Jiro" + Ini());
  ASSERT_EQ(set.exit_code, 0) << set.err;
  // The command catalogued the change itself: the list decodes nothing.
  const std::size_t all = paths.size();
  EXPECT_EQ(CatalogCounts(), std::to_string(all) + " (decoded now 0, unchanged " +
                                 std::to_string(all) + ", removed 0, unreadable 0)");
  const std::vector<std::string> rows = ListRows(" --driver 99");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find("00000099 Jiro"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find(fs::path(paths[0]).filename().string()), std::string::npos);
}

TEST_F(CatalogCliTest, EditedDeletedAndDamagedFilesAreNoticed) {
  const std::vector<std::string> paths = Import();
  const std::size_t all = paths.size();
  ASSERT_GE(profile_.operations.size(), 4u);
  // The "start" of the record of `path` in the records of a `list --json`
  // (the members after them name files left out).
  auto start_of = [&](const std::string& document, const std::string& path) {
    const std::string json = document.substr(0, document.find("\"duplicates\": ["));
    const std::size_t at = json.find("\"file\": \"" + path + "\"");
    if (at == std::string::npos) return std::string("<not listed>");
    const std::size_t s = json.find("\"start\": \"", at) + 10;
    return json.substr(s, json.find('"', s) - s);
  };
  EXPECT_EQ(start_of(Run("list --json" + Ini()).out, paths[0]),
            Iso(profile_.operations[0].StartPosition()));

  // An edit: the second operation's record written over the first, later.
  const fs::file_time_type before = fs::last_write_time(paths[0]);
  fs::copy_file(paths[1], paths[0], fs::copy_options::overwrite_existing);
  fs::last_write_time(paths[0], before + std::chrono::seconds(2));
  // Damage that keeps the time of change: only the size tells.
  const fs::file_time_type third_time = fs::last_write_time(paths[2]);
  { std::FILE* f = std::fopen(paths[2].c_str(), "wb"); std::fputs("not a record", f); std::fclose(f); }
  fs::last_write_time(paths[2], third_time);
  fs::remove(paths[3]);

  const Result j = Run("list --json" + Ini());
  ASSERT_EQ(j.exit_code, 0) << j.err;
  EXPECT_EQ(start_of(j.out, paths[0]), Iso(profile_.operations[1].StartPosition()));
  EXPECT_EQ(start_of(j.out, paths[2]), "<not listed>");
  EXPECT_EQ(start_of(j.out, paths[3]), "<not listed>");
  const Result r = Run("list" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 1 + profile_.operations.size() - 2) << r.out;
  EXPECT_NE(r.err.find(paths[2] + " is left out"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("status 3003"), std::string::npos) << r.err;
  EXPECT_EQ(CatalogCounts(), std::to_string(all - 1) + " (decoded now 0, unchanged " +
                                 std::to_string(all - 1) + ", removed 0, unreadable 1)");
  const Result c = Run("catalog --json" + Ini());
  EXPECT_NE(c.out.find("\"unreadable\": [\n    {\n      \"file\": \"" + paths[2] +
                       "\",\n      \"status\": 3003,"),
            std::string::npos)
      << c.out;
}

TEST_F(CatalogCliTest, SeveralProcessesUpdateOneCatalogAtOnce) {
  const std::vector<std::string> paths = Import();
  ASSERT_FALSE(paths.empty());
  // A folder of many record files, so that the refreshes overlap.
  constexpr int kCopies = 120;
  for (int i = 0; i < kCopies; ++i) {
    const std::string folder = dir_.Path("fleet/d" + std::to_string(i / 10));
    fs::create_directories(folder);
    fs::copy_file(paths[static_cast<std::size_t>(i) % paths.size()],
                  folder + "/r" + std::to_string(i) + ".bin");
  }
  // No catalog yet: the processes also make it at the same time.
  for (const char* side : {"", "-wal", "-shm"}) fs::remove(Catalog() + side);
  const std::string fleet = " '" + dir_.Path("fleet") + "'";
  std::string script;
  const char* commands[] = {"catalog --rebuild", "catalog", "list --json", "catalog --rebuild"};
  for (int i = 0; i < 4; ++i) {
    const std::string tag = std::to_string(i);
    script += "(" + Mvra() + commands[i] + fleet + Ini() + " >'" + dir_.Path("out" + tag) +
              "' 2>'" + dir_.Path("err" + tag) + "'; echo $? >'" + dir_.Path("rc" + tag) +
              "') & ";
  }
  script += "(" + Mvra() + "basic-info '" + paths[0] + "' --set szEtcTollName1=Bay" + Ini() +
            " >/dev/null 2>'" + dir_.Path("err4") + "'; echo $? >'" + dir_.Path("rc4") + "') & wait";
  ASSERT_EQ(std::system(("bash -c \"" + script + "\"").c_str()), 0) << script;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::atoi(dir_.ReadFile("rc" + std::to_string(i)).c_str()), 0)
        << i << ": " << dir_.ReadFile("err" + std::to_string(i));
  }
  // One consistent catalog: every copy once, nothing left to decode.
  const Result r = Run("catalog" + fleet + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("record files: " + std::to_string(kCopies) + " (decoded now 0, unchanged " +
                       std::to_string(kCopies) + ", removed 0, unreadable 0)"),
            std::string::npos)
      << r.out << r.err;
  // The record basic-info catalogued meanwhile is there; the import's others are not.
  EXPECT_EQ(CatalogCounts(), std::to_string(paths.size()) + " (decoded now " +
                                 std::to_string(paths.size() - 1) +
                                 ", unchanged 1, removed 0, unreadable 0)");
}

#if MVRA_HAVE_SQLITE
// Every row of the catalog's tables, in the order stored.
std::string CatalogRows(const std::string& file) {
  sqlite3* db = nullptr;
  std::string rows;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + file;
  }
  for (const char* table : {"records", "findings"}) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      rows += "no table " + std::string(table);
      continue;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const auto* b = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
        rows += std::string(b != nullptr ? b : "", b != nullptr ? n : 0);
        rows += '|';
      }
      rows += '\n';
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

// A rebuild of many files decodes them in worker processes of mvra; the
// catalog it writes is row for row the one a rebuild in one process writes,
// also when workers fail part-way or at once (their files are decoded by
// the parent). An office's fleet, with a file that does not decode.
TEST_F(CatalogCliTest, ARebuildInWorkerProcessesWritesTheCatalogOfOneProcess) {
  const std::string cards = dir_.Path("cards");
  Result r = Run("simulate-fleet '" + cards + "' --drivers 3 --cars 2 --weeks 2 --seed 3");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const auto& entry : fs::directory_iterator(cards)) {
    if (entry.path().extension() != ".img") continue;
    ::setenv("VEXIO_CARD", entry.path().string().c_str(), 1);
    r = Run("import" + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  fs::create_directories(dir_.Path("data/Data/Public/RecData/20240420"));
  dir_.WriteFile("data/Data/Public/RecData/20240420/00000001_00000001_001.bin",
                 std::string(300, 'x'));
  struct Variant {
    const char* workers;
    const char* fails_after;  // null: the workers do not fail
  };
  const Variant variants[] = {{"1", nullptr}, {"3", nullptr}, {"7", nullptr},
                              {"3", "2"},     {"3", "0"}};
  std::string serial;
  std::string serial_check;
  for (const Variant& v : variants) {
    SCOPED_TRACE(testing::Message() << v.workers << " workers, failing after "
                                    << (v.fails_after ? v.fails_after : "none"));
    ::setenv("MVRA_CATALOG_WORKERS", v.workers, 1);
    if (v.fails_after != nullptr) {
      ::setenv("MVRA_TEST_CATALOG_WORKER_FAILS_AFTER", v.fails_after, 1);
    }
    // Each from nothing, so that no row of an earlier run stands in.
    for (const char* side : {"", "-wal", "-shm"}) fs::remove(Catalog() + side);
    r = Run("catalog --rebuild --json" + Ini());
    ::unsetenv("MVRA_TEST_CATALOG_WORKER_FAILS_AFTER");
    ::unsetenv("MVRA_CATALOG_WORKERS");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\"unreadable\": [\n    {"), std::string::npos) << r.out;
    const std::string rows = CatalogRows(Catalog());
    const Result check = Run("check '" + dir_.Path("data") + "' --json" + Ini());
    ASSERT_LE(check.exit_code, 1) << check.err;
    if (serial.empty()) {
      ASSERT_GT(rows.size(), 1000u);
      serial = rows;
      serial_check = check.out;
      continue;
    }
    EXPECT_TRUE(rows == serial);  // the rows hold binary fields: no dump of them
    EXPECT_EQ(check.out, serial_check);
  }
}
#endif  // MVRA_HAVE_SQLITE

TEST_F(CatalogCliTest, ListFiltersAndTotals) {
  const std::vector<std::string> paths = Import();
  ASSERT_FALSE(paths.empty());
  std::map<std::uint32_t, std::size_t> per_driver, per_car;
  std::map<std::string, std::size_t> per_day;
  std::size_t on_day2 = 0, driver_car = 0;
  const std::uint32_t day2 = sim::kSimulatedFirstDay + 86400;
  for (const sim::Operation& op : profile_.operations) {
    ++per_driver[op.driver_code];
    ++per_car[op.car_code];
    ++per_day[Iso(op.start_seconds * 2).substr(0, 10)];
    if (op.start_seconds >= day2 && op.start_seconds < day2 + 86400) ++on_day2;
    if (op.driver_code == kDriver && op.car_code == 4321) ++driver_car;
  }
  struct Case {
    std::string args;
    std::size_t rows;
  } cases[] = {
      {"", profile_.operations.size()},
      {" --driver " + std::to_string(kDriver), per_driver[kDriver]},
      {" --driver 00004711", 0},
      {" --car 5678", per_car[5678]},
      {" --driver " + std::to_string(kDriver) + " --car 4321", driver_car},
      {" --from 2024-04-02 --to 2024-04-02", on_day2},
      {" --from 2024-04-02 --to '2024-04-02 23:59:59'", on_day2},
      {" --from 2024-04-04", 0},
      {" --to 2024-03-31", 0},
      {" --by driver", per_driver.size()},
      {" --by car", per_car.size()},
      {" --by day", per_day.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const int found = c.rows == 0 ? 3 : 0;
    const Result r = Run("list" + c.args + Ini());
    ASSERT_EQ(r.exit_code, found) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    EXPECT_EQ(lines.empty() ? 0 : lines.size() - 1, c.rows) << r.out;
    const Result j = Run("list --json" + c.args + Ini());
    ASSERT_EQ(j.exit_code, found) << j.err;
    EXPECT_EQ(Count(j.out, c.args.find("--by") != std::string::npos ? "\"records\": " : "\"file\": "),
              c.rows)
        << j.out;
  }
  // Totals add up the records they stand for.
  const Result by = Run("list --by driver --json" + Ini());
  for (const auto& [driver, n] : per_driver) {
    EXPECT_NE(by.out.find("\"code\": " + std::to_string(driver) + ",\n      \"name\""), std::string::npos);
    (void)n;
  }
  const std::vector<std::string> totals = Lines(Run("list --by driver" + Ini()).out);
  bool taro = false;
  for (const std::string& line : totals) {
    if (line.rfind("12345678 Taro ", 0) == 0) {
      taro = true;
      EXPECT_NE(line.find(" " + std::to_string(per_driver[kDriver]) + " "), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(taro) << Run("list --by driver" + Ini()).out;

  for (const char* bad : {"list --by week", "list --driver 123456789", "list --from 2024-13-01",
                          "list --from 2024-04-03 --to 2024-04-01", "list a b", "catalog a b",
                          "export", "export r.bin", "export r.bin --csv --json",
                          "export r.bin --csv --from 9 --to 1", "export r.bin --csv -o"}) {
    const Result r = Run(std::string(bad) + Ini());
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_NE(r.err.find("usage: mvra"), std::string::npos) << bad << ": " << r.err;
  }
}

TEST_F(CatalogCliTest, HelpListsTheCatalogCommands) {
  const Result r = Run("--help");
  ASSERT_EQ(r.exit_code, 0);
  for (const char* usage : {"catalog [FOLDER] [--rebuild]", "list [FOLDER] [--driver CODE|NAME]",
                            "export RECORD --csv|--json"}) {
    EXPECT_NE(r.out.find(usage), std::string::npos) << usage;
  }
  // A folder without record files lists nothing, and says so.
  const Result empty = Run("list '" + dir_.Path("log") + "'" + Ini());
  EXPECT_EQ(empty.exit_code, 3) << empty.err;
  EXPECT_EQ(empty.out, "");
  EXPECT_NE(empty.err.find("no record files"), std::string::npos) << empty.err;
}

// The library of this process, opened with the test's settings, decodes
// what the exports are checked against.
class LibraryOpen {
 public:
  // Tying the library to a block ends one case's opening before the next case begins. The
  // destructor closes whatever status the opening gave.
  explicit LibraryOpen(const std::string& ini) {
    std::int32_t rw = 0;
    status_ = MVRA_Open(nullptr, &rw, ini.c_str(), "t");
  }
  ~LibraryOpen() { (void)MVRA_Close(nullptr); }
  bool ok() const { return status_ == 0 || status_ == 9000 || status_ == 9010; }

 private:
  std::int32_t status_;
};

TEST_F(CatalogCliTest, ExportWritesTheLibrarysSeriesAndDistribution) {
  const std::vector<std::string> paths = Import();
  ASSERT_GT(paths.size(), profile_.operations.size());
  const std::string& op = paths[0];
  const std::string& day = paths.back();  // a day of the 24-hour recording
  const std::uint32_t from = profile_.operations[0].start_seconds + 300;
  const std::string range = " --from " + std::to_string(from) + " --to " + std::to_string(from + 120);

  struct Case {
    std::string path;
    std::string range;
  } cases[] = {{op, ""}, {op, range}, {day, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + c.range);
    const Result csv = Run("export '" + c.path + "' --csv" + c.range + Ini());
    ASSERT_EQ(csv.exit_code, 0) << csv.err;
    const Result json = Run("export '" + c.path + "' --json" + c.range + Ini());
    ASSERT_EQ(json.exit_code, 0) << json.err;
    const std::vector<std::string> lines = Lines(csv.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "time,speed_kmh,rpm,distance_km");

    // The window's samples are those of the record's whole series, their
    // distance counted from the sample before the window.
    LibraryOpen library(dir_.Path("lib.ini"));
    ASSERT_TRUE(library.ok());
    const MVRA_RANGE_TIME whole{0, 0, 0, 0};
    ASSERT_EQ(MVRA_DataExpand(c.path.c_str(), &whole), 0);
    MVRA_EXPAND_INFO_TIME t{};
    MVRA_EXPAND_INFO_CREW crew{};
    std::int32_t distance = 0;
    ASSERT_EQ(MVRA_GetExpandDataInfo(&t, &crew, &distance), 0);
    std::uint32_t start = static_cast<std::uint32_t>(t.lStart) * 2 + (t.lStart_05sec ? 1 : 0);
    std::uint32_t end = static_cast<std::uint32_t>(t.lEnd) * 2 + (t.lEnd_05sec ? 1 : 0);
    const std::uint32_t base = start - start % 172800;
    std::int32_t before = 0;
    if (!c.range.empty()) {
      ASSERT_GT(from * 2, start);
      start = from * 2;
      end = (from + 120) * 2 + 1;  // the sample at --to is the window's last
      MVRA_EXPAND_DATA s{};
      ASSERT_EQ(MVRA_ExpandDataRead(static_cast<std::int32_t>(start - 1 - base), 1, &s), 0);
      before = s.lDistEnd;
    }
    ASSERT_EQ(lines.size() - 1, end - start);
    const bool engine = c.path != day;
    EXPECT_EQ(csv.err.find("no engine") != std::string::npos, !engine) << csv.err;
    EXPECT_EQ(Count(json.out, "\"time\": "), end - start);
    bool moved = false;
    for (std::uint32_t p = start; p < end; ++p) {
      MVRA_EXPAND_DATA s{};
      ASSERT_EQ(MVRA_ExpandDataRead(static_cast<std::int32_t>(p - base), 1, &s), 0);
      moved = moved || s.lSpdMax != 0;
      const std::string rpm = engine ? std::to_string(s.lEngMax) : "";
      const std::string want = Iso(p) + "," + Tenths(s.lSpdMax, 1) + "," + rpm + "," +
                               Tenths(s.lDistEnd - before, 2);
      ASSERT_EQ(lines[p - start + 1], want) << "position " << p;
      if (p == start || p + 1 == end) {
        const std::string sample = "{\"time\": \"" + Iso(p) + "\", \"speed_kmh\": " +
                                   Tenths(s.lSpdMax, 1) + ", \"rpm\": " +
                                   (engine ? rpm : "null") + ", \"distance_km\": " +
                                   Tenths(s.lDistEnd - before, 2) + "}";
        EXPECT_NE(json.out.find(sample), std::string::npos) << sample;
      }
    }
    EXPECT_TRUE(moved);
  }

  // The operation's distribution: every counted row, as the library has it.
  const std::string out = dir_.Path("dist.csv");
  const Result d = Run("export '" + op + "' --csv --distribution -o '" + out + "'" + Ini());
  ASSERT_EQ(d.exit_code, 0) << d.err;
  EXPECT_EQ(d.out, "");
  EXPECT_FALSE(fs::exists(out + ".part"));
  const std::vector<std::string> rows = Lines(dir_.ReadFile("dist.csv"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].substr(0, 10), "rpm,1,2,3,");
  EXPECT_EQ(Count(rows[0], ","), 140u);
  LibraryOpen library(dir_.Path("lib.ini"));
  const MVRA_RANGE_TIME whole{};
  ASSERT_EQ(MVRA_DataExpand(op.c_str(), &whole), 0);
  std::vector<std::string> want;
  std::uint64_t total = 0;
  for (std::int32_t row = 1; row <= 800; ++row) {
    std::uint32_t counts[140] = {};
    ASSERT_EQ(MVRA_GetSpdEngDistData(row, counts), 0);
    std::string line = std::to_string((row - 1) * 10);
    std::uint64_t sum = 0;
    for (const std::uint32_t n : counts) line += "," + std::to_string(n), sum += n;
    if (sum != 0) want.push_back(line);
    total += sum;
  }
  EXPECT_GT(total, 0u);
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()), want);

  // A bound alone leaves the other end at the record's; a period outside the
  // record holds no data: nothing to do (exit 3), never a series of empty days.
  const std::uint32_t op_start = profile_.operations[0].StartPosition();
  const Result to_only = Run("export '" + op + "' --csv --to " + std::to_string(op_start / 2 + 10) + Ini());
  ASSERT_EQ(to_only.exit_code, 0) << to_only.err;
  EXPECT_EQ(Lines(to_only.out).at(1).substr(0, 19), Iso(op_start).substr(0, 19));
  EXPECT_EQ(Lines(to_only.out).size(), 1u + 21 - op_start % 2);  // the sample at --to too
  for (const char* outside : {" --to 2024-03-01", " --from 2024-05-01",
                              " --from 2024-03-01 --to 2024-03-02"}) {
    const Result none = Run("export '" + op + "' --json" + outside + Ini());
    EXPECT_EQ(none.exit_code, 3) << outside;  // nothing to do, as report says
    EXPECT_EQ(none.out, "") << outside;
    EXPECT_NE(none.err.find("nothing to do: no data between"), std::string::npos) << none.err;
  }

  // The output never replaces the record itself; a failed export leaves no file.
  const std::string before = dir_.ReadFile(op.substr(dir_.path().size() + 1));
  Result r = Run("export '" + op + "' --csv -o '" + op + "'" + Ini());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dir_.ReadFile(op.substr(dir_.path().size() + 1)), before);
  r = Run("export '" + dir_.Path("absent.bin") + "' --json -o '" + dir_.Path("x.json") + "'" + Ini());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("status 3004"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_.Path("x.json")));
  EXPECT_FALSE(fs::exists(dir_.Path("x.json.part")));
}

TEST_F(CatalogCliTest, AnUnreadableCatalogIsKeptAsideByARebuild) {
  const std::vector<std::string> paths = Import();
  ASSERT_FALSE(paths.empty());
  for (const char* side : {"-wal", "-shm"}) fs::remove(Catalog() + side);
  const std::string junk(8192, 'x');
  dir_.WriteFile("data/mvra-catalog.sqlite", junk);
  Result r = Run("list" + Ini());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("--rebuild"), std::string::npos) << r.err;
  EXPECT_EQ(dir_.ReadFile("data/mvra-catalog.sqlite"), junk);
  // An import still saves its files; only the catalog is left behind.
  r = Run("basic-info '" + paths[0] + "' --set szEtcTollName1=Bay" + Ini());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("the catalog was not updated"), std::string::npos) << r.err;

  EXPECT_EQ(CatalogCounts(" --rebuild"), std::to_string(paths.size()) + " (decoded now " +
                                             std::to_string(paths.size()) +
                                             ", unchanged 0, removed 0, unreadable 0)");
  EXPECT_EQ(dir_.ReadFile("data/mvra-catalog.sqlite.unreadable-1"), junk);
  EXPECT_EQ(ListRows("").size(), profile_.operations.size());
}

#if MVRA_HAVE_SQLITE
// Runs `sql` on the catalog file behind mvra's back, with `path` as ?1.
void Tamper(const std::string& catalog, const std::string& sql, const std::string& path = "") {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(catalog.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  if (sqlite3_bind_parameter_count(s) > 0) {
    sqlite3_bind_text(s, 1, path.c_str(), -1, SQLITE_TRANSIENT);
  }
  EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << sql << ": " << sqlite3_errmsg(db);
  EXPECT_EQ(sqlite3_changes(db), 1) << sql;
  sqlite3_finalize(s);
  sqlite3_close(db);
}

// A record file replaced by another of the same size and time of change,
// in place (cp -p) or by a rename over it (rsync -t, tar x), is decoded
// again.
TEST_F(CatalogCliTest, AReplacementWithTheSameSizeAndTimeOfChangeIsNoticed) {
  const std::vector<std::string> paths = Import();
  ASSERT_GE(paths.size(), 2u);
  const struct {
    const char* how;
    bool rename;
  } cases[] = {{"written over in place, as cp -p does", false},
               {"renamed over it, as rsync -t and tar x do", true}};
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].how);
    const std::string victim = paths[k];
    // Two edits of the victim that differ in the driver only, with as
    // many digits: of the same size. The first is catalogued, then the
    // second put in its place with its time of change.
    const std::string first = "9876541" + std::to_string(k);
    const std::string code = "9876542" + std::to_string(k);
    std::string other;
    for (const std::string& c : {first, code}) {
      other = dir_.Path("edit" + c + ".bin");
      fs::copy_file(victim, other);
      const Result set = Run("basic-info '" + other + "' --set lDriverCode=" + c + Ini());
      ASSERT_EQ(set.exit_code, 0) << set.err;
      if (c == first) {
        fs::copy_file(other, victim, fs::copy_options::overwrite_existing);
        ASSERT_EQ(ListRows(" --driver " + first).size(), 1u);
      }
    }
    ASSERT_EQ(fs::file_size(other), fs::file_size(victim));
    const fs::file_time_type when = fs::last_write_time(victim);
    if (cases[k].rename) {
      fs::copy_file(other, victim + ".part");
      fs::last_write_time(victim + ".part", when);
      fs::rename(victim + ".part", victim);
    } else {
      fs::copy_file(other, victim, fs::copy_options::overwrite_existing);
      fs::last_write_time(victim, when);
    }
    ASSERT_EQ(fs::last_write_time(victim), when);
    const std::vector<std::string> rows = ListRows(" --driver " + code);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find(fs::path(victim).filename().string()), std::string::npos) << rows[0];
    EXPECT_TRUE(ListRows(" --driver " + first).empty());
  }
  // What did not change is not decoded again.
  EXPECT_EQ(CatalogCounts(), std::to_string(paths.size()) + " (decoded now 0, unchanged " +
                                 std::to_string(paths.size()) + ", removed 0, unreadable 0)");
}

// A database that is not a catalog of this mvra is refused and left as it
// is; catalog --rebuild keeps it aside, under a name that says why and no
// earlier file has, and builds a new one.
TEST_F(CatalogCliTest, AForeignOrNewerCatalogIsRefusedUnwrittenAndKeptAsideByARebuild) {
  const std::vector<std::string> paths = Import();
  ASSERT_FALSE(paths.empty());
  const struct {
    const char* what;
    const char* sql;
    const char* aside;
  } cases[] = {
      {"another program's database", "CREATE TABLE records (id INTEGER, name TEXT);", "foreign"},
      {"another program's database with a version", "CREATE TABLE t (x); PRAGMA user_version=2;",
       "foreign"},
      {"a later mvra's catalog",
       "CREATE TABLE records (path TEXT, size INTEGER); PRAGMA application_id=1297502785; "
       "PRAGMA user_version=99;",
       "newer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* side : {"", "-wal", "-shm"}) fs::remove(Catalog() + side);
    {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(Catalog().c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    }
    const std::string before = dir_.ReadFile("data/mvra-catalog.sqlite");
    // check goes on without the catalog: it decodes the record named.
    const std::pair<std::string, int> runs[] = {
        {"list", 1}, {"catalog", 1}, {"check '" + paths[0] + "'", 0}};
    for (const auto& [args, exit_code] : runs) {
      const Result r = Run(args + Ini());
      EXPECT_EQ(r.exit_code, exit_code) << args << r.err;
      EXPECT_NE(r.err.find("run mvra catalog --rebuild"), std::string::npos) << args << r.err;
      EXPECT_EQ(r.err.find("no such column"), std::string::npos) << r.err;
      EXPECT_EQ(dir_.ReadFile("data/mvra-catalog.sqlite"), before) << args;
      EXPECT_FALSE(fs::exists(Catalog() + "-wal")) << args;
    }
    // An earlier file of the name the rebuild would take stays as it is.
    const std::string first = "data/mvra-catalog.sqlite." + std::string(c.aside) + "-1";
    const std::string second = "data/mvra-catalog.sqlite." + std::string(c.aside) + "-2";
    if (!fs::exists(dir_.Path(first))) dir_.WriteFile(first, "earlier");
    const std::string earlier = dir_.ReadFile(first);
    fs::remove(dir_.Path(second));
    const Result r = Run("catalog --rebuild" + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("kept as " + dir_.Path(second)), std::string::npos) << r.err;
    EXPECT_EQ(dir_.ReadFile(second), before);
    EXPECT_EQ(dir_.ReadFile(first), earlier);
    EXPECT_EQ(ListRows("").size(), profile_.operations.size());
  }
}

// Rows changed behind SQLite's back fail their checksum: the refresh makes
// them again from their files and says so.
TEST_F(CatalogCliTest, ARowChangedBehindSqlitesBackIsMadeAgainFromItsFile) {
  const std::vector<std::string> paths = Import();
  ASSERT_GE(paths.size(), 2u);
  const std::string listed = Run("list --json" + Ini()).out;
  const std::string data = " '" + dir_.Path("data") + "'";
  const std::string checked = Run("check" + data + " --json --no-catalog" + Ini()).out;
  const struct {
    const char* what;
    const char* sql;
    bool check;  // seen by check, else by list
  } cases[] = {
      {"a distance", "UPDATE records SET distance = distance + 100 WHERE path = ?1", false},
      {"a name", "UPDATE records SET driver_name = x'4A69726F' WHERE path = ?1", false},
      {"a finding added",
       "INSERT INTO findings (file, rule, driver, car, start, end, value, unit, figure, decimals, "
       "what) SELECT path, 'speeding', driver_code, car_code, start, start + 20, 99.5, 'km/h', "
       "995, 1, 'peak' FROM records WHERE path = ?1",
       true},
      {"the rule data", "UPDATE records SET stops = x'' WHERE path = ?1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tamper(Catalog(), c.sql, paths[1]);
    const Result r = c.check ? Run("check" + data + " --json" + Ini()) : Run("list --json" + Ini());
    EXPECT_EQ(r.out, c.check ? checked : listed);
    EXPECT_EQ(Count(r.err, "the catalog's rows of 1 record file had been damaged"), 1u) << r.err;
    // Made again: the next refresh finds nothing to do.
    EXPECT_EQ(CatalogCounts(), std::to_string(paths.size()) + " (decoded now 0, unchanged " +
                                   std::to_string(paths.size()) + ", removed 0, unreadable 0)");
  }
}

#if !defined(_WIN32)
// A catalog that cannot be written is still read by list, without a
// refresh, and that is said once; files changed since are not shown as
// catalogued. As root permissions do not hold: mvra then runs as nobody.
TEST_F(CatalogCliTest, AReadOnlyCatalogIsReadByListWithoutARefresh) {
  const std::vector<std::string> paths = Import();
  ASSERT_GE(paths.size(), 4u);
  std::string as_user;
  if (::geteuid() == 0) {
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "run as root without setpriv: no user to whom the catalog is read-only";
    }
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  auto run = [&](const std::string& args) {
    const std::string cmd = "cd '" + dir_.Path("") + "' && env -u LD_LIBRARY_PATH " + as_user +
                            "'" MVRA_TEST_BIN_DIR "/mvra' " + args + Ini() + " >'" +
                            dir_.Path("ro.out") + "' 2>'" + dir_.Path("ro.err") + "'";
    const int status = std::system(cmd.c_str());
    return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir_.ReadFile("ro.out"),
                  dir_.ReadFile("ro.err")};
  };
  const std::vector<std::string> all = ListRows("");
  ASSERT_EQ(all.size(), profile_.operations.size());
  // Others may read the test's files and write its log.
  for (const auto& e : fs::recursive_directory_iterator(dir_.Path(""))) {
    fs::permissions(e.path(), fs::perms::others_read | (e.is_directory() ? fs::perms::others_exec
                                                                          : fs::perms::none),
                    fs::perm_options::add);
  }
  fs::permissions(dir_.Path(""), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  fs::permissions(dir_.Path("log"), fs::perms::all, fs::perm_options::add);
  for (const auto& e : fs::directory_iterator(dir_.Path("log"))) {
    fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);
  }
  // A record file gone since the catalog was written: no row for it.
  const fs::path gone = paths[0];
  const std::string gone_name = gone.filename().string();
  fs::remove(gone);

  const fs::path folder = dir_.Path("data");
  const struct {
    const char* what;
    fs::perms file;
    fs::perms folder;
  } cases[] = {
      {"a read-only file", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
       fs::perms::all},
      {"a read-only folder", fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                                fs::perms::others_exec),
       fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec},
  };
  const fs::perms folder_was = fs::status(folder).permissions();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* side : {"-wal", "-shm"}) fs::remove(Catalog() + side);
    const std::string before = dir_.ReadFile("data/mvra-catalog.sqlite");
    fs::permissions(Catalog(), c.file);
    fs::permissions(folder, c.folder);
    const Result r = run("list");
    const Result catalog = run("catalog");
    fs::permissions(folder, folder_was);
    fs::permissions(Catalog(), fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Count(r.err, "cannot be written"), 1u) << r.err;
    EXPECT_EQ(r.err.find("not an error"), std::string::npos) << r.err;
    std::vector<std::string> rows = Lines(r.out);
    if (!rows.empty()) rows.erase(rows.begin());
    EXPECT_EQ(rows.size(), all.size() - 1) << r.out;
    EXPECT_EQ(r.out.find(gone_name), std::string::npos) << r.out;
    EXPECT_EQ(catalog.exit_code, 1);
    EXPECT_NE(catalog.err.find("read-only"), std::string::npos) << catalog.err;
    EXPECT_EQ(dir_.ReadFile("data/mvra-catalog.sqlite"), before);
  }
}
#endif  // !_WIN32

app::CatalogEntry Entry(const std::string& path, std::int32_t driver, std::uint32_t start) {
  app::CatalogEntry e;
  e.path = path;
  e.stamp = {100, 200};
  e.figures.info.lDriverCode = driver;
  std::snprintf(e.figures.info.szDriverName, sizeof e.figures.info.szDriverName, "\x91\xbe\x98\x59");
  e.figures.start = start;
  e.figures.end = start + 7200;
  return e;
}

// A small fleet over two weeks: three cards of seven days each, of three
// drivers, one of them on two cards.
TEST_F(CatalogCliTest, CheckAnswersFromTheCatalogAsADecodeDoesAndNoticesEdits) {
  const std::string image = dir_.Path("fleet.img");
  const std::pair<int, int> cards[] = {{21, 11111111}, {22, 22222222}, {23, 11111111}};
  for (const auto& [seed, driver] : cards) {
    Result r = Run("simulate-card '" + image + "' --force --days 7 --seed " +
                   std::to_string(seed) + " --driver-code " + std::to_string(driver));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ::setenv("VEXIO_CARD", image.c_str(), 1);
    r = Run("import" + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  const std::string data = " '" + dir_.Path("data") + "'";
  const std::string variants[] = {"", " --json", " --driver 11111111", " --speed-limit 60 --json",
                                  " --continuous-driving 2h --daily-driving 4h --json"};
  std::string findings;
  for (const std::string& v : variants) {
    const Result cached = Run("check" + data + v + Ini(), "c");
    const Result decoded = Run("check" + data + v + " --no-catalog" + Ini(), "d");
    EXPECT_EQ(cached.exit_code, 0) << v << "\n" << cached.err;
    EXPECT_EQ(cached.exit_code, decoded.exit_code) << v;
    EXPECT_EQ(cached.out, decoded.out) << v;
    EXPECT_EQ(cached.err, decoded.err) << v;
    if (v == " --json") findings = cached.out;
  }
  EXPECT_NE(findings.find("\"rule\""), std::string::npos) << findings;

  // A file overwritten with its size and time of change kept, as a copy
  // that keeps them does, is decoded again: the catalog answers as a
  // decode does.
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir_.Path("data"))) {
    if (e.path().extension() == ".bin") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  const fs::path victim = files.front();
  const auto size = fs::file_size(victim);
  const auto when = fs::last_write_time(victim);
  std::string original;
  {
    std::FILE* f = std::fopen(victim.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    original.resize(size);
    ASSERT_EQ(std::fread(original.data(), 1, size, f), size);
    std::fclose(f);
  }
  {
    std::FILE* f = std::fopen(victim.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string junk(size, 'x');
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
  }
  fs::last_write_time(victim, when);
  Result r = Run("check" + data + " --json" + Ini());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(victim.string()), std::string::npos) << r.err;
  const Result d = Run("check" + data + " --json --no-catalog" + Ini());
  EXPECT_EQ(d.exit_code, 1);
  EXPECT_EQ(r.out, d.out);
  EXPECT_EQ(r.err, d.err);

  // A change of the time of change is noticed: the file is decoded again
  // (and now refused), the rest still comes from the catalog.
  fs::last_write_time(victim, when + std::chrono::seconds(5));
  r = Run("check" + data + " --json" + Ini());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(victim.string()), std::string::npos) << r.err;
  {
    std::FILE* f = std::fopen(victim.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(original.data(), 1, original.size(), f);
    std::fclose(f);
  }
  r = Run("check" + data + " --json" + Ini());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, findings);
}

// The printed report takes its first pass from the catalog where check
// would, and writes its page as it is made: the page is the one a decode
// of every record makes, whole records or a window cutting some of them.
TEST_F(CatalogCliTest, ReportFromTheCatalogIsThePageADecodeMakes) {
  const std::string image = dir_.Path("fleet.img");
  const std::pair<int, int> cards[] = {{21, 11111111}, {22, 22222222}, {23, 11111111}};
  for (const auto& [seed, driver] : cards) {
    Result r = Run("simulate-card '" + image + "' --force --days 7 --seed " +
                   std::to_string(seed) + " --driver-code " + std::to_string(driver));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ::setenv("VEXIO_CARD", image.c_str(), 1);
    r = Run("import" + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  ASSERT_EQ(Run("catalog" + Ini()).exit_code, 0);
  const std::string data = " '" + dir_.Path("data") + "'";
  const std::string variants[] = {"", " --driver 11111111",
                                  " --from '2024-04-02 12:00' --to '2024-04-05 08:00:00.5'",
                                  " --speed-limit 60"};
  const std::string saved = Catalog() + ".saved";
  for (const std::string& v : variants) {
    const std::string args = "report" + data + v + " --force -o '";
    const Result cached = Run(args + dir_.Path("cached.html") + "'" + Ini(), "c");
    ASSERT_EQ(cached.exit_code, 0) << v << "\n" << cached.err;
    EXPECT_EQ(cached.err, "") << v;
    // A catalog that cannot be read: every record is decoded twice.
    fs::rename(Catalog(), saved);
    dir_.WriteFile("data/mvra-catalog.sqlite", std::string(4096, 'x'));
    const Result decoded = Run(args + dir_.Path("decoded.html") + "'" + Ini(), "d");
    fs::remove(Catalog());
    fs::rename(saved, Catalog());
    ASSERT_EQ(decoded.exit_code, 0) << v << "\n" << decoded.err;
    // Limits other than the catalog's own take no record from it at all.
    if (v != " --speed-limit 60") {
      EXPECT_NE(decoded.err.find("every record file is decoded instead"), std::string::npos)
          << decoded.err;
    }
    const std::string page = dir_.ReadFile("cached.html");
    EXPECT_GT(page.size(), std::size_t{1} << 17) << v;  // written in many pieces
    EXPECT_EQ(page.find("<!DOCTYPE html>"), 0u) << v;
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n") << v;
    EXPECT_TRUE(page == dir_.ReadFile("decoded.html")) << v;
  }
}

TEST(CatalogStore, FindingsBelongToTheRecordAsCatalogued) {
  test::TempDir dir;
  std::string error;
  std::unique_ptr<app::Catalog> c = app::Catalog::Open(dir.Path("c.sqlite"), &error);
  ASSERT_NE(c, nullptr) << error;
  const std::vector<app::CatalogEntry> entries = {Entry("/d/a.bin", 7, 4000), Entry("/d/b.bin", 8, 2000)};
  ASSERT_TRUE(c->Put(entries)) << c->error();

  app::Finding f{"speeding", 7, 4321, 4100, 4140, 97.5, "km/h", ""};
  app::Finding g{"continuous-driving", 7, 4321, 4000, 32800, 14400, "s", ""};
  EXPECT_FALSE(c->ReplaceFindings("/d/none.bin", std::vector<app::Finding>{f}));
  ASSERT_TRUE(c->ReplaceFindings("/d/a.bin", std::vector<app::Finding>{f, g})) << c->error();
  ASSERT_TRUE(c->ReplaceFindings("/d/b.bin", std::vector<app::Finding>{f})) << c->error();
  ASSERT_TRUE(c->ReplaceFindings("/d/a.bin", std::vector<app::Finding>{g})) << c->error();
  std::vector<app::Finding> found;
  ASSERT_TRUE(c->Findings("/d/a.bin", &found));
  g.file = "/d/a.bin";
  EXPECT_EQ(found, std::vector<app::Finding>{g});

  // A fresh connection reads the same records, by start; names byte for byte.
  c.reset();
  c = app::Catalog::Open(dir.Path("c.sqlite"), &error);
  ASSERT_NE(c, nullptr) << error;
  std::vector<app::CatalogEntry> back;
  ASSERT_TRUE(c->Entries("/d", &back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].path, "/d/b.bin");
  EXPECT_EQ(std::string(back[1].figures.info.szDriverName), "\x91\xbe\x98\x59");
  EXPECT_EQ(back[1].stamp, (app::FileStamp{100, 200}));
  ASSERT_TRUE(c->Entries("/d/a.bin", &back));
  EXPECT_EQ(back.size(), 1u);
  ASSERT_TRUE(c->Entries("/d/a", &back));  // a folder is a whole part of the path
  EXPECT_TRUE(back.empty());

  // A record catalogued again, or removed, takes its findings with it.
  ASSERT_TRUE(c->Put(std::vector<app::CatalogEntry>{Entry("/d/a.bin", 7, 4000)}));
  ASSERT_TRUE(c->Findings("/d/a.bin", &found));
  EXPECT_TRUE(found.empty());
  ASSERT_TRUE(c->Remove(std::vector<std::string>{"/d/b.bin"}));
  ASSERT_TRUE(c->Findings("", &found));
  EXPECT_TRUE(found.empty());
}

TEST(CatalogStore, RuleDataComesBackWholeUntilItsFindingsAreReplaced) {
  test::TempDir dir;
  std::string error;
  {
    // A catalog of the schema before rule data: made anew.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.Path("c.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE records (path TEXT PRIMARY KEY, size INTEGER);"
                           "INSERT INTO records VALUES ('/d/old.bin', 1); PRAGMA user_version=1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  std::unique_ptr<app::Catalog> c = app::Catalog::Open(dir.Path("c.sqlite"), &error);
  ASSERT_NE(c, nullptr) << error;
  std::vector<app::CatalogEntry> back;
  ASSERT_TRUE(c->Entries("", &back)) << c->error();
  EXPECT_TRUE(back.empty());

  app::CatalogEntry a = Entry("/d/a.bin", 7, 4000);
  a.has_rules = true;
  a.rules.first_move = 4010;
  a.rules.stops = {{4100, 5300, false}, {0xFFFFFFF0u, 0xFFFFFFFEu, true}};
  a.rules.driving = {0, 172799, 5};
  a.rules.limits = "speed-limit=90";
  app::rules::Finding f;
  f.rule = app::rules::Rule::kSuspectData;
  f.start = 4200;
  f.end = 4201;
  f.value = -125;
  f.decimals = 2;
  f.unit = "km";
  f.what = "distance runs back";
  app::rules::Finding g = f;
  g.rule = app::rules::Rule::kSpeeding;
  g.value = 952;
  g.decimals = 1;
  g.unit = "km/h";
  g.what = "peak";
  a.rules.findings = {g, f};
  app::CatalogEntry b = Entry("/d/b.bin", 8, 2000);  // without rule data
  ASSERT_TRUE(c->Put(std::vector<app::CatalogEntry>{a, b})) << c->error();

  ASSERT_TRUE(c->Entries("/d", &back, true)) << c->error();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_FALSE(back[0].has_rules);
  const app::RecordRuleData& r = back[1].rules;
  ASSERT_TRUE(back[1].has_rules);
  EXPECT_EQ(r.first_move, 4010u);
  ASSERT_EQ(r.stops.size(), 2u);
  EXPECT_EQ(r.stops[1].start, 0xFFFFFFF0u);
  EXPECT_EQ(r.stops[1].end, 0xFFFFFFFEu);
  EXPECT_TRUE(r.stops[1].to_end);
  EXPECT_FALSE(r.stops[0].to_end);
  EXPECT_EQ(r.driving, a.rules.driving);
  EXPECT_EQ(r.limits, a.rules.limits);
  ASSERT_EQ(r.findings.size(), 2u);
  EXPECT_EQ(r.findings[0].rule, app::rules::Rule::kSpeeding);  // in the order found
  EXPECT_EQ(r.findings[1].value, -125);
  EXPECT_EQ(r.findings[1].decimals, 2);
  EXPECT_STREQ(r.findings[1].unit, "km");
  EXPECT_EQ(r.findings[1].what, "distance runs back");
  // The outside view of the same findings.
  std::vector<app::Finding> plain;
  ASSERT_TRUE(c->Findings("/d/a.bin", &plain));
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_DOUBLE_EQ(plain[0].value, 95.2);
  EXPECT_EQ(plain[0].driver, 7);

  // Findings put by hand are not the rule data's: the record has none now.
  ASSERT_TRUE(c->ReplaceFindings("/d/a.bin", std::vector<app::Finding>{plain[0]}));
  ASSERT_TRUE(c->Entries("/d/a.bin", &back, true)) << c->error();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_FALSE(back[0].has_rules);
  EXPECT_TRUE(back[0].rules.findings.empty());
}

// A catalog of an earlier schema of mvra is copied aside whole before it
// is made anew, once.
TEST(CatalogStore, AnEarlierSchemaOfOursIsCopiedAsideWholeOnce) {
  for (const int version : {1, 2, 3}) {
    SCOPED_TRACE("schema " + std::to_string(version));
    test::TempDir dir;
    const std::string file = dir.Path("c.sqlite");
    {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      const std::string sql =
          "CREATE TABLE records (path TEXT PRIMARY KEY, size INTEGER, mtime INTEGER);"
          "INSERT INTO records VALUES ('/d/old.bin', 1, 2); PRAGMA user_version=" +
          std::to_string(version) + ";";
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    }
    std::string error;
    std::unique_ptr<app::Catalog> c = app::Catalog::Open(file, &error);
    ASSERT_NE(c, nullptr) << error;
    const std::string copy = file + ".schema-" + std::to_string(version) + "-1";
    EXPECT_NE(c->notice().find("kept as " + copy), std::string::npos) << c->notice();
    std::vector<app::CatalogEntry> back;
    ASSERT_TRUE(c->Entries("", &back)) << c->error();
    EXPECT_TRUE(back.empty());
    {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
      sqlite3_stmt* s = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT path FROM records", -1, &s, nullptr), SQLITE_OK);
      ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
      EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "/d/old.bin");
      sqlite3_finalize(s);
      sqlite3_close(db);
    }
    // Opened again, it is this schema's: nothing more is copied.
    c.reset();
    c = app::Catalog::Open(file, &error);
    ASSERT_NE(c, nullptr) << error;
    EXPECT_EQ(c->notice(), "");
    EXPECT_FALSE(fs::exists(file + ".schema-" + std::to_string(version) + "-2"));
  }
}

TEST(CatalogStore, AFileThatIsNoCatalogIsReportedAndLeftAlone) {
  test::TempDir dir;
  dir.WriteFile("c.sqlite", std::string(4096, 'x'));
  std::string error;
  app::Catalog::OpenFailure why = app::Catalog::OpenFailure::kNone;
  EXPECT_EQ(app::Catalog::Open(dir.Path("c.sqlite"), &error, &why), nullptr);
  EXPECT_EQ(why, app::Catalog::OpenFailure::kUnreadable) << error;
  EXPECT_EQ(dir.ReadFile("c.sqlite"), std::string(4096, 'x'));
}
#endif  // MVRA_HAVE_SQLITE

TEST(Progress, DrawsOnATerminalOnlyAndClearsItsLine) {
  for (const bool terminal : {true, false}) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
      app::Progress p(f, "work", 4, terminal, std::chrono::milliseconds(0));
      p.Step(2);
    }
    std::rewind(f);
    std::string text;
    for (int ch; (ch = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(ch));
    std::fclose(f);
    if (!terminal) {
      EXPECT_EQ(text, "");
      continue;
    }
    EXPECT_EQ(text.find("\rwork [###############...............] 2/4"), 0u) << text;
    EXPECT_EQ(text.back(), '\r');  // the line is blanked at the end
  }
  // Work that ends within the delay shows nothing.
  std::FILE* f = std::tmpfile();
  {
    app::Progress p(f, "work", 4, true, std::chrono::milliseconds(60000));
    p.Step(4);
  }
  EXPECT_EQ(std::ftell(f), 0L);
  std::fclose(f);
}

}  // namespace
}  // namespace mvra
