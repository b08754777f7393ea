// The mvra application as an office clerk and a script author meet it, run
// as a separate process on a simulated card: names the masters lack said in
// words, JSON that parses and does not change between runs, one meaning of
// each exit code across the commands, no control character of a file name
// or a record's text on the terminal, the HTML report's tables, the
// per-user settings file finding the masters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/run_cli.h"
#include "support/saved_variables.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using Result = test::CliResult;
using test::Count;

class CliClerkTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "VEXIO_CARD",
                             "VEXIO_CARD2", "VEXIO_FAULT", "VEXIO_TRACE"}) {
      saved_env_.Save(name);
      ::unsetenv(name);
    }
    ::setenv("HOME", dir_.Path("home").c_str(), 1);
    // Driver 12345678 and car 4321 are in the masters; 23456789, 34567890
    // and car 5678 are not, and the no-match texts are cut by their fields.
    test::WriteCliSettings(dir_, {.crew = "12345678,Taro,x,Sales,y,1\r\n",
                                  .cars = "4321,Truck A\r\n",
                                  .no_driver = "Unknown driver",
                                  .no_car = "Unknown car"});
  }
  void TearDown() override {
    saved_env_.Restore();
  }

  Result Run(const std::string& args) { return test::RunCli(dir_, args); }
  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  std::string Quote(const std::string& path) { return "'" + path + "'"; }

  // A card of two days of the simulated fleet in slot 1, imported.
  void ImportCard(const std::string& ini_args) {
    const std::string image = dir_.Path("card.img");
    Result r = Run("simulate-card " + Quote(image) + " --days 2 --seed 7 --force");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ::setenv("VEXIO_CARD", image.c_str(), 1);
    r = Run("import" + ini_args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  // The first operation record file whose name starts with `prefix`
  // ("DRIVER_CAR_"), searched below the data folder.
  std::string RecordOf(const std::string& prefix, const std::string& folder = "data") {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.Path(folder), ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) == 0 && name.size() > 4 &&
          name.compare(name.size() - 4, 4, ".bin") == 0) {
        found.push_back(e.path().string());
      }
    }
    std::sort(found.begin(), found.end());
    EXPECT_FALSE(found.empty()) << "no record " << prefix;
    return found.empty() ? std::string() : found.front();
  }

  std::string Folder() { return Quote(dir_.Path("data") + "/Data/Public/RecData"); }

  test::TempDir dir_;
  test::SavedVariables saved_env_;
};

// The library writes "<NoMatchDriver>(<code>)" cut to the name's field
// ("Unknown driver(2345"); people read which master lacks the code.
TEST_F(CliClerkTest, NamesTheMastersLackAreSaidInWords) {
  ImportCard(Ini());
  const std::string known = RecordOf("12345678_00004321_");
  const std::string unknown = RecordOf("23456789_00005678_");
  const std::string svg = dir_.Path("c.svg");
  struct Case {
    std::string args;
    std::vector<std::string> says;
  };
  std::vector<Case> cases = {
      {"report " + Quote(unknown) + Ini(),
       {"driver:                        23456789 (not in the crew master)",
        "car:                           00005678 (not in the car master)"}},
      {"report " + Quote(known) + Ini(), {"driver:                        12345678 Taro"}},
      {"check " + Folder() + Ini(),
       {"driver 23456789 (not in the crew master), car 00005678 (not in the car master)"}},
      {"report " + Quote(unknown) + " -o " + Quote(dir_.Path("r.html")) + Ini(), {}},
      {"chart " + Quote(unknown) + " --svg " + Quote(svg) + Ini(), {}},
  };
#ifdef MVRA_HAVE_SQLITE  // mvra list goes through the catalog
  cases.push_back({"list" + Ini(),
                   {"12345678 Taro", "00004321 Truck A", "23456789 (not in the crew master)",
                    "00005678 (not in the car master)"}});
  cases.push_back(
      {"list --by driver" + Ini(), {"12345678 Taro", "23456789 (not in the crew master)"}});
  cases.push_back({"list --by car" + Ini(), {"00005678 (not in the car master)"}});
#endif
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    ASSERT_EQ(r.exit_code, 0) << c.args << "\n" << r.err;
    for (const std::string& s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    EXPECT_EQ(r.out.find("Unknown driver("), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(r.out.find("Unknown car("), std::string::npos) << c.args << "\n" << r.out;
  }
  const std::string html = dir_.ReadFile("r.html");
  EXPECT_NE(html.find("23456789 (not in the crew master)"), std::string::npos);
  EXPECT_EQ(html.find("Unknown driver("), std::string::npos);
  const std::string chart = dir_.ReadFile("c.svg");
  EXPECT_NE(chart.find("driver 23456789 (not in the crew master), car 00005678 (not in the car master)"),
            std::string::npos);
  // JSON and basic-info give the field as the record holds it.
  Result r = Run("basic-info " + Quote(unknown) + " --json" + Ini());
  EXPECT_NE(r.out.find("\"szDriverName\": \"Unknown driver(2345\""), std::string::npos) << r.out;

  // A record imported with other settings (no no-match text) says so too.
  dir_.WriteFile("plain.ini", "[PathName]\nFilePath=" + dir_.Path("log") + "\nDataFolder=" +
                                  dir_.Path("plain") + "\n[FileName]\nCrewMasterFile=Crew.csv\n"
                                  "CarMasterFile=Car.csv\n");
  const std::string plain = " --ini " + Quote(dir_.Path("plain.ini")) + " --log t";
  ASSERT_EQ(Run("simulate-card " + Quote(dir_.Path("card.img")) + " --days 2 --seed 7 --force")
                .exit_code,
            0);
  ASSERT_EQ(Run("import" + plain).exit_code, 0);
  r = Run("report " + Quote(RecordOf("34567890_", "plain")) + Ini());
  EXPECT_NE(r.out.find("34567890 (not in the crew master)"), std::string::npos) << r.out;

  // The import's summary names its drivers as the text does, in JSON too
  // (the pages show it).
  ASSERT_EQ(Run("simulate-card " + Quote(dir_.Path("card.img")) + " --days 2 --seed 7 --force")
                .exit_code,
            0);
  const Result imported = Run("import --json" + Ini());
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_NE(imported.out.find("\"code\": 23456789,\n      \"name\": \"(not in the crew master)\""),
            std::string::npos)
      << imported.out;
  EXPECT_EQ(imported.out.find("Unknown driver("), std::string::npos) << imported.out;
}

// The per-user settings file made on first use names the masters, so the
// names in the data folder's log folder are found without --ini.
TEST_F(CliClerkTest, ThePerUserSettingsFileFindsTheMasters) {
  // The user's data folder: ~/.local/share here, %APPDATA% on Windows.
  const std::string share = dir_.Path("home/.local/share");
#ifdef _WIN32
  saved_env_.Save("APPDATA");
  ::setenv("APPDATA", share.c_str(), 1);
#endif
  ASSERT_EQ(Run("settings").exit_code, 0);
  dir_.WriteFile("home/.local/share/mvra/log/Crew.csv", "12345678,Taro,x,Sales,y,1\n");
  dir_.WriteFile("home/.local/share/mvra/log/Car.csv", "4321,Truck A\n");
  ImportCard("");
  Result r = Run("report " + Quote(RecordOf("12345678_00004321_", "home/.local/share/mvra")));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("12345678 Taro"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("00004321 Truck A"), std::string::npos) << r.out;
#ifdef MVRA_HAVE_SQLITE  // mvra list goes through the catalog
  r = Run("list");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("12345678 Taro"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("00004321 Truck A"), std::string::npos) << r.out;
#endif
  // Without the car master, the import says so and what to do.
  std::filesystem::remove(dir_.Path("home/.local/share/mvra/log/Car.csv"));
  ASSERT_EQ(Run("simulate-card " + Quote(dir_.Path("card.img")) + " --days 1 --force").exit_code,
            0);
  r = Run("import");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("the car master " + share + "/mvra/log/Car.csv is not there"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("crew master"), std::string::npos) << r.err;
}

// Masters named in code page 932 are found by the name the library opens,
// and a folder of a master's name is no master.
TEST_F(CliClerkTest, TheImportNamesOnlyTheMastersThatAreNotThere) {
  // "乗務員.csv" and "車両.csv".
  const std::string crew = "\x8F\xE6\x96\xB1\x88\xF5.csv";
  const std::string car = "\x8E\xD4\x97\xBC.csv";
  dir_.WriteFile("log/" + crew, "12345678,Taro,x,Sales,y,1\r\n");
  dir_.WriteFile("lib.ini", "[PathName]\nFilePath=" + dir_.Path("log") + "\nDataFolder=" +
                                dir_.Path("data") + "\n[FileName]\nCrewMasterFile=" + crew +
                                "\nCarMasterFile=" + car + "\n");
  dir_.MakeFolder("log/" + car);
  const std::string image = dir_.Path("card.img");
  ASSERT_EQ(Run("simulate-card " + Quote(image) + " --days 1 --seed 7 --force").exit_code, 0);
  ::setenv("VEXIO_CARD", image.c_str(), 1);
  const Result r = Run("import" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("crew master"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the car master "), std::string::npos) << r.err;
}

// Every --json output parses (Python's own parser) and a second run of the
// same command on the same files prints the same bytes.
TEST_F(CliClerkTest, EveryJsonOutputIsValidAndStable) {
#ifdef _WIN32
  GTEST_SKIP() << "the JSON check runs python3 of the host";
#else
  // CI sets MVRA_REQUIRE_PYTHON=1: there the check runs, never skips.
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) {
    const char* required = std::getenv("MVRA_REQUIRE_PYTHON");
    if (required != nullptr && std::string(required) == "1") {
      FAIL() << "no python3, and MVRA_REQUIRE_PYTHON=1 (scripts/setup.sh installs it)";
    }
    GTEST_SKIP() << "no python3 (scripts/setup.sh installs it)";
  }
  const std::string image = dir_.Path("card.img");
  ASSERT_EQ(Run("simulate-card " + Quote(image) + " --days 2 --seed 7").exit_code, 0);
  ::setenv("VEXIO_CARD", image.c_str(), 1);
  auto valid = [&](const std::string& args, const std::string& json) {
    dir_.WriteFile("out.json", json);
    const std::string check = "python3 -m json.tool '" + dir_.Path("out.json") + "' >/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0) << args << "\n" << json;
  };
  Result r = Run("card --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  valid("card", r.out);
  r = Run("import --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  valid("import", r.out);
  const std::string record = Quote(RecordOf("23456789_00005678_"));
  const std::string saved = dir_.Path("card.sav");
  const std::vector<std::string> commands = {
      "report " + record + " --json",
      "report " + record + " --json --from '2024-04-01 08:20' --to '2024-04-01 08:30'",
      "basic-info " + record + " --json",
      "check " + Folder() + " --json",
      "list --json",
      "list --json --24h",
      "list --json --by day",
      "list --json --by car",
      "catalog --json",
      "export " + record + " --json",
      "export " + record + " --json --distribution",
  };
  for (const std::string& c : commands) {
    const Result first = Run(c + Ini());
    ASSERT_EQ(first.exit_code, 0) << c << "\n" << first.err;
    valid(c, first.out);
    const Result second = Run(c + Ini());
    if (c.rfind("catalog", 0) != 0) {  // the catalog's counts say what this run did
      EXPECT_EQ(second.out, first.out) << c;
    }
  }
  r = Run("settings " + Quote(dir_.Path("lib.ini")) + " --json");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  valid("settings", r.out);
#endif
}

// 0 success, 1 the work failed, 2 the command line is wrong, 3 nothing to
// do: the same answer from every command for the same situation, and a
// failure always says why on stderr.
TEST_F(CliClerkTest, ExitCodesMeanTheSameInEveryCommand) {
  ImportCard(Ini());
  const std::string record = Quote(RecordOf("12345678_00004321_"));
  const std::string svg = Quote(dir_.Path("x.svg"));
  dir_.WriteFile("notrec.bin", "hello, not a record\n");
  const std::string full = dir_.ReadFile(RecordOf("12345678_00004321_").substr(dir_.path().size() + 1));
  dir_.WriteFile("cut.bin", full.substr(0, full.size() / 3));
  const std::string later = " --from 2030-01-01";
  const std::string earlier = " --to 2000-01-01";
  struct Case {
    std::string args;
    int exit_code;
  } cases[] = {
      // No data in the window asked for.
      {"report " + record + later, 3},
      {"report " + record + earlier, 3},
      {"chart " + record + " --svg " + svg + later, 3},
      {"export " + record + " --csv" + later, 3},
      {"export " + record + " --json" + earlier, 3},
      {"export " + record + " --csv --distribution" + later, 3},
      // The card was imported: it holds no recording.
      {"import", 3},
      // Files that are not record files, whole or cut.
      {"report " + Quote(dir_.Path("notrec.bin")), 1},
      {"report " + Quote(dir_.Path("cut.bin")), 1},
      {"chart " + Quote(dir_.Path("cut.bin")) + " --svg " + svg, 1},
      {"export " + Quote(dir_.Path("notrec.bin")) + " --csv", 1},
      {"basic-info " + Quote(dir_.Path("cut.bin")), 1},
      {"import-file " + Quote(dir_.Path("notrec.bin")), 1},
      {"check " + Quote(dir_.Path("notrec.bin")), 1},
      {"report " + Quote(dir_.Path("missing.bin")), 1},
      // A folder named but not there: a typo, not an empty fleet.
      {"list " + Quote(dir_.Path("no-such-folder")), 1},
      {"catalog " + Quote(dir_.Path("no-such-folder")), 1},
      {"check " + Quote(dir_.Path("no-such-folder")), 1},
      {"export " + record + " --csv -o " + Quote(dir_.Path("no-such-folder/x.csv")), 1},
      // Command lines that are wrong.
      {"report", 2},
      {"export " + record, 2},
      {"list --by week", 2},
      {"check " + record + " --speed-limit fast", 2},
      {"report " + record + " --from yesterday", 2},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args + Ini());
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args << "\n" << r.err;
    EXPECT_NE(r.err, "") << c.args;
  }
  EXPECT_FALSE(dir_.Exists("x.svg"));
}

// Texts inside a record file may hold escape sequences, a DEL or C0
// controls; none reaches the terminal as it stands, and JSON gives each as
// a \u escape. The bytes are put into the file itself, as a file from
// elsewhere would hold them, so that no command line carries them.
TEST_F(CliClerkTest, ControlCharactersInRecordTextsNeverReachTheTerminal) {
  ImportCard(Ini());
  const std::string good = RecordOf("12345678_00004321_");
  const std::string record = Quote(good);
  ASSERT_EQ(Run("basic-info " + record + " --set szEtcTollName1=A@@@@@B" + Ini()).exit_code, 0);
  const std::string local = good.substr(dir_.path().size() + 1);
  std::string bytes = dir_.ReadFile(local);
  const std::size_t at = bytes.find("A@@@@@B");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 7, "A\x1B[2J\x7F\x07" "B");
  dir_.WriteFile(local, bytes);
  const std::string commands[] = {
      "report " + record,
      "report " + record + " --json",
      "basic-info " + record,
      "basic-info " + record + " --json",
      "check " + record,
      "report " + record + " -o " + Quote(dir_.Path("odd.html")),
  };
  for (const std::string& c : commands) {
    const Result r = Run(c + Ini());
    EXPECT_EQ(r.exit_code, 0) << c << "\n" << r.err;
    for (const char control : {'\x1B', '\x7F', '\x07'}) {
      EXPECT_EQ(r.out.find(control), std::string::npos) << c << "\n" << r.out;
      EXPECT_EQ(r.err.find(control), std::string::npos) << c << "\n" << r.err;
    }
  }
  const Result text = Run("basic-info " + record + Ini());
  EXPECT_NE(text.out.find("\nszEtcTollName1=A\\x1B[2J\\x7F\\x07B\n"), std::string::npos)
      << text.out;
  const Result json = Run("basic-info " + record + " --json" + Ini());
  EXPECT_NE(json.out.find("\"szEtcTollName1\": \"A\\u001B[2J\\u007F\\u0007B\""),
            std::string::npos)
      << json.out;
  const std::string html = dir_.ReadFile("odd.html");
  for (const char control : {'\x1B', '\x7F', '\x07'}) {
    EXPECT_EQ(html.find(control), std::string::npos) << "a control byte in the HTML report";
  }
}

// File names (from the user or from a folder) may hold escape sequences;
// none reaches the terminal as it stands.
TEST_F(CliClerkTest, ControlCharactersInFileNamesNeverReachTheTerminal) {
#ifdef _WIN32
  GTEST_SKIP() << "file names holding control characters cannot exist on Windows, nor pass "
                  "through cmd.exe";
#endif
  ImportCard(Ini());
  const std::string good = RecordOf("12345678_00004321_");
  const std::string bytes = dir_.ReadFile(good.substr(dir_.path().size() + 1));
  dir_.MakeFolder("odd");
  dir_.WriteFile("odd/e\x1B[31mx.bin", bytes);
  dir_.WriteFile("odd/n\x1B]0;t\x07.bin", "not a record");
  const std::string record = Quote(dir_.Path("odd/e\x1B[31mx.bin"));
  const std::string broken = Quote(dir_.Path("odd/n\x1B]0;t\x07.bin"));
  const std::string odd = Quote(dir_.Path("odd"));
  const std::string commands[] = {
      "report " + record,
      "report " + record + " --from 2030-01-01",
      "report " + broken,
      "basic-info " + record,
      "basic-info " + broken,
      "chart " + record + " --svg " + Quote(dir_.Path("x.svg")),
      "chart " + broken + " --svg " + Quote(dir_.Path("x.svg")),
      "export " + broken + " --csv",
      "export " + record + " --csv --from 2030-01-01",
      "check " + odd,
      "check " + odd + " --json",
      "list " + odd,
      "list " + odd + " --json",
      "catalog " + odd,
      "import-file " + broken,
      "report " + odd + " -o " + Quote(dir_.Path("odd.html")),
      "report " + record + " --json",
  };
  for (const std::string& c : commands) {
    const Result r = Run(c + Ini());
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << c << "\n" << r.out;
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << c << "\n" << r.err;
    EXPECT_EQ(r.err.find('\x07'), std::string::npos) << c << "\n" << r.err;
  }
  const Result r = Run("report " + broken + Ini());
  EXPECT_NE(r.err.find("n\\x1B]0;t\\x07.bin is not a record file"), std::string::npos) << r.err;
}

// The card table: a slot name from the card that shows wider than the
// column (escaped, or Japanese) widens the column for every row.
TEST_F(CliClerkTest, CardTableStaysAlignedWithOddSlotNames) {
  const std::string image = dir_.Path("card.img");
  ASSERT_EQ(Run("make-card " + Quote(image)).exit_code, 0);
  std::string bytes = dir_.ReadFile("card.img");
  const std::string name = "\x1B[2J\x83\x5C\x83\x5C";  // ESC [ 2 J, then two "so"
  bytes.replace(0x80000 + 0x40, name.size(), name);
  dir_.WriteFile("card.img", bytes);
  ::setenv("VEXIO_CARD", image.c_str(), 1);
  const Result r = Run("card" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1) {
    lines.push_back(r.out.substr(at, nl - at));
  }
  ASSERT_GE(lines.size(), 7u) << r.out;
  // Header and rows: "0x" of START at one column of the terminal.
  auto column_of_start = [](const std::string& line) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      if (line.compare(i, 2, "0x") == 0 || line.compare(i, 5, "START") == 0) return columns;
      if ((c & 0xC0) == 0x80) continue;  // a UTF-8 follower
      columns += c >= 0xE0 ? 2 : 1;      // the katakana here are wide
    }
    return std::string::npos;
  };
  const std::size_t at = column_of_start(lines[4]);
  EXPECT_NE(at, std::string::npos) << lines[4];
  for (std::size_t k = 5; k < lines.size(); ++k) {
    EXPECT_EQ(column_of_start(lines[k]), at) << r.out;
  }
  EXPECT_NE(r.out.find("\\x1B[2J\xE3\x82\xBD\xE3\x82\xBD"), std::string::npos) << r.out;
}

// Rule names and times of the HTML report's tables keep to one line (no
// "speedi ng"); only file names may break anywhere.
TEST_F(CliClerkTest, HtmlReportKeepsRuleNamesAndTimesOnOneLine) {
  ImportCard(Ini());
  const Result r = Run("report " + Folder() + " -o " + Quote(dir_.Path("r.html")) + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string html = dir_.ReadFile("r.html");
  EXPECT_NE(html.find("td.rule, td.time"), std::string::npos);
  EXPECT_NE(html.find("white-space: nowrap"), std::string::npos);
  EXPECT_EQ(html.find("\ntd { overflow-wrap: anywhere"), std::string::npos);
  // The simulated fleet speeds on its first day.
  // Each rule links to its record's page.
  EXPECT_GT(Count(html, "\">speeding</a></td><td class=\"time\">2024-04-"), 0u);
  EXPECT_NE(html.find("<tr><td class=\"rule\">continuous-driving</td>"), std::string::npos);
  EXPECT_GT(Count(html, "<span class=\"value\">"), 0u);
  EXPECT_EQ(Count(html, "<tr class=\"speeding\"><td class=\"rule\">"), Count(html, "<tr class=\"speeding\">"))
      << "a finding row whose rule may wrap";
  EXPECT_EQ(r.out.find("record files, 1 findings"), std::string::npos) << r.out;
}

// A driver status the library cannot carry as 10000 + n arrives as 10000:
// said in words, with what to do.
TEST_F(CliClerkTest, AnUnexpectedDriverStatusIsSaidInWords) {
  const std::string image = dir_.Path("card.img");
  ASSERT_EQ(Run("make-card " + Quote(image)).exit_code, 0);
  ::setenv("VEXIO_CARD", image.c_str(), 1);
  ::setenv("VEXIO_FAULT", "read=-5", 1);
  Result r = Run("card" + Ini());
  ::unsetenv("VEXIO_FAULT");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("status 10000: the card reader driver reported an unexpected status"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("what to do: take the card out"), std::string::npos) << r.err;
  EXPECT_EQ(Count(r.err, "slot 1"), 1u) << r.err;
}

// A card whose directory lists an area past the card keeps its recording
// through a failed import (2020); init-card does not take it for an empty
// card and erase it, unless --force saves an image first.
TEST_F(CliClerkTest, InitCardRefusesACardWithADamagedDirectory) {
  const std::string image = dir_.Path("card.img");
  ASSERT_EQ(Run("simulate-card " + Quote(image) + " --days 2 --seed 7").exit_code, 0);
  std::string bytes = dir_.ReadFile("card.img");
  const std::size_t speed_end = 0x80000 + 0x20 + 20;  // slot 0's last byte
  bytes.replace(speed_end, 4, std::string("\x7F\xFF\xFF\xFF", 4));
  dir_.WriteFile("card.img", bytes);
  ::setenv("VEXIO_CARD", image.c_str(), 1);
  Result r = Run("import" + Ini());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("status 2020"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the card keeps its recording"), std::string::npos) << r.err;
  r = Run("init-card --driver-code 5" + Ini());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("the directory of the card in slot 1 is damaged: slot 0 (DIGI_SPDDAT) "
                       "ends past the card"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(dir_.ReadFile("card.img") == bytes) << "the card was changed";
  // A card as the recorder leaves it is no damaged card.
  ASSERT_EQ(Run("simulate-card " + Quote(image) + " --days 2 --seed 7 --force").exit_code, 0);
  ASSERT_EQ(Run("import" + Ini()).exit_code, 0);
  r = Run("init-card --driver-code 5" + Ini());
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
}  // namespace mvra
