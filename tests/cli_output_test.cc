// Every command that writes a file, against every kind of target the
// recording lives in or an intruder plants: each refusal exits 1, names
// the file and why, and leaves the target's bytes as they were; a file is
// replaced only with --force; a link planted at a temporary name the
// commands once used is never followed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "card_image.h"
#include "fleet_recording.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mvra {
namespace {

using Result = test::CliResult;

class CliOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteCliSettings(dir_, {});
    const std::string card = dir_.Path("card.img");
    const sim::CardImage recorded = sim::MakeRecorderCard(sim::SimulatedRecording(1, 7, 12345678));
    ASSERT_TRUE(recorded.SaveTo(card));
    ::setenv("VEXIO_CARD", card.c_str(), 1);
    // A forced initialisation saves the card's image for restore-image;
    // the recording is then imported from the card as it was.
    Result r = Run("init-card --driver-code 4711 --force" + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(recorded.SaveTo(card));
    r = Run("import" + Ini());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ::unsetenv("VEXIO_CARD");
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir_.Path("data"))) {
      const std::string p = f.path().string();
      if (f.path().extension() == ".bin" && record_.empty()) record_ = p;
      if (f.path().extension() == ".img") saved_image_ = p;
    }
    ASSERT_FALSE(record_.empty());
    ASSERT_FALSE(saved_image_.empty());
  }
  void TearDown() override { ::unsetenv("VEXIO_CARD"); }

  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  Result Run(const std::string& args) { return test::RunCli(dir_, args); }

  // The bytes at `path`, or "<absent>", "<folder>", "<link to X>", "<other>".
  static std::string Contents(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(path, ec);
    if (!fs::exists(link)) return "<absent>";
    if (fs::is_symlink(link)) return "<link to " + fs::read_symlink(path, ec).string() + ">";
    if (fs::is_directory(link)) return "<folder>";
    if (!fs::is_regular_file(link)) return "<other>";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    char buffer[65536];
    for (std::size_t n; f != nullptr && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
      bytes.append(buffer, n);
    }
    if (f != nullptr) std::fclose(f);
    return bytes;
  }

  test::TempDir dir_;
  std::string record_;
  std::string saved_image_;
};

TEST_F(CliOutputTest, EveryWritingCommandRefusesTheSameTargetsAndReplacesOnlyWithForce) {
  struct Command {
    const char* name;
    std::string args;  // OUT stands for the target
    std::string input;  // what it reads, or empty
  };
  const std::vector<Command> commands = {
      {"report", "report '" + record_ + "' -o OUT" + Ini(), record_},
      {"chart", "chart '" + record_ + "' --svg OUT" + Ini(), record_},
      {"export", "export '" + record_ + "' --csv -o OUT" + Ini(), record_},
      {"make-card", "make-card OUT", ""},
      {"simulate-card", "simulate-card OUT --days 1", ""},
      {"restore-image", "restore-image '" + saved_image_ + "' OUT", saved_image_},
  };
  dir_.WriteFile("victim.txt", "the clerk's own file");
  dir_.MakeFolder("folder.out");
  struct Target {
    const char* what;
    std::string path;
    bool force;
    const char* says;  // nullptr: written
  };
  std::vector<Target> targets = {
      {"a record file", record_, true, "record file"},
      {"a companion", record_ + ".org", true, "companion"},
      {"the catalog", dir_.Path("data/mvra-catalog.sqlite"), true, "the catalog"},
      {"a backup", record_ + ".bak.1", true, "backup"},
      {"a saved card image", saved_image_, true, "card image saved by a forced initialisation"},
      {"an existing file", dir_.Path("existing.out"), false, "exists already; give --force"},
      {"an existing file, forced", dir_.Path("existing.out"), true, nullptr},
      {"a folder", dir_.Path("folder.out"), true, "is a folder"},
  };
#ifndef _WIN32
  ASSERT_EQ(::symlink(dir_.Path("victim.txt").c_str(), dir_.Path("link.out").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir_.Path("fifo.out").c_str(), 0600), 0);
  targets.push_back({"a planted link", dir_.Path("link.out"), true, "symbolic link"});
  targets.push_back({"a FIFO", dir_.Path("fifo.out"), true, "not a regular file"});
  // Links at the temporary names report -o and export -o once wrote.
  ASSERT_EQ(::symlink(dir_.Path("victim.txt").c_str(), dir_.Path("new.out.tmp").c_str()), 0);
  ASSERT_EQ(::symlink(dir_.Path("victim.txt").c_str(), dir_.Path("new.out.part").c_str()), 0);
  targets.push_back({"links at temporary names", dir_.Path("new.out"), false, nullptr});
#endif
  for (const Command& c : commands) {
    for (const Target& t : targets) {
      SCOPED_TRACE(std::string(c.name) + " onto " + t.what);
      dir_.WriteFile("existing.out", "an older output");
      std::error_code ec;
      std::filesystem::remove(dir_.Path("new.out"), ec);
      const std::string before = Contents(t.path);
      const std::string input_before = c.input.empty() ? "" : Contents(c.input);
      std::string args = c.args;
      args.replace(args.find("OUT"), 3, "'" + t.path + "'");
      if (t.force) args += " --force";
      const Result r = Run(args);
      if (t.says == nullptr) {
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(Contents(t.path), before);
      } else {
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find(t.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(t.path), std::string::npos) << "names the file: " << r.err;
        EXPECT_EQ(Contents(t.path), before);
      }
      EXPECT_EQ(Contents(dir_.Path("victim.txt")), "the clerk's own file");
      if (!c.input.empty()) {
        EXPECT_EQ(Contents(c.input), input_before) << "the input changed";
      }
    }
  }
#ifndef _WIN32
  EXPECT_EQ(Contents(dir_.Path("new.out.tmp")), "<link to " + dir_.Path("victim.txt") + ">");
#endif
  // Nothing was left beside the targets.
  for (const auto& f : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(f.path().extension() == ".tmp" && f.path().filename() != "new.out.tmp", false)
        << f.path();
  }
}

// With a settings file, nothing is written inside the data folder, however
// the folder is spelled.
TEST_F(CliOutputTest, CommandsWithSettingsWriteNothingInsideTheDataFolder) {
  std::vector<std::string> targets = {dir_.Path("data/report.out"),
                                      dir_.Path("data/Data/../report.out")};
#ifndef _WIN32
  ASSERT_EQ(::symlink(dir_.Path("data").c_str(), dir_.Path("elsewhere").c_str()), 0);
  targets.push_back(dir_.Path("elsewhere/report.out"));
#endif
  for (const std::string& target : targets) {
    for (const std::string& args :
         {"report '" + record_ + "' -o '" + target + "'", "chart '" + record_ + "' --svg '" +
                                                              target + "'",
          "export '" + record_ + "' --json -o '" + target + "'"}) {
      SCOPED_TRACE(args);
      const Result r = Run(args + Ini());
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_NE(r.err.find("inside the data folder"), std::string::npos) << r.err;
      EXPECT_EQ(Contents(target), "<absent>");
    }
  }
}

}  // namespace
}  // namespace mvra
