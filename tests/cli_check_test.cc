// `mvra check` end to end: a card recorded with every finding at a known
// time and, beside each, the same situation just inside the rule; the card
// is imported and the record files checked as the office would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "card_image.h"
#include "rule_recording.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using Result = test::CliResult;

class CliCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteCliSettings(dir_, {.crew = "11111111,Taro,x,Sales,y,1\r\n",
                                  .cars = "1001,Truck A\r\n",
                                  .extra = "[Setting]\nStopTime=10\n"});
    const std::string image = dir_.Path("card.img");
    ASSERT_TRUE(sim::MakeRecorderCard(sim::RuleRecording()).SaveTo(image));
    ::setenv("VEXIO_CARD", image.c_str(), 1);
    const Result r = Run("import" + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ::unsetenv("VEXIO_CARD");
  }

  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  std::string Data() { return "'" + dir_.Path("data") + "'"; }
  // A record file's path as the application names it on this system.
  std::string Record(const std::string& day_and_name) {
    std::string path = dir_.Path("data") + "/Data/Public/RecData/" + day_and_name;
#ifdef _WIN32
    std::replace(path.begin() + dir_.Path("data").size(), path.end(), '/', '\\');
#endif
    return path;
  }

  Result Run(const std::string& args) { return test::RunCli(dir_, args); }

  // The findings of `check --json` as "rule driver car start end value unit file" lines.
  static std::vector<std::string> Findings(const std::string& json) {
    static const std::regex kFinding(
        "\\{\\s*\"rule\": \"([a-z-]+)\",\\s*\"driver\": (\\d+),\\s*\"car\": (\\d+),\\s*"
        "\"start\": \"([^\"]+)\",\\s*\"end\": \"([^\"]+)\",\\s*\"value\": (-?[0-9.]+),\\s*"
        "\"unit\": \"([^\"]*)\",\\s*\"file\": \"([^\"]+)\"\\s*\\}");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), kFinding);
         it != std::sregex_iterator(); ++it) {
      const std::smatch& m = *it;
      std::string file = m[8].str();  // JSON writes a backslash twice
      for (std::size_t at = 0; (at = file.find("\\\\", at)) != std::string::npos; ++at) {
        file.erase(at, 1);
      }
      out.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " " +
                    m[5].str() + " " + m[6].str() + " " + m[7].str() + " " + file);
    }
    return out;
  }

  test::TempDir dir_;
};

TEST_F(CliCheckTest, EveryFindingAtItsTimeAndNoneWhereTheRulesHold) {
  const Result r = Run("check " + Data() + " --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string a1 = Record("20240401/11111111_00001001_001.bin");
  const std::string a3 = Record("20240401/11111111_00001001_003.bin");
  const std::string a4 = Record("20240402/11111111_00001001_001.bin");
  const std::string b5 = Record("20240405/22222222_00002002_001.bin");
  const std::vector<std::string> expected = {
      // A stop of 9:59 is no break: 4:09:59 of driving before the 30 minutes.
      "continuous-driving 11111111 1001 2024-04-01T06:00:00 2024-04-01T10:09:58.5 4.16 h " + a1,
      "binding-time 11111111 1001 2024-04-01T06:00:00 2024-04-01T19:38:20.5 13.63 h " + a1,
      // 10.5 s over the limit; the 10 s at 19:10:10.5 are not.
      "speeding 11111111 1001 2024-04-01T19:05:00 2024-04-01T19:05:10 95.0 km/h " + a3,
      // 10:00.5 of idling; the 10:00 after it are not.
      "idling 11111111 1001 2024-04-01T19:15:20.5 2024-04-01T19:25:20.5 10.0 min " + a3,
      "rest 11111111 1001 2024-04-01T19:38:21 2024-04-02T04:59:59.5 9.36 h " + a3,
      "suspect-data 11111111 1001 2024-04-02T05:30:00 2024-04-02T05:30:04.5 210.0 km/h " + a4,
      // Only the middle one of three 10-hour days averages over 9 h both ways.
      "daily-driving 22222222 2002 2024-04-05T00:00:00 2024-04-05T23:59:59.5 10.00 h " + b5,
  };
  EXPECT_EQ(Findings(r.out), expected) << r.out;
  EXPECT_NE(r.out.find("\"speeding\": {\n      \"limit_kmh\": 90,\n      \"longer_than_s\": 10"),
            std::string::npos)
      << r.out;
}

// A file that cannot be checked is named in the JSON, and the exit status
// says the check is not complete.
TEST_F(CliCheckTest, UnreadableFilesAreListedAndFailTheCheck) {
  dir_.WriteFile("data/Data/Public/RecData/20240401/99999999_00000001_001.bin", "not a record");
  const Result r = Run("check " + Data() + " --json --no-catalog" + Ini());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(Findings(r.out).size(), 7u) << r.out;
  const std::size_t list = r.out.find("\"unreadable\": [");
  ASSERT_NE(list, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("99999999_00000001_001.bin\",\n      \"status\": 3003", list),
            std::string::npos)
      << r.out;
}

TEST_F(CliCheckTest, TextReportShowsTheRulesTheStretchesAndNamedFindings) {
  // The path as the import lists it, with the library's backslashes.
  const Result r = Run("check '" + dir_.Path("data") +
                       "\\Data\\Public\\RecData\\20240401\\11111111_00001001_002.bin'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Every rule with its default and its option.
  for (const char* line :
       {"continuous-driving  driving over 4 h without breaks totalling 30 min, each break at "
        "least 10 min",
        "speeding            over 90 km/h for longer than 10 s  [--speed-limit, --speeding-time]",
        "rest                rest between working days under 11 h  [--rest]"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  // Exactly 4 h of driving with a 10:00 break: shown as a stretch, no finding.
  EXPECT_NE(r.out.find("  driver 11111111 Taro, car 00001001 Truck A, 2024-04-01 11:30:00 to "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  continuous driving 2024-04-01 11:30:00 to 2024-04-01 15:39:59.5: "
                       "4:00:00, breaks 0:10:00\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("findings: 0\n"), std::string::npos) << r.out;
}

TEST_F(CliCheckTest, OptionsFiltersAndWindowChangeWhatIsFound) {
  // A lower limit makes the exact 4 h a finding too. A break minimum of 9
  // minutes does not shorten the first stretch: with a StopTime of 10 the
  // library's stop search never reports the 9:59 stop.
  Result r = Run("check " + Data() + " --json --driver 11111111 --continuous-driving 3h59m"
                 " --break-minimum 9" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> found = Findings(r.out);
  int continuous = 0;
  for (const std::string& f : found) {
    EXPECT_EQ(f.find("22222222"), std::string::npos) << f;
    if (f.rfind("continuous-driving", 0) == 0) ++continuous;
  }
  EXPECT_EQ(continuous, 2) << r.out;

  r = Run("check " + Data() + " --json --car 2002 --from '2024-04-06 00:00' " + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Findings(r.out).empty()) << r.out;  // day 6 alone averages 5 h with day 5 unseen

  r = Run("check " + Data() + " --json --speed-limit 50 --speeding-time 1h --suspect-speed 220" +
          Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string rules;
  for (const std::string& f : Findings(r.out)) rules += f.substr(0, f.find(' ')) + ",";
  // 60 km/h for 2 h and more is speeding now; 210 km/h is no longer suspect.
  EXPECT_NE(rules.find("speeding"), std::string::npos) << r.out;
  EXPECT_EQ(rules.find("suspect-data"), std::string::npos) << r.out;
}

TEST_F(CliCheckTest, TheCatalogAnswersAsADecodeOfEveryRecordDoes) {
  // The import catalogued the records with their rule data; --no-catalog
  // decodes every one. Limits of the record alone other than the defaults,
  // and windows that cut records, make the check decode those records.
  const std::string a1 = "'" + Record("20240401/11111111_00001001_001.bin") + "'";
  const std::string a3 = "'" + Record("20240401/11111111_00001001_003.bin") + "'";
  const std::string variants[] = {
      Data(),
      Data() + " --json",
      Data() + " --driver 11111111 --json",
      Data() + " --car 2002",
      Data() + " --from '2024-04-01 00:00' --to '2024-04-02 23:59:59'",
      Data() + " --from '2024-04-01 12:00' --json",
      Data() + " --to '2024-04-05 12:00' --json",
      Data() + " --speed-limit 80 --json",
      Data() + " --idling 5m --suspect-speed 150",
      Data() + " --continuous-driving 3h59m --break-minimum 9 --break-total 20m --rest 12h"
               " --daily-driving 8h --weekly-driving 30h --binding-time 10h --json",
      a3 + " " + a1,
  };
  for (const std::string& v : variants) {
    const Result cached = Run("check " + v + Ini());
    const Result decoded = Run("check " + v + " --no-catalog" + Ini());
    EXPECT_EQ(cached.exit_code, 0) << v << "\n" << cached.err;
    EXPECT_EQ(cached.exit_code, decoded.exit_code) << v;
    EXPECT_EQ(cached.out, decoded.out) << v;
    EXPECT_EQ(cached.err, decoded.err) << v;
  }
}

TEST_F(CliCheckTest, BadArgumentsAndFilesAreRefusedWithTheReason) {
  struct Case {
    std::string args;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"check", 2, "a RECORD file or FOLDER expected"},
      {"check " + Data() + " --speed-limit 0", 2, "--speed-limit is 1 to 3000 km/h"},
      {"check " + Data() + " --rest 11x", 2, "--rest is a duration in whole minutes"},
      {"check " + Data() + " --speeding-time 0", 2, "--speeding-time is a duration"},
      {"check " + Data() + " --driver 123456789", 2, "--driver is a code of 0 to 99999999"},
      {"check '" + dir_.Path("nothing") + "'", 1, "no such file or folder"},
      {"check '" + dir_.Path("lib.ini") + "'", 1, "is not a readable record file"},
      {"check " + Data() + " --driver 99999999", 3, "no operation record file matches"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args + Ini());
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
  }
}

}  // namespace
}  // namespace mvra

namespace mvra {
namespace {

// `mvra report ... -o FILE.html` over the same recording: the file stands
// alone and holds what the office reads.
class CliHtmlReportTest : public CliCheckTest {
 protected:
  static int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1)) {
      ++n;
    }
    return n;
  }
};

TEST_F(CliHtmlReportTest, OnePageARecordAndADriverDayWithTheFindingsMarked) {
  const std::string out = dir_.Path("office.html");
  const Result r = Run("report " + Data() + " -o '" + out + "'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string html = dir_.ReadFile("office.html");
  ASSERT_FALSE(html.empty());
  // Seven operations and, per day of driving, a 24-hour day file.
  const int records = Count(html, "<section class=\"record\"");
  EXPECT_GE(records, 7);
  EXPECT_EQ(Count(html, "<svg class=\"chart\""), records);
  EXPECT_EQ(Count(html, "<table class=\"summary\""), records);
  EXPECT_NE(r.out.find("report written: " + out + " (" + std::to_string(records) +
                       " record files, 7 findings)"),
            std::string::npos)
      << r.out;
  // A page per driver and day: A on days 1 and 2, B on days 4 to 6.
  for (const char* day : {"day-11111111-2024-04-01", "day-11111111-2024-04-02",
                          "day-22222222-2024-04-04", "day-22222222-2024-04-05",
                          "day-22222222-2024-04-06"}) {
    EXPECT_EQ(Count(html, std::string("<section class=\"day\" id=\"") + day + "\""), 1) << day;
  }
  EXPECT_EQ(Count(html, "<section class=\"day\""), 5);
  // The marks: one stretch over 4 h, one speeding, the limit on every chart.
  EXPECT_EQ(Count(html, "<rect class=\"continuous\""), 1);
  EXPECT_EQ(Count(html, "<rect class=\"speeding\""), 1);
  EXPECT_EQ(Count(html, "<line class=\"limit\""), records);
  EXPECT_GE(Count(html, "<rect class=\"stop\""), 7);
  EXPECT_GE(Count(html, "<table class=\"heatmap\""), 7);
  // Names from the masters beside the codes; 24-hour pages say they have no engine data.
  EXPECT_NE(html.find("11111111 Taro"), std::string::npos);
  EXPECT_NE(html.find("00001001 Truck A"), std::string::npos);
  EXPECT_NE(html.find("no engine data: a 24-hour record holds speed and distance only"),
            std::string::npos);
  // Nothing to fetch and nothing to run.
  EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'"),
            std::string::npos);
  for (const char* never : {"http:", "https:", "<script", " src="}) {
    EXPECT_EQ(html.find(never), std::string::npos) << never;
  }
  // Links go only within the document, each to an anchor it holds.
  static const std::regex kLink(" href=\"([^\"]*)\"");
  int links = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), kLink);
       it != std::sregex_iterator(); ++it, ++links) {
    const std::string target = (*it)[1].str();
    ASSERT_EQ(target.rfind('#', 0), 0u) << target;
    EXPECT_EQ(Count(html, " id=\"" + target.substr(1) + "\""), 1) << target;
  }
  EXPECT_GT(links, 0);
}

// The report's whole policy: nothing loads, nothing runs, only the
// report's own inline style applies.
constexpr const char* kPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'\">";

// Crew, car, post, second driver and toll names typed into a record reach
// the report as text: each markup character of each rendered field comes out as an
// entity, and no tag of theirs survives.
TEST_F(CliHtmlReportTest, HostileNamesInEveryFieldAreTextAndThePolicyIsWhole) {
  const std::string a1 = "'" + Record("20240401/11111111_00001001_001.bin") + "'";
  struct Field {
    const char* name;
    const char* label;  // what the field holds, between "<b>" and "&\""
  } fields[] = {
      {"szDriverName", "crew1"},    {"szCarName", "car1"},     {"szDriverPostName", "post"},
      {"szShareName", "share"},     {"szEtcTollName1", "toll1"},
      {"szEtcTollName2", "toll2"},  {"szEtcTollName3", "toll3"}, {"szEtcTollName4", "toll4"},
      {"szEtcTollName5", "toll5"},  {"szEtcTollName6", "toll6"}, {"szEtcTollName7", "toll7"},
      {"szEtcTollName8", "toll8"},
  };
  // Each field is set to a stand-in of the hostile text's length, which is
  // then put into the file's bytes, as a record from elsewhere would hold
  // it: no command line (nor cmd.exe) carries the markup.
  const auto stand_in = [](const Field& f) { return std::string("@@@") + f.label + "@@"; };
  std::string sets = " --set lShareCode=33333333";  // a second driver no master names
  for (const Field& f : fields) sets += std::string(" --set ") + f.name + "=" + stand_in(f);
  Result r = Run("basic-info " + a1 + sets + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string local = Record("20240401/11111111_00001001_001.bin").substr(dir_.path().size() + 1);
  std::string bytes = dir_.ReadFile(local);
  for (const Field& f : fields) {
    const std::size_t at = bytes.find(stand_in(f));
    ASSERT_NE(at, std::string::npos) << f.name;
    bytes.replace(at, stand_in(f).size(), std::string("<b>") + f.label + "&\"");
  }
  dir_.WriteFile(local, bytes);
  // The masters no longer name these codes, so the names the record holds
  // are the ones shown.
  test::WriteCliSettings(dir_, {.extra = "[Setting]\nStopTime=10\n"});

  const std::string out = dir_.Path("hostile.html");
  r = Run("report " + Data() + " -o '" + out + "'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string html = dir_.ReadFile("hostile.html");
  ASSERT_FALSE(html.empty());
  EXPECT_EQ(Count(html, "<b>"), 0) << "a name's tag reached the page";
  EXPECT_EQ(Count(html, "&\""), 0);
  for (const Field& f : fields) {
    EXPECT_GE(Count(html, std::string("&lt;b&gt;") + f.label + "&amp;&quot;"), 1) << f.name;
  }
  // The record's names stand on its own page and on its driver's day.
  EXPECT_GE(Count(html, "11111111 &lt;b&gt;crew1&amp;&quot;"), 2);
  EXPECT_GE(Count(html, "00001001 &lt;b&gt;car1&amp;&quot;"), 2);

  // One policy, whole, and nothing after it can widen it.
  EXPECT_EQ(Count(html, kPolicy), 1);
  EXPECT_EQ(Count(html, "Content-Security-Policy"), 1);
  EXPECT_LT(html.find(kPolicy), html.find("<style>"));
}

TEST_F(CliHtmlReportTest, FiltersNarrowTheReportAndBadCallsWriteNothing) {
  const std::string out = dir_.Path("b.html");
  Result r = Run("report " + Data() + " -o '" + out + "' --driver 22222222 --from '2024-04-05 00:00' "
                 "--to '2024-04-05 23:59'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string html = dir_.ReadFile("b.html");
  EXPECT_EQ(Count(html, "<section class=\"day\""), 1);
  EXPECT_EQ(Count(html, "11111111"), 0);
  EXPECT_NE(html.find("Period: 2024-04-05 00:00:00 to 2024-04-05 23:59:00."), std::string::npos);

  for (const std::string& args : {Data() + " -o" + Ini(), Data() + Ini() + " -o"}) {
    r = Run("report " + args);
    EXPECT_EQ(r.exit_code, 2) << args << "\n" << r.err;
  }
  r = Run("report " + Data() + " -o '" + dir_.Path("none.html") + "' --driver 99" + Ini());
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.err.find("no record file matches"), std::string::npos) << r.err;
  EXPECT_FALSE(dir_.Exists("none.html"));
  r = Run("report " + Data() + " -o '" + dir_.Path("no/such/folder/x.html") + "'" + Ini());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

// The day at a glance on driver A's first day, from the recording's known
// times: the three operations with their breaks, the gaps between them,
// rest before and after; each record drawn and linked to its page.
TEST_F(CliHtmlReportTest, TheDayTimelineShowsTheRecordedDrivingBreaksAndRest) {
  const std::string out = dir_.Path("office.html");
  const Result r = Run("report " + Data() + " -o '" + out + "'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string html = dir_.ReadFile("office.html");
  const std::size_t day = html.find("<section class=\"day\" id=\"day-11111111-2024-04-01\"");
  ASSERT_NE(day, std::string::npos);
  const std::size_t from = html.find("<svg class=\"timeline\"", day);
  ASSERT_NE(from, std::string::npos);
  const std::string svg = html.substr(from, html.find("</svg>", from) - from);
  static const std::regex kSegment("<rect class=\"(driving|stop|break|rest)\"[^>]*><title>([^<]*)</title>");
  std::vector<std::string> segments;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kSegment);
       it != std::sregex_iterator(); ++it) {
    segments.push_back((*it)[2].str());
  }
  const std::vector<std::string> expected = {
      "rest 00:00:00 to 06:00:00 (6:00:00)",
      // The stop of 9:59 is shorter than StopTime: it counts with the driving, as in the rules.
      "driving 06:00:00 to 10:09:59 (4:09:59)",
      "break 10:09:59 to 10:39:59 (0:30:00)",
      "driving 10:39:59 to 10:49:59 (0:10:00)",
      "stop 10:49:59 to 10:50:59 (0:01:00)",  // the standstill the record ends in
      "break 10:50:59 to 11:30:00 (0:39:01)",  // between two records
      "driving 11:30:00 to 13:30:00 (2:00:00)",
      "break 13:30:00 to 13:40:00 (0:10:00)",
      "driving 13:40:00 to 15:40:00 (2:00:00)",
      "break 15:40:00 to 16:10:00 (0:30:00)",
      "driving 16:10:00 to 16:20:00 (0:10:00)",
      "stop 16:20:00 to 16:21:00 (0:01:00)",
      "break 16:21:00 to 19:00:00 (2:39:00)",
      "driving 19:00:00 to 19:15:20.5 (0:15:20.5)",
      "break 19:15:20.5 to 19:25:21 (0:10:00.5)",  // idling, standing
      "driving 19:25:21 to 19:26:21 (0:01:00)",
      "break 19:26:21 to 19:36:21 (0:10:00)",
      "driving 19:36:21 to 19:37:21 (0:01:00)",
      "stop 19:37:21 to 19:38:21 (0:01:00)",
      "rest 19:38:21 to 24:00:00 (4:21:39)",
  };
  EXPECT_EQ(segments, expected) << svg;
  // The records in time order, each a link to its page; the findings of the day marked.
  static const std::regex kRecord("<a href=\"#(record-\\d+)\"><rect class=\"record\"[^>]*><title>([^ ]+) ");
  std::vector<std::string> records;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kRecord);
       it != std::sregex_iterator(); ++it) {
    records.push_back((*it)[2].str());
    EXPECT_NE(html.find("<section class=\"record\" id=\"" + (*it)[1].str() + "\""),
              std::string::npos)
        << (*it)[1].str();
  }
  EXPECT_EQ(records, (std::vector<std::string>{"11111111_00001001_001.bin",
                                               "11111111_00001001_002.bin",
                                               "11111111_00001001_003.bin"}));
  for (const char* rule : {"continuous-driving", "binding-time", "speeding", "idling", "rest"}) {
    EXPECT_NE(svg.find(std::string("<rect class=\"finding ") + rule + "\""), std::string::npos)
        << rule;
  }
}

// The printed report's order, header and stamps: the findings counted on
// the first page, the driver-day pages before the record pages, each
// finding's link an anchor of the document; --summary leaves the record
// pages out and links each finding to its day page instead.
TEST_F(CliHtmlReportTest, PagesInOrderWithHeaderStampsAndLinksThatResolve) {
  static const std::regex kLink(" href=\"#([^\"]*)\"");
  static const std::regex kSection("<section class=\"(day|record)\" id=\"([^\"]+)\"");
  struct Case {
    const char* name;
    std::string settings;  // added to the settings file
    const char* options;
    std::string office;    // as the page style holds it
    std::string left, right;
    bool records;
  };
  const Case cases[] = {
      {"defaults", "", "", "\"\"", "\xE9\x81\x8B\xE8\xA1\x8C\xE7\xAE\xA1\xE7\x90\x86\xE8\x80\x85",
       "\xE9\x81\x8B\xE8\xA1\x8C\xE8\x80\x85", true},
      {"from the settings, summary",
       "[Report]\nOffice=\"</style><b>\" & North\n[General]\nLeftStamp=Manager\nRightStamp=Clerk\n",
       " --summary", "\"\\22 \\3c /style\\3e \\3c b\\3e \\22  \\26  North\"", "Manager", "Clerk", false},
  };
  for (const Case& c : cases) {
    dir_.WriteFile("print.ini", dir_.ReadFile("lib.ini") + "\n" + c.settings);
    const Result r = Run("report " + Data() + " -o '" + dir_.Path("p.html") + "' --force" +
                         c.options + " --ini '" + dir_.Path("print.ini") + "' --log t");
    ASSERT_EQ(r.exit_code, 0) << c.name << r.err;
    const std::string html = dir_.ReadFile("p.html");
    EXPECT_NE(html.find("@top-left { content: " + c.office + ";"), std::string::npos)
        << c.name << html.substr(0, 600);
    EXPECT_NE(html.find("page \" counter(page) \" of \" counter(pages)"), std::string::npos) << c.name;
    EXPECT_EQ(html.find("<b>"), std::string::npos) << c.name;
    EXPECT_EQ(Count(html, "<table class=\"stamps\"><tr><th><span lang=\"ja\">" + c.left +
                              "</span></th><th><span lang=\"ja\">" + c.right + "</span></th>"),
              5)
        << c.name;
    // The first page counts findings per driver and rule.
    EXPECT_NE(html.find("<table class=\"counts\">"), std::string::npos) << c.name;
    EXPECT_LT(html.find("<table class=\"counts\">"), html.find("<section")) << c.name;
    // Day pages first, then (unless a summary) the record pages.
    std::string order;
    std::vector<std::string> ids;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), kSection);
         it != std::sregex_iterator(); ++it) {
      const char kind = (*it)[1].str()[0];
      if (order.empty() || order.back() != kind) order += kind;
      ids.push_back((*it)[2].str());
    }
    EXPECT_EQ(order, c.records ? "dr" : "d") << c.name;
    int finding_links = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), kLink);
         it != std::sregex_iterator(); ++it) {
      EXPECT_EQ(Count(html, " id=\"" + (*it)[1].str() + "\""), 1) << c.name << " " << (*it)[1].str();
    }
    for (const char* rule : {"continuous-driving", "speeding", "rest", "daily-driving"}) {
      const std::string cell = "<tr class=\"" + std::string(rule) + "\"><td class=\"rule\"><a href=\"#";
      finding_links += static_cast<int>(Count(html, cell));
      EXPECT_GT(Count(html, cell + (c.records ? "record-" : "day-")), 0) << c.name << " " << rule;
    }
    EXPECT_GT(finding_links, 0);
  }
}

}  // namespace
}  // namespace mvra
