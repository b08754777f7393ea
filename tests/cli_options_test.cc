// The options every command shares mean the same in each of them, run as
// a separate process on a simulated fleet: a --from/--to window finds the
// same records everywhere (a date alone as --to is the whole day), a
// window without data is "nothing to do" (exit 3) everywhere, a file that
// is not a settings file is refused before anything is read or written,
// and a first run lists the data folder it announces.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "support/run_cli.h"
#include "support/saved_variables.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

namespace fs = std::filesystem;
using Result = test::CliResult;

std::string Quote(const std::string& path) { return "'" + path + "'"; }

std::string BaseName(const std::string& path) {
  return path.substr(path.find_last_of("/\\") + 1);
}

#if MVRA_HAVE_SQLITE
// The record files a `list --json` lists, by name.
std::set<std::string> ListedNames(const std::string& json) {
  static const std::regex kFile("\"file\": \"([^\"]+)\"");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), kFile);
       it != std::sregex_iterator(); ++it) {
    names.insert(BaseName((*it)[1].str()));
  }
  return names;
}
#endif

// The record files a `check` text checked, by name: each stands at the
// start of its own line.
std::set<std::string> CheckedNames(const std::string& text) {
  std::set<std::string> names;
  for (const std::string& line : test::Lines(text)) {
    if (!line.empty() && line[0] != ' ' && line.size() > 4 &&
        line.compare(line.size() - 4, 4, ".bin") == 0) {
      names.insert(BaseName(line));
    }
  }
  return names;
}

// "report written: FILE (N record files, ...)": N, or -1.
int ReportedRecords(const std::string& out) {
  static const std::regex kWritten("\\((\\d+) record files?,");
  std::smatch m;
  return std::regex_search(out, m, kWritten) ? std::stoi(m[1].str()) : -1;
}

bool IsJson(const test::TempDir& dir, const std::string& text) {
#ifdef _WIN32
  (void)dir;
  return !text.empty() && text.front() == '{';
#else
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) {
    return !text.empty() && text.front() == '{';
  }
  dir.WriteFile("doc.json", text);
  const std::string check = "python3 -m json.tool '" + dir.Path("doc.json") + "' >/dev/null";
  return std::system(check.c_str()) == 0;
#endif
}

class CliOptionsTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "APPDATA",
                             "VEXIO_CARD", "VEXIO_CARD2", "VEXIO_FAULT", "VEXIO_TRACE"}) {
      saved_env_.Save(name);
      ::unsetenv(name);
    }
    dir_.MakeFolder("home");
    ::setenv("HOME", dir_.Path("home").c_str(), 1);
    test::WriteCliSettings(dir_, {.cars = "4321,Truck A\r\n"});
    // Two days of the simulated fleet: on 2024-04-01 two operations (06:29
    // to 07:13 and 08:08 to 08:53) and a 24-hour day file.
    ASSERT_EQ(Run("simulate-card " + Quote(Card()) + " --days 2 --seed 7").exit_code, 0);
    ::setenv("VEXIO_CARD", Card().c_str(), 1);
    const Result r = Run("import" + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  void TearDown() override { saved_env_.Restore(); }

  Result Run(const std::string& args) { return test::RunCli(runs_, args); }
  std::string Card() const { return dir_.Path("card.img"); }
  std::string Ini(const std::string& file = "lib.ini") const {
    return " --ini " + Quote(dir_.Path(file)) + " --log t";
  }
  std::string Data() const { return Quote(dir_.Path("data")); }
  // The first operation of 2024-04-01, 06:29:06 to 07:13:51.5.
  std::string Record() const {
    return dir_.Path("data") + "/Data/Public/RecData/20240401/12345678_00004321_001.bin";
  }

  // What is in the test's folder: each file's size and time of change,
  // and the bytes of the small ones.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path(), ec)) {
      const std::string name = e.path().string().substr(dir_.path().size());
      if (!e.is_regular_file()) {
        files[name] = "folder";
        continue;
      }
      const std::uintmax_t size = e.file_size();
      std::string what = std::to_string(size) + " " +
                         std::to_string(e.last_write_time().time_since_epoch().count());
      if (size < (1u << 20)) what += " " + dir_.ReadFile(name.substr(1));
      files[name] = what;
    }
    return files;
  }

  // The names whose entries differ between two snapshots.
  static std::vector<std::string> Changed(const std::map<std::string, std::string>& a,
                                          const std::map<std::string, std::string>& b) {
    std::set<std::string> names;
    for (const auto& [name, what] : a) names.insert(name);
    for (const auto& [name, what] : b) names.insert(name);
    std::vector<std::string> changed;
    for (const std::string& name : names) {
      const auto x = a.find(name);
      const auto y = b.find(name);
      if (x == a.end() || y == b.end() || x->second != y->second) changed.push_back(name);
    }
    return changed;
  }

  test::TempDir dir_;
  test::TempDir runs_;  // the output of each run, apart from what is checked
  test::SavedVariables saved_env_;
};

// One window, the same records: `list` and `check` find the same
// operations, `report -o` those and the day file (as `list --24h`), and the
// commands of one record decode it or say there is nothing in the window.
TEST_F(CliOptionsTest, EveryCommandTakesTheSameWindow) {
  const std::set<std::string> both = {"12345678_00004321_001.bin", "23456789_00005678_001.bin"};
  const std::set<std::string> first = {"12345678_00004321_001.bin"};
  struct Case {
    const char* name;
    std::string window;
    std::set<std::string> operations;  // empty: nothing in the window
    int with_day_files;                // what report -o and list --24h count
  } cases[] = {
      {"a whole day by dates", " --from 2024-04-01 --to 2024-04-01", both, 3},
      {"a date alone as the end", " --to 2024-04-01", both, 3},
      {"a day by its times", " --from '2024-04-01 00:00' --to '2024-04-01 23:59:59'", both, 3},
      {"times inside the day", " --from '2024-04-01 07:00' --to '2024-04-01 08:00'", first, 2},
      {"an empty day", " --from 2024-04-03 --to 2024-04-03", {}, 0},
      {"a window before the data", " --to 2024-03-31", {}, 0},
  };
  const std::string svg = dir_.Path("chart.svg");
  const std::string html = dir_.Path("report.html");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool found = !c.operations.empty();
    const int exit_code = found ? 0 : 3;
    // The commands over many records.
    Result r{};
#if MVRA_HAVE_SQLITE
    r = Run("list --json" + c.window + Ini());
    EXPECT_EQ(r.exit_code, exit_code) << r.err;
    EXPECT_EQ(ListedNames(r.out), c.operations) << r.out;
    EXPECT_TRUE(IsJson(runs_, r.out)) << r.out;
    r = Run("list --24h --json" + c.window + Ini());
    EXPECT_EQ(r.exit_code, exit_code) << r.err;
    EXPECT_EQ(ListedNames(r.out).size(), static_cast<std::size_t>(c.with_day_files)) << r.out;
#endif
    Result check = Run("check " + Data() + c.window + Ini());
    EXPECT_EQ(check.exit_code, exit_code) << check.err;
    EXPECT_EQ(CheckedNames(check.out), c.operations) << check.out;
    Result report = Run("report " + Data() + " -o " + Quote(html) + c.window + Ini());
    EXPECT_EQ(report.exit_code, exit_code) << report.err;
    EXPECT_EQ(ReportedRecords(report.out), found ? c.with_day_files : -1) << report.out;
    EXPECT_EQ(fs::exists(html), found);
    // The commands of one record that lies inside the windows with data.
    for (const std::string& one : {"report " + Quote(Record()),
                                   "export " + Quote(Record()) + " --csv",
                                   "chart " + Quote(Record()) + " --svg " + Quote(svg)}) {
      r = Run(one + c.window + Ini());
      EXPECT_EQ(r.exit_code, exit_code) << one << "\n" << r.err;
    }
    // Nothing found is said the one way, whichever command found it.
    if (!found) {
      for (const Result* none : {&check, &report}) {
        EXPECT_NE(none->err.find(": nothing to do: "), std::string::npos) << none->err;
      }
      EXPECT_NE(r.err.find(": nothing to do: no data between"), std::string::npos) << r.err;
      // A script reading check --json still reads a document.
      const Result json = Run("check " + Data() + " --json" + c.window + Ini());
      EXPECT_EQ(json.exit_code, 3) << json.err;
      EXPECT_TRUE(IsJson(runs_, json.out)) << json.out;
      EXPECT_NE(json.out.find("\"findings\": []"), std::string::npos) << json.out;
    }
    fs::remove(html);
    fs::remove(svg);
  }
}

// A master, a CSV, a binary or an empty file given as the settings file is
// refused, naming it, by every command that opens the library, before
// anything is read or written: the card keeps its recording, no record
// file changes and no data or log folder is made. A real settings file
// saved as UTF-16 or with a UTF-8 byte-order mark is still one.
TEST_F(CliOptionsTest, AFileThatIsNotASettingsFileIsRefusedBeforeAnythingIsWritten) {
  // A card that holds a recording again, for the commands that would
  // import it or lay it out afresh.
  ASSERT_EQ(Run("simulate-card " + Quote(Card()) + " --days 1 --seed 9 --force").exit_code, 0);
  dir_.WriteFile("log/Car.csv", "4321,Truck A\r\n5678,Truck B\r\n");
  dir_.WriteFile("binary.dat", std::string("\x00\xFF\x13\x88[General]\x00\x01", 15));
  dir_.WriteFile("empty.ini", "");
  dir_.WriteFile("keys.ini", "DataFolder=" + dir_.Path("elsewhere") + "\nStopTime=5\n");
  const char* refused[] = {"log/Car.csv", "binary.dat", "empty.ini", "keys.ini"};
  const std::vector<std::string> commands = {
      "import{ini}",
      "init-card --driver-code 1 --force{ini}",
      "basic-info " + Quote(Record()) + " --set szDriverName=Jiro{ini}",
      "report " + Quote(Record()) + "{ini}",
      "export " + Quote(Record()) + " --csv -o " + Quote(dir_.Path("out.csv")) + "{ini}",
      "chart " + Quote(Record()) + " --svg " + Quote(dir_.Path("out.svg")) + "{ini}",
      "check " + Data() + "{ini}",
      "report " + Data() + " -o " + Quote(dir_.Path("out.html")) + "{ini}",
      "list{ini}",
      "catalog{ini}",
      "settings {file}",
  };
  const std::map<std::string, std::string> before = Snapshot();
  for (const char* file : refused) {
    for (std::string command : commands) {
      command = std::regex_replace(command, std::regex("\\{ini\\}"), Ini(file));
      command = std::regex_replace(command, std::regex("\\{file\\}"), Quote(dir_.Path(file)));
      SCOPED_TRACE(command);
      const Result r = Run(command);
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_NE(r.err.find(dir_.Path(file) + " is not a settings file"), std::string::npos)
          << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  // The per-user settings file is held to the same rule.
  dir_.MakeFolder("home/.config/mvra");
  dir_.WriteFile("home/.config/mvra/mvra.ini", "4321,Truck A\r\n");
  const std::map<std::string, std::string> with_user = Snapshot();
  for (const char* command : {"list", "import", "settings"}) {
    const Result r = Run(command);
    EXPECT_EQ(r.exit_code, 1) << command << "\n" << r.err;
    EXPECT_NE(r.err.find("mvra.ini is not a settings file"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Changed(with_user, Snapshot()), std::vector<std::string>{});
  fs::remove(dir_.Path("home/.config/mvra/mvra.ini"));
  fs::remove(dir_.Path("home/.config/mvra"));
  fs::remove(dir_.Path("home/.config"));
  EXPECT_EQ(Changed(before, Snapshot()), std::vector<std::string>{});

  // The test's own settings file in the encodings a settings file is saved
  // in reads as the plain one.
  const std::string plain = dir_.ReadFile("lib.ini");
  std::string utf16le = "\xFF\xFE";
  std::string utf16be = "\xFE\xFF";
  for (const char c : plain) {
    utf16le += c;
    utf16le += '\0';
    utf16be += '\0';
    utf16be += c;
  }
  dir_.WriteFile("utf16le.ini", utf16le);
  dir_.WriteFile("utf16be.ini", utf16be);
  dir_.WriteFile("utf8bom.ini", "\xEF\xBB\xBF" + plain);
  const Result expected = Run("settings " + Quote(dir_.Path("lib.ini")));
  ASSERT_EQ(expected.exit_code, 0) << expected.err;
  EXPECT_NE(expected.out.find(dir_.Path("data")), std::string::npos) << expected.out;
  for (const char* file : {"utf16le.ini", "utf16be.ini", "utf8bom.ini"}) {
    SCOPED_TRACE(file);
    Result r = Run("settings " + Quote(dir_.Path(file)));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected.out);
    r = Run("report " + Quote(Record()) + Ini(file));
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  // And the card that was never touched still holds its recording.
  const Result import = Run("import" + Ini("utf16le.ini"));
  EXPECT_EQ(import.exit_code, 0) << import.err;
}

// The first run makes the per-user settings file, announces its data
// folder, and lists that folder.
TEST_F(CliOptionsTest, AFirstRunListsTheFolderItAnnounces) {
#if !MVRA_HAVE_SQLITE
  GTEST_SKIP() << "mvra list needs the SQLite catalog";
#else
  dir_.MakeFolder("fresh");
  ::setenv("HOME", dir_.Path("fresh").c_str(), 1);
  const std::string data = dir_.Path("fresh") + "/.local/share/mvra/data";
  const std::string records = data + "/Data/Public/RecData";
  dir_.MakeFolder(records.substr(dir_.path().size() + 1) + "/20240401");
  fs::copy_file(Record(), records + "/20240401/12345678_00004321_001.bin");
  const Result first = Run("list --json");
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_NE(first.err.find("created the settings file " + dir_.Path("fresh") +
                           "/.config/mvra/mvra.ini with the defaults: data in " + data + ","),
            std::string::npos)
      << first.err;
  EXPECT_NE(first.out.find("\"folder\": \"" + records + "\""), std::string::npos) << first.out;
  EXPECT_EQ(ListedNames(first.out), std::set<std::string>{"12345678_00004321_001.bin"});
  // The second run says nothing of the settings file and lists the same.
  const Result second = Run("list --json");
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.err.find("created"), std::string::npos) << second.err;
  EXPECT_EQ(second.out, first.out);
#endif
}

// The data folder from the environment becomes a line of the settings
// file the first run writes: a line break in it must not smuggle in a
// setting of its own, and a folder longer than the path fields is refused
// rather than cut short.
TEST_F(CliOptionsTest, AFirstRunRefusesADataFolderTheSettingsFileCannotHold) {
  const struct {
    std::string xdg_data_home;
    const char* says;
  } cases[] = {
      {dir_.Path("x") + "\n[PathName]\nDataFolder=" + dir_.Path("elsewhere"),
       "holds a control character"},
      {dir_.Path(std::string(300, 'd')), "is too long for the settings file"},
  };
  for (const auto& c : cases) {
    dir_.MakeFolder("home");
    ::setenv("HOME", dir_.Path("home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", c.xdg_data_home.c_str(), 1);
    const Result r = Run("settings");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_NE(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("give --ini"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_.Path("home") + "/.config/mvra/mvra.ini"));
    EXPECT_FALSE(fs::exists(dir_.Path("elsewhere")));
  }
}

}  // namespace
}  // namespace mvra
