// Imports side by side: several mvra processes import cards and saved data
// files into one data folder at the same time, round after round. Every
// import succeeds, every operation is saved exactly once under a number of
// its own, and no file is overwritten with another import's data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/calendar.h"
#include "base/memory.h"
#include "card_image.h"
#include "mvra.h"
#include "profile.h"
#include "record/record_file.h"
#include "streams.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

constexpr int kProcesses = 4;  // even ones import cards, odd ones saved data files
constexpr int kRounds = 6;
constexpr int kOperationsEach = 3;

std::uint32_t FirstStart() {
  return static_cast<std::uint32_t>(CalendarToSeconds({2026, 12, 1, 0, 30, 0}));
}

// Operations of driver 1234 in car 55, all on one day, so that every
// import competes for the same names; `first` numbers them.
sim::Profile Recording(int first) {
  sim::Profile p;
  for (int j = 0; j < kOperationsEach; ++j) {
    sim::Operation op;
    op.driver_code = 1234;
    op.car_code = 55;
    op.serial = static_cast<std::uint32_t>(first + j);
    op.tag = static_cast<std::uint16_t>(first + j + 1);
    op.start_seconds = FirstStart() + static_cast<std::uint32_t>(first + j) * 600;
    op.start_odometer = 1000 + static_cast<std::uint32_t>(first + j);
    op.segments = {sim::Ramp(40, 0, 500 + 10 * (first + j), 1500),
                   sim::Drive(400, 500 + 10 * (first + j), 1800),
                   sim::Ramp(40, 500 + 10 * (first + j), 0, 900)};
    p.operations.push_back(op);
  }
  return p;
}

// What one record file holds, as far as this test checks it.
struct Saved {
  std::uint32_t start_time = 0;
  std::string speed;            // the speed section
  std::string companion_speed;  // the same section of its ".org" file
};

bool ReadSaved(const std::string& path, Saved* out) {
  ByteBuffer image;
  RecordFileView view;
  if (ReadRecordFile(path, &image, &view) != 0 || view.basic_info.size() < 132) return false;
  out->start_time = LoadBe32(view.basic_info.data() + 128);  // lRecStartTime
  out->speed.assign(view.section[kSectionSpeed].begin(), view.section[kSectionSpeed].end());
  ByteBuffer org_image;
  RecordFileView org;
  if (ReadRecordFile(path + ".org", &org_image, &org) != 0) return false;
  out->companion_speed.assign(org.section[kSectionSpeed].begin(), org.section[kSectionSpeed].end());
  return true;
}

class SideBySideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeFolder("log");
    dir_.WriteFile("lib.ini", "[PathName]\nFilePath=" + dir_.Path("log") +
                                  "\nDataFolder=" + dir_.Path("data") + "\n");
  }

  // The run that imports `recording` as process k: a recorder card for
  // even k, a saved data file for odd k.
  test::CliRun ImportRun(const sim::Profile& recording, int k) {
    const std::string n = std::to_string(k);
    const std::string common = " --ini '" + dir_.Path("lib.ini") + "' --log p" + n;
    if (k % 2 == 0) {
      sim::RecorderCardOptions options;
      options.with_24h = false;
      const std::string image = dir_.Path("card" + n + ".img");
      EXPECT_TRUE(sim::MakeRecorderCard(recording, options).SaveTo(image));
      return {"import" + common, n, {{"VEXIO_CARD", image}}};
    }
    const std::string saved = dir_.Path("saved" + n + ".dat");
    EXPECT_TRUE(sim::WriteFileBytes(
        saved, sim::MakeSavedDataFile(sim::EncodeSpeedStream(recording),
                                      sim::EncodeEngineStream(recording))));
    return {"import-file '" + saved + "'" + common, n};
  }

  // The listed paths of a successful import of kOperationsEach operations:
  // the "saved files: N" block, before any older copies it names.
  std::vector<std::string> Listed(const test::CliResult& run) {
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> paths = test::ImportedPaths(run.out);
    EXPECT_EQ(paths.size(), kOperationsEach) << run.out;
    return paths;
  }

  // Every record file and companion in the day's folder.
  void CountFiles(int* records, int* companions, int* others) {
    *records = *companions = *others = 0;
    const std::filesystem::path folder = dir_.Path("data/Data/Public/RecData/20261201");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".bin")) {
        ++*records;
      } else if (name.ends_with(".bin.org")) {
        ++*companions;
      } else {
        ++*others;
      }
    }
  }

  test::TempDir dir_;
};

TEST_F(SideBySideTest, EveryOperationIsSavedOnceAndNoFileIsOverwritten) {
  std::map<std::string, std::uint32_t> expected_start;  // every listed path
  for (int round = 0; round < kRounds; ++round) {
    std::vector<test::CliRun> commands;
    std::vector<sim::Profile> recordings;
    for (int k = 0; k < kProcesses; ++k) {
      recordings.push_back(Recording((round * kProcesses + k) * kOperationsEach));
      commands.push_back(ImportRun(recordings.back(), k));
    }
    const std::vector<test::CliResult> runs = test::RunCliTogether(dir_, commands);
    for (int k = 0; k < kProcesses; ++k) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", process " << k);
      const std::vector<std::string> paths = Listed(runs[k]);
      for (std::size_t j = 0; j < paths.size() && j < kOperationsEach; ++j) {
        // No two imports are ever given one name.
        EXPECT_TRUE(expected_start
                        .emplace(paths[j], recordings[k].operations[j].start_seconds)
                        .second)
            << paths[j];
      }
    }
  }
  // Each listed file holds its own import's operation, with the data that
  // its companion, written by the same import, holds.
  for (const auto& [path, start] : expected_start) {
    Saved saved;
    ASSERT_TRUE(ReadSaved(path, &saved)) << path;
    EXPECT_EQ(saved.start_time, start) << path;
    EXPECT_FALSE(saved.speed.empty()) << path;
    EXPECT_EQ(saved.speed, saved.companion_speed) << path;
  }
  int records = 0, companions = 0, others = 0;
  CountFiles(&records, &companions, &others);
  const int saved_operations = kRounds * kProcesses * kOperationsEach;
  EXPECT_EQ(static_cast<int>(expected_start.size()), saved_operations);
  EXPECT_EQ(records, saved_operations);
  EXPECT_EQ(companions, saved_operations);
  EXPECT_EQ(others, 0);  // no temporary file left

  // All processes import one recording at once: each writes its own files
  // and the older copies go, so each operation ends with one record file.
  const sim::Profile same = Recording(kRounds * kProcesses * kOperationsEach);
  std::vector<test::CliRun> commands;
  for (int k = 0; k < kProcesses; ++k) commands.push_back(ImportRun(same, k));
  const std::vector<test::CliResult> runs = test::RunCliTogether(dir_, commands);
  std::set<std::string> listed;
  for (int k = 0; k < kProcesses; ++k) {
    for (const std::string& p : Listed(runs[k])) EXPECT_TRUE(listed.insert(p).second) << p;
  }
  std::map<std::uint32_t, int> copies;
  for (const std::string& p : listed) {
    Saved saved;
    if (ReadSaved(p, &saved)) ++copies[saved.start_time];
  }
  for (const sim::Operation& op : same.operations) {
    EXPECT_EQ(copies[op.start_seconds], 1) << op.start_seconds;
  }
  CountFiles(&records, &companions, &others);
  EXPECT_EQ(records, saved_operations + kOperationsEach);
  EXPECT_EQ(companions, saved_operations + kProcesses * kOperationsEach);
  EXPECT_EQ(others, 0);
}

}  // namespace
}  // namespace mvra
