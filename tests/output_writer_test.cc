// The application's one output writer: what it refuses, and that a target
// holds either what it held or the whole new output, never a part, with no
// temporary file left behind.
#include "app/output/output_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/new_file.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace mvra {
namespace {

using app::OutputRules;
using app::OutputWriter;
using app::RefusalOf;

// The names in the test's folder, so that a temporary left behind shows.
std::set<std::string> Names(const test::TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.insert(e.path().filename().string());
  }
  return names;
}

OutputRules Force() { return {.force = true, .inputs = {}, .data_folder = ""}; }

TEST(OutputWriter, WritesTheWholeOutputAndLeavesNothingElse) {
  test::TempDir dir;
  OutputWriter out;
  ASSERT_TRUE(out.Open(dir.Path("report.html"), {})) << out.error();
  // Nothing is at the target's name before the commit.
  EXPECT_FALSE(dir.Exists("report.html"));
  ASSERT_TRUE(out.Write("<html>"));
  ASSERT_TRUE(out.Seek(10));  // a hole reads as zero bytes
  ASSERT_TRUE(out.Write("end"));
  ASSERT_TRUE(out.Commit()) << out.error();
  EXPECT_EQ(dir.ReadFile("report.html"), std::string("<html>\0\0\0\0end", 13));
  EXPECT_EQ(Names(dir), std::set<std::string>{"report.html"});
#ifndef _WIN32
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("report.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
#endif
}

TEST(OutputWriter, AnOutputNotCommittedLeavesTheTargetAsItWas) {
  test::TempDir dir;
  dir.WriteFile("out.csv", "old");
  {
    OutputWriter out;
    ASSERT_TRUE(out.Open(dir.Path("out.csv"), Force())) << out.error();
    ASSERT_TRUE(out.Write(std::string(1 << 20, 'x')));
  }  // abandoned, as when a command fails half way
  EXPECT_EQ(dir.ReadFile("out.csv"), "old");
  EXPECT_EQ(Names(dir), std::set<std::string>{"out.csv"});
}

TEST(OutputWriter, TemporaryNamesDifferEachTimeAndGoWithTheirOwners) {
  test::TempDir dir;
  const std::string target = dir.Path("out.html");
  std::string error;
  auto a = platform::NewFile::CreateBeside(target, &error);
  auto b = platform::NewFile::CreateBeside(target, &error);
  ASSERT_TRUE(a && b) << error;
  EXPECT_NE(a->path(), b->path());
  for (const std::string& fixed : {target + ".tmp", target + ".part"}) {
    EXPECT_NE(a->path(), fixed);
  }
  // The two temporaries are in the target's folder and go with their owners.
  EXPECT_EQ(std::filesystem::path(a->path()).parent_path(), std::filesystem::path(dir.path()));
  a.reset();
  b.reset();
  EXPECT_TRUE(Names(dir).empty());
}

TEST(OutputWriter, AFileThatAppearsMeanwhileIsNotReplacedWithoutForce) {
  test::TempDir dir;
  OutputWriter out;
  ASSERT_TRUE(out.Open(dir.Path("chart.svg"), {})) << out.error();
  ASSERT_TRUE(out.Write("<svg/>"));
  dir.WriteFile("chart.svg", "someone else's");
  EXPECT_FALSE(out.Commit());
  EXPECT_NE(out.error().find("exists already"), std::string::npos) << out.error();
  EXPECT_EQ(dir.ReadFile("chart.svg"), "someone else's");
  EXPECT_EQ(Names(dir), std::set<std::string>{"chart.svg"});
}

#ifndef _WIN32
// A write that fails half way (the file size limit stands in for a full
// disk) leaves the target as it was and no temporary file. In a child
// process, so that the limit holds for it alone.
TEST(OutputWriter, AWriteThatFailsHalfWayLeavesTheTargetIntact) {
  test::TempDir dir;
  dir.WriteFile("card.img", "the card as it was");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    OutputWriter out;
    if (!out.Open(dir.Path("card.img"), Force())) ::_exit(2);
    const std::string chunk(16 * 1024, '\xFF');
    bool failed = false;
    for (int i = 0; i < 16 && !failed; ++i) failed = !out.Write(chunk);
    const bool said = out.error().find("cannot write") != std::string::npos;
    const bool committed = out.Commit();
    ::_exit(failed && said && !committed ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail, or was committed";
  EXPECT_EQ(dir.ReadFile("card.img"), "the card as it was");
  EXPECT_EQ(Names(dir), std::set<std::string>{"card.img"});
}
#endif

TEST(OutputWriter, RefusesWhatTheRecordingLivesInAndWhatIsNoRegularFile) {
  test::TempDir dir;
  dir.WriteFile("report.txt", "a report");
  std::string record(400, '\0');
  record.replace(0, 8, "MVR-A   ");
  dir.WriteFile("renamed-record.dat", record);
  std::string image(11424, '\0');
  image.replace(0, 8, "MVRSDCAD");
  dir.WriteFile("saved.img", image);
  dir.WriteFile("input.csv", "an input");
  dir.MakeFolder("data/Data");
  dir.MakeFolder("folder.html");
  std::error_code ec;
  std::filesystem::create_hard_link(dir.Path("input.csv"), dir.Path("other-name.csv"), ec);
  ASSERT_FALSE(ec) << ec.message();
  const OutputRules rules{.force = true, .inputs = {dir.Path("input.csv")},
                          .data_folder = dir.Path("data")};
  struct Case {
    std::string target;
    const char* says;  // nullptr: may be written
  } cases[] = {
      {"12345678_00004321_001.bin", "named as a record file"},
      {"UPPER.BIN", "named as a record file"},
      {"12345678_00004321_001.bin.org", "companion"},
      {"12345678_00004321_001.bin.tmp", "named as a record file"},
      {"x.bin.bak", "backup"},
      {"x.bin.bak.12", "backup"},
      {"mvra-catalog.sqlite", "the catalog"},
      {"mvra-catalog.sqlite-wal", "the catalog"},
      {"mvra-catalog.sqlite-shm", "the catalog"},
      {"renamed-record.dat", "a record file (its header says so)"},
      {"saved.img", "a card image saved by a forced initialisation"},
      {"input.csv", "an input of this command"},
      {"other-name.csv", "an input of this command"},  // the same file by another name
      {"data/report.html", "inside the data folder"},
      {"data/Data/report.html", "inside the data folder"},
      {"data/../data/Data/x.html", "inside the data folder"},
      {"folder.html", "is a folder"},
      {"report.txt", nullptr},      // replaced: --force
      {"new.html", nullptr},
      {"notes.bak.txt", nullptr},   // a name like a backup's, but none
  };
  for (const Case& c : cases) {
    const std::string why = RefusalOf(dir.Path(c.target), rules);
    if (c.says == nullptr) {
      EXPECT_EQ(why, "") << c.target;
    } else {
      EXPECT_NE(why.find(c.says), std::string::npos) << c.target << ": " << why;
      EXPECT_NE(why.find(dir.Path(c.target)), std::string::npos) << "names the file: " << why;
    }
  }
  OutputRules keep = rules;
  keep.force = false;
  EXPECT_NE(RefusalOf(dir.Path("report.txt"), keep).find("exists already; give --force"),
            std::string::npos);
  // Without settings there is no data folder to keep out of.
  keep.data_folder.clear();
  EXPECT_EQ(RefusalOf(dir.Path("data/report.html"), keep), "");
}

#ifndef _WIN32
TEST(OutputWriter, RefusesLinksDevicesAndPipesEvenWithForce) {
  test::TempDir dir;
  dir.WriteFile("victim.txt", "keep me");
  dir.MakeFolder("data");
  ASSERT_EQ(::symlink(dir.Path("victim.txt").c_str(), dir.Path("link.html").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("absent").c_str(), dir.Path("dangling.html").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("data").c_str(), dir.Path("via").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.Path("fifo.html").c_str(), 0600), 0);
  const OutputRules rules{.force = true, .inputs = {}, .data_folder = dir.Path("data")};
  struct Case {
    std::string target;
    const char* says;
  } cases[] = {
      {dir.Path("link.html"), "symbolic link"},
      {dir.Path("dangling.html"), "symbolic link"},
      {dir.Path("fifo.html"), "not a regular file"},
      {"/dev/null", "not a regular file"},
      // The data folder by another spelling.
      {dir.Path("via/report.html"), "inside the data folder"},
  };
  for (const Case& c : cases) {
    OutputWriter out;
    EXPECT_FALSE(out.Open(c.target, rules)) << c.target;
    EXPECT_NE(out.error().find(c.says), std::string::npos) << c.target << ": " << out.error();
  }
  EXPECT_EQ(dir.ReadFile("victim.txt"), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.html")));
}
#endif

}  // namespace
}  // namespace mvra
