// What list, check and report -o work on, end to end: a record file counts
// once however often and however it is named, an operation counts once
// however many files hold it (the copy a person edited before the one an
// import wrote again), and what was left out is said: copies set aside,
// files gone while the command ran, files that cannot be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "card_image.h"
#include "rule_recording.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

namespace fs = std::filesystem;
using Result = test::CliResult;
using test::Count;
using test::Lines;

class CliRecordSetTest : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteCliSettings(dir_, {.crew = "11111111,Taro,x,Sales,y,1\r\n",
                                  .cars = "1001,Truck A\r\n",
                                  .extra = "[Setting]\nStopTime=10\n"});
    // The card as recorded, kept so that it can be imported again: an
    // import starts the card's next recording period.
    ASSERT_TRUE(sim::MakeRecorderCard(sim::RuleRecording()).SaveTo(dir_.Path("recorded.img")));
    Import();
  }
  void TearDown() override { ::unsetenv("VEXIO_CARD"); }

  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  std::string Data() { return "'" + dir_.Path("data") + "'"; }
  std::string Record(const std::string& day_and_name) {
    return dir_.Path("data") + "/Data/Public/RecData/" + day_and_name;
  }
  Result Run(const std::string& args, const std::string& tag = "") {
    return test::RunCli(dir_, args, tag);
  }

  // Imports the recorded card; returns what the import printed.
  std::string Import() {
    fs::copy_file(dir_.Path("recorded.img"), dir_.Path("card.img"),
                  fs::copy_options::overwrite_existing);
    ::setenv("VEXIO_CARD", dir_.Path("card.img").c_str(), 1);
    const Result r = Run("import" + Ini());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ::unsetenv("VEXIO_CARD");
    return r.out;
  }

  // The findings of `check --json`, one "rule start end value file" line
  // each; without `files`, "rule start end value".
  static std::vector<std::string> Findings(const std::string& json, bool files = true) {
    static const std::regex kFinding(
        "\"rule\": \"([a-z-]+)\",[^}]*\"start\": \"([^\"]+)\",\\s*\"end\": \"([^\"]+)\",\\s*"
        "\"value\": (-?[0-9.]+),[^}]*\"file\": \"([^\"]+)\"");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), kFinding);
         it != std::sregex_iterator(); ++it) {
      const std::smatch& m = *it;
      // A folder's walk joins names with the platform's separator, so one
      // file named directly and through its folder may differ in that alone.
      std::string file = m[5].str();
      for (std::size_t at; (at = file.find("\\\\")) != std::string::npos;) file.replace(at, 2, "/");
      out.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() +
                    (files ? " " + file : ""));
    }
    return out;
  }

  // The "N record files" of `report -o`.
  static std::string ReportCount(const std::string& out) {
    static const std::regex kWritten("\\((\\d+) record files?");
    std::smatch m;
    return std::regex_search(out, m, kWritten) ? m[1].str() : "<none>";
  }

  // The first page of a report: everything before the first record page.
  static std::string Cover(const std::string& html) {
    return html.substr(0, html.find("<section class=\"record\""));
  }

  // The members of a JSON document from `key` to the end of its array.
  static std::string Member(const std::string& json, const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\": [");
    if (at == std::string::npos) return "<absent>";
    return json.substr(at, json.find(']', at) - at + 1);
  }

  test::TempDir dir_;
};

// Driver A's first operation is edited, then the card imported again: the
// import keeps the edited copy beside the new one. Every command counts
// the operation once, from the edited copy, and names the new one as set
// aside.
TEST_F(CliRecordSetTest, AReimportAfterAnEditCountsTheEditedCopyOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "goes through mvra list: the Windows cross build has no SQLite catalog";
#endif
  const std::string edited = Record("20240401/11111111_00001001_001.bin");
  Result r = Run("basic-info '" + edited + "' --set szEtcTollName1=Bay" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string report = dir_.Path("r.html");
  const Result totals = Run("list --by driver --json" + Ini());
  const Result check = Run("check " + Data() + " --json" + Ini());
  const Result html = Run("report " + Data() + " --force -o '" + report + "'" + Ini());
  ASSERT_EQ(totals.exit_code, 0) << totals.err;
  ASSERT_EQ(check.exit_code, 0) << check.err;
  ASSERT_EQ(html.exit_code, 0) << html.err;
  ASSERT_EQ(Findings(check.out).size(), 7u) << check.out;

  const std::string again = Import();
  ASSERT_NE(again.find("older copies kept (edited by hand): 1\n" + edited + "\n"),
            std::string::npos)
      << again;
  // The same totals, findings and pages as before the second import.
  const auto totals_of = [](const std::string& json) { return Member(json, "totals"); };
  r = Run("list --by driver --json" + Ini());
  EXPECT_EQ(totals_of(r.out), totals_of(totals.out));
  const Result check_again = Run("check " + Data() + " --json" + Ini());
  EXPECT_EQ(check_again.exit_code, 0) << check_again.err;
  // Each finding once; those of the edited operation from the edited copy
  // (the others come from the files the import wrote now).
  EXPECT_EQ(Findings(check_again.out, false), Findings(check.out, false));
  EXPECT_EQ(Count(check_again.out, "\"file\": \"" + edited + "\""), 2u) << check_again.out;
  r = Run("report " + Data() + " --force -o '" + report + "'" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReportCount(r.out), ReportCount(html.out));
  const std::string cover = Cover(dir_.ReadFile("r.html"));

  // The new copy of the edited operation, which the import saved now, is
  // named as set aside in each output, once.
  r = Run("list --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string duplicates = Member(r.out, "duplicates");
  const std::regex kDuplicate("\"file\": \"([^\"]+)\",\\s*\"counted\": \"" + edited +
                              "\",\\s*\"counted_edited\": true");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(duplicates, m, kDuplicate)) << duplicates;
  const std::string set_aside = m[1].str();
  EXPECT_NE(again.find(set_aside + "\n"), std::string::npos) << "saved now: " << again;
  EXPECT_EQ(Count(duplicates, "\"file\""), 1u) << duplicates;
  EXPECT_EQ(Count(r.out, "\"file\": \"" + edited + "\""), 1u);
  EXPECT_EQ(Count(r.out, "\"file\": \"" + set_aside + "\""), 1u) << "only among duplicates";
  r = Run("list --by driver" + Ini());
  EXPECT_EQ(Count(r.out, "set aside: " + set_aside + " holds the same operation as " + edited +
                             " (edited by hand, it counts)"),
            1u)
      << r.out;
  EXPECT_NE(Member(check_again.out, "duplicates").find(set_aside), std::string::npos);
  r = Run("check " + Data() + Ini());
  EXPECT_EQ(Count(r.out, "set aside: " + set_aside), 1u) << r.out;
  EXPECT_EQ(Count(r.out, set_aside), 1u) << "checked once, from the edited copy";
  EXPECT_NE(cover.find(set_aside), std::string::npos);
}

// However a file is named again, every command takes it once.
TEST_F(CliRecordSetTest, AFileNamedTwiceCountsOnce) {
  const std::string a1 = "'" + Record("20240401/11111111_00001001_001.bin") + "'";
  const std::string day = dir_.Path("data") + "/Data/Public/RecData/20240401";
  struct Case {
    std::string names;
    std::string once;
  } cases[] = {
      {a1 + " " + a1, a1},
      {a1 + " '" + day + "/../20240401/11111111_00001001_001.bin'", a1},
      {a1 + " '" + day + "'", "'" + day + "'"},
      {Data() + " " + Data(), Data()},
      {Data() + " '" + dir_.Path("data") + "/./Data/..'", Data()},
#ifndef _WIN32
      {a1 + " '" + dir_.Path("link.bin") + "'", a1},
#endif
  };
#ifndef _WIN32
  fs::create_symlink(Record("20240401/11111111_00001001_001.bin"), dir_.Path("link.bin"));
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    const Result once = Run("check " + c.once + " --json --no-catalog" + Ini());
    const Result twice = Run("check " + c.names + " --json --no-catalog" + Ini());
    ASSERT_EQ(twice.exit_code, 0) << twice.err;
    ASSERT_FALSE(Findings(once.out).empty()) << once.out;
    EXPECT_EQ(Findings(twice.out), Findings(once.out));
    EXPECT_EQ(Member(twice.out, "duplicates"), "\"duplicates\": []");
    const Result report_once = Run("report " + c.once + " --force -o '" + dir_.Path("once.html") + "'" + Ini());
    const Result report_twice =
        Run("report " + c.names + " --force -o '" + dir_.Path("twice.html") + "'" + Ini());
    ASSERT_EQ(report_twice.exit_code, 0) << report_twice.err;
    EXPECT_EQ(ReportCount(report_twice.out), ReportCount(report_once.out));
  }
}

#ifndef _WIN32
// A link inside the data folder is its file again, not a copy of it.
TEST_F(CliRecordSetTest, ALinkInTheDataFolderIsListedOnce) {
  const std::string a1 = Record("20240401/11111111_00001001_001.bin");
  const Result before = Run("list --json" + Ini());
  fs::create_symlink(a1, Record("20240401/link.bin"));
  const Result r = Run("list --json" + Ini());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Member(r.out, "duplicates"), "\"duplicates\": []");
  EXPECT_EQ(Count(r.out, "\"kind\": \"operation\""), Count(before.out, "\"kind\": \"operation\""));
  EXPECT_EQ(Count(r.out, "20240401/11111111_00001001_001.bin") +
                Count(r.out, "20240401/link.bin"),
            1u)
      << r.out;
}
#endif

// A record file that cannot be read is named on the report's first page,
// with what failed, and the report says it is not complete.
TEST_F(CliRecordSetTest, AnUnreadableFileIsNamedOnTheReportsFirstPage) {
  dir_.WriteFile("data/Data/Public/RecData/20240401/99999999_00000001_001.bin", "not a record");
  const Result r = Run("report " + Data() + " --force -o '" + dir_.Path("r.html") + "'" + Ini());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  const std::string cover = Cover(dir_.ReadFile("r.html"));
  EXPECT_NE(cover.find("Left out of this report"), std::string::npos) << cover;
  EXPECT_NE(cover.find("99999999_00000001_001.bin</td><td>cannot be read: "), std::string::npos)
      << cover;
  EXPECT_NE(cover.find("status 3003"), std::string::npos) << cover;
  // A clean folder gets no such section.
  fs::remove(Record("20240401/99999999_00000001_001.bin"));
  ASSERT_EQ(Run("report " + Data() + " --force -o '" + dir_.Path("r.html") + "'" + Ini()).exit_code, 0);
  EXPECT_EQ(dir_.ReadFile("r.html").find("Left out"), std::string::npos);
}

// Checks while imports of the same card run beside them: the older copies
// an import removes vanish between a check's listing and its reads. A file
// a check lost is noted, never a failure.
TEST_F(CliRecordSetTest, ChecksBesideImportsSkipFilesThatVanish) {
#ifdef _WIN32
  GTEST_SKIP() << "the imports run beside the checks through a POSIX shell";
#endif
  const std::string script = dir_.Path("imports.sh");
  std::string body = "#!/bin/sh\n";
  for (int i = 0; i < 8; ++i) {
    body += "cp '" + dir_.Path("recorded.img") + "' '" + dir_.Path("card.img") + "'\n";
    body += "VEXIO_CARD='" + dir_.Path("card.img") + "' '" + MVRA_TEST_BIN_DIR +
            "/mvra' import" + Ini() + " >/dev/null 2>&1\n";
  }
  body += "touch '" + dir_.Path("imports.done") + "'\n";
  dir_.WriteFile("imports.sh", body);
  ASSERT_EQ(std::system(("sh '" + script + "' &").c_str()), 0);
  int rounds = 0;
  while (!fs::exists(dir_.Path("imports.done")) || rounds < 2) {
    const Result r = Run("check " + Data() + " --json --no-catalog" + Ini(),
                         std::to_string(rounds));
    // No file is unreadable; the one other ending is a round in which an
    // import replaced every file between the listing and the reads, which
    // leaves nothing to check.
    EXPECT_EQ(Count(r.err, "status 3004"), 0u) << "round " << rounds << ": " << r.err;
    EXPECT_EQ(Count(r.err, "not a readable record file"), 0u) << r.err;
    if (r.exit_code != 0) {
      EXPECT_NE(r.err.find("no operation record file matches"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(Member(r.out, "unreadable"), "\"unreadable\": []") << r.out;
    }
    ++rounds;
    ASSERT_LT(rounds, 500);
  }
}

}  // namespace
}  // namespace mvra
