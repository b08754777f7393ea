// The record file store across imports: older copies of operations and of
// days of 24-hour data replaced, edited copies kept, sequence numbers
// claimed and never given twice, the option data the application holds
// left alone by an import, and an option write waiting for an import.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/calendar.h"
#include "base/path.h"
#include "card_image.h"
#include "mvra.h"
#include "platform/platform.h"
#include "profile.h"
#include "record/record_file.h"
#include "streams.h"
#include "support/fault_env.h"
#include "support/import_setup.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using test::At;
using test::SavedPaths;

// One operation of driver 1234 in car 55 on 2026-12-01 from `hour`.
sim::Operation OperationAt(int hour) {
  sim::Operation op;
  op.driver_code = 1234;
  op.car_code = 55;
  op.serial = static_cast<std::uint32_t>(hour);
  op.tag = static_cast<std::uint16_t>(hour);
  op.start_seconds = At(2026, 12, 1, hour, 0);
  op.start_odometer = 1000;
  op.segments = {sim::Ramp(60, 0, 600, 1500), sim::Drive(1200, 600, 1800),
                 sim::Ramp(60, 600, 0, 900)};
  return op;
}

sim::Profile ProfileOf(std::initializer_list<int> hours) {
  sim::Profile p;
  for (int h : hours) p.operations.push_back(OperationAt(h));
  return p;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.Path("data");
    card_ = dir_.Path("card.img");
    dir_.MakeFolder("log");
    dir_.WriteFile("mvra.ini", "[PathName]\r\nDataFolder=" + data_ + "\r\nFilePath=" +
                                   dir_.Path("log") + "\r\n");
    ::setenv("VEXIO_CARD", card_.c_str(), 1);
    ::unsetenv("VEXIO_FAULT");
    ::unsetenv("VEXIO_TRACE");
    std::int32_t rw = 0;
    ASSERT_EQ(MVRA_Open(nullptr, &rw, dir_.Path("mvra.ini").c_str(), "Lib"), 0);
  }
  void TearDown() override {
    MVRA_Close(nullptr);
    ::unsetenv("VEXIO_CARD");
  }

  // Imports `profile` as a saved data file (no 24-hour data) or as a
  // recorder card (with it); returns the listed paths.
  std::vector<std::string> Import(const sim::Profile& profile, bool card) {
    std::int32_t count = 0;
    if (card) {
      EXPECT_TRUE(sim::MakeRecorderCard(profile).SaveTo(card_));
      EXPECT_EQ(MVRA_CardRead(1, 1, &count, nullptr), 0);
    } else {
      const std::string saved = dir_.Path("saved.dat");
      EXPECT_TRUE(sim::WriteFileBytes(
          saved, sim::MakeSavedDataFile(sim::EncodeSpeedStream(profile),
                                        sim::EncodeEngineStream(profile))));
      EXPECT_EQ(MVRA_DataRead(saved.c_str(), &count, nullptr), 0);
    }
    return SavedPaths();
  }

  OptData_BasicInfo InfoOf(const std::string& path) {
    OptData_BasicInfo info{};
    EXPECT_EQ(MVRA_OptionDataRead(path.c_str()), 0) << path;
    EXPECT_EQ(MVRA_GetOpt_BasicInfo(&info), 0) << path;
    return info;
  }

  std::string Folder() const {
    return NativeSeparators(data_ + "\\Data\\Public\\RecData\\20261201\\");
  }
  std::string Numbered(int seq) const {
    char name[32];
    std::snprintf(name, sizeof name, "00001234_00000055_%03d.bin", seq);
    return Folder() + name;
  }
  static bool Exists(const std::string& path) { return platform::GetEnv()->FileExists(path); }

  test::TempDir dir_;
  std::string data_;
  std::string card_;
};

// A second import of one card replaces every record file of the first, for
// operations and for days of 24-hour data alike, except those whose basic
// info a person has written back (with or without a change).
TEST_F(StoreTest, ReimportReplacesOlderCopiesOfOperationsAndDaysButKeepsEditedOnes) {
  const sim::Profile profile = ProfileOf({8, 15});
  const std::vector<std::string> first = Import(profile, /*card=*/true);
  ASSERT_GE(first.size(), 3u);  // two operations and at least one day
  std::vector<std::int32_t> start;
  for (const std::string& p : first) start.push_back(InfoOf(p).lRecStartTime);
  ByteBuffer image;
  RecordFileView view;
  ASSERT_EQ(ReadRecordFile(first.back(), &image, &view), 0);
  ASSERT_EQ(view.option_part[kOptRecKind], kRecKindDay24);

  // The first operation edited, the day written back unchanged.
  OptData_BasicInfo edited = InfoOf(first[0]);
  std::strcpy(edited.szEtcTollName1, "Bay Bridge");
  ASSERT_EQ(MVRA_SetOpt_BasicInfo(&edited), 0);
  ASSERT_EQ(MVRA_OptionDataWrite(first[0].c_str()), 0);
  ASSERT_EQ(MVRA_OptionDataRead(first.back().c_str()), 0);
  ASSERT_EQ(MVRA_OptionDataWrite(first.back().c_str()), 0);

  const std::vector<std::string> second = Import(profile, /*card=*/true);
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(std::count(first.begin(), first.end(), second[i]), 0) << second[i];
    EXPECT_TRUE(Exists(second[i])) << second[i];
    EXPECT_EQ(InfoOf(second[i]).lRecStartTime, start[i]) << second[i];
    const bool kept = i == 0 || i + 1 == first.size();
    EXPECT_EQ(Exists(first[i]), kept) << first[i];
    EXPECT_TRUE(Exists(first[i] + ".org")) << first[i];
  }
  EXPECT_STREQ(InfoOf(first[0]).szEtcTollName1, "Bay Bridge");
  EXPECT_STREQ(InfoOf(second[0]).szEtcTollName1, "");

  // A third import replaces the second's files and keeps the edited ones.
  const std::vector<std::string> third = Import(profile, /*card=*/true);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_TRUE(Exists(third[i])) << third[i];
    EXPECT_FALSE(Exists(second[i])) << second[i];
    EXPECT_EQ(Exists(first[i]), i == 0 || i + 1 == first.size()) << first[i];
  }
}

// A day of 24-hour data starts with the day's first operation, so its file
// shares codes, folder and start time with that operation's. A later
// import of the operation alone replaces the operation's file and keeps
// the day's: an older copy is one of the same kind.
TEST_F(StoreTest, AnOperationsOlderCopyIsNeverTheDayFileBesideIt) {
  const sim::Profile profile = ProfileOf({8});
  const std::vector<std::string> first = Import(profile, /*card=*/true);
  ASSERT_EQ(first.size(), 2u);  // the operation, then its day
  ByteBuffer image;
  RecordFileView view;
  ASSERT_EQ(ReadRecordFile(first[1], &image, &view), 0);
  ASSERT_EQ(view.option_part[kOptRecKind], kRecKindDay24);
  ASSERT_EQ(InfoOf(first[1]).lRecStartTime, InfoOf(first[0]).lRecStartTime);

  const std::vector<std::string> second = Import(profile, /*card=*/false);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_FALSE(Exists(first[0])) << "the older copy of the operation stayed";
  EXPECT_TRUE(Exists(first[1])) << "the day file was taken for an older copy";
  EXPECT_EQ(InfoOf(second[0]).lRecStartTime, InfoOf(first[1]).lRecStartTime);
}

// The names the store changes and the folders it flushes, in order.
class FolderJournal final : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  struct Entry {
    char what;  // 'p': a file placed at `path`, 'r': removed, 's': the folder `path` flushed
    std::string path;
  };
  platform::IoError RenameFile(const std::string& from, const std::string& to) override {
    log.push_back({'p', to});
    return EnvWrapper::RenameFile(from, to);
  }
  platform::IoError ReplaceFile(const std::string& from, const std::string& to) override {
    log.push_back({'p', to});
    return EnvWrapper::ReplaceFile(from, to);
  }
  platform::IoError RemoveFile(const std::string& path) override {
    log.push_back({'r', path});
    return EnvWrapper::RemoveFile(path);
  }
  platform::IoError SyncFolder(const std::string& path) override {
    log.push_back({'s', path});
    return EnvWrapper::SyncFolder(path);
  }
  std::vector<Entry> log;
};

// Every file an import places is durable before it returns: the folder it
// lies in, and each folder above it up to the data folder, is flushed
// after the file was placed; an older copy goes only once the folder that
// holds its replacement was flushed after the replacement was placed. And
// each folder is flushed once for all the files placed in it, not once
// for each.
TEST_F(StoreTest, ImportFlushesEachFolderOnceAfterItsLastFileAndBeforeAnOlderCopyGoes) {
  const sim::Profile profile = ProfileOf({8, 15});
  for (int round = 0; round < 2; ++round) {
    FolderJournal journal(platform::OsEnv());
    std::vector<std::string> listed;
    {
      test::ScopedEnv scoped(&journal);
      listed = Import(profile, /*card=*/true);
    }
    ASSERT_GE(listed.size(), 3u);
    const std::vector<FolderJournal::Entry>& log = journal.log;
    const std::string folder = Folder().substr(0, Folder().size() - 1);
    const std::string chain[] = {folder, FolderOf(folder), FolderOf(FolderOf(folder)),
                                 FolderOf(FolderOf(FolderOf(folder)))};
    // The first and the last placing of a file in the dated folder: the
    // folder itself is flushed after the last, those above it (whose
    // names changed when it was made) after the first.
    std::size_t first_placed = log.size(), last_placed = 0;
    int placed = 0, removed = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (log[i].what == 'p' && FolderOf(log[i].path) == folder) {
        first_placed = std::min(first_placed, i);
        last_placed = i;
        ++placed;
      }
    }
    ASSERT_EQ(placed, 2 * static_cast<int>(listed.size())) << "round " << round;
    for (const std::string& f : chain) {
      const std::size_t from = f == folder ? last_placed : first_placed;
      const auto flushed_after =
          std::find_if(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(),
                       [&](const FolderJournal::Entry& e) { return e.what == 's' && e.path == f; });
      EXPECT_NE(flushed_after, log.end()) << f << " not flushed after its files, round " << round;
    }
    bool flushed_since_placed = false;
    for (const FolderJournal::Entry& e : log) {
      if (e.what == 'p' && FolderOf(e.path) == folder) flushed_since_placed = false;
      if (e.what == 's' && e.path == folder) flushed_since_placed = true;
      if (e.what == 'r' && FolderOf(e.path) == folder && e.path.ends_with(".bin")) {
        ++removed;
        EXPECT_TRUE(flushed_since_placed) << e.path << " removed before its replacement was durable";
      }
    }
    // The first import replaces nothing; the second replaces every file.
    EXPECT_EQ(removed, round == 0 ? 0 : static_cast<int>(listed.size()));
    if (round == 0) {
      for (const std::string& f : chain) {
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const FolderJournal::Entry& e) {
                                  return e.what == 's' && e.path == f;
                                }),
                  1)
            << f;
      }
    }
  }
}

// A number is taken while its record file or its companion exists: a
// record file removed as an older copy never has its number given again,
// and a companion's name created by another writer (a claim) sends the
// import on to the next number.
TEST_F(StoreTest, NumbersAreClaimedAndNeverGivenTwice) {
  const sim::Profile profile = ProfileOf({10});
  ASSERT_EQ(Import(profile, false), std::vector<std::string>{Numbered(1)});
  ASSERT_EQ(Import(profile, false), std::vector<std::string>{Numbered(2)});
  EXPECT_FALSE(Exists(Numbered(1)));
  EXPECT_TRUE(Exists(Numbered(1) + ".org"));

  // Another writer has claimed number 3 and not yet written anything.
  dir_.WriteFile("data/Data/Public/RecData/20261201/00001234_00000055_003.bin.org", "");
  ASSERT_EQ(Import(ProfileOf({11}), false), std::vector<std::string>{Numbered(4)});
  EXPECT_EQ(dir_.ReadFile("data/Data/Public/RecData/20261201/00001234_00000055_003.bin.org"),
            "");
  EXPECT_FALSE(Exists(Numbered(3)));
  EXPECT_TRUE(Exists(Numbered(2)));  // another start time: no older copy
  EXPECT_EQ(InfoOf(Numbered(4)).lRecStartTime, static_cast<std::int32_t>(At(2026, 12, 1, 11, 0)));
}

// Another writer that wins the race for a number: it creates the
// companion's name between this import's look (the name was free) and its
// own create-new, as a process beside it would. The racer's bytes stand
// for the companion it is about to write.
class RacingWriterEnv final : public platform::EnvWrapper {
 public:
  RacingWriterEnv(const std::string& companion, const std::string& bytes)
      : EnvWrapper(platform::OsEnv()), companion_(companion), bytes_(bytes) {}

  platform::IoError OpenFile(const std::string& path, platform::Access access,
                             platform::Share share, platform::Disposition disposition,
                             std::unique_ptr<platform::File>* file) override {
    if (!raced_ && disposition == platform::Disposition::kCreateNew && path == companion_) {
      raced_ = true;
      std::unique_ptr<platform::File> theirs;
      EXPECT_EQ(EnvWrapper::OpenFile(path, platform::Access::kWrite, platform::Share::kNone,
                                     platform::Disposition::kCreateNew, &theirs),
                platform::IoError::kOk);
      std::size_t put = 0;
      EXPECT_EQ(theirs->Write({reinterpret_cast<const std::uint8_t*>(bytes_.data()),
                               bytes_.size()}, &put),
                platform::IoError::kOk);
    }
    return EnvWrapper::OpenFile(path, access, share, disposition, file);
  }
  bool raced() const { return raced_; }

 private:
  std::string companion_, bytes_;
  bool raced_ = false;
};

// An import that loses the race for a number takes the next one and
// leaves the winner's file as the winner made it.
TEST_F(StoreTest, AWriterThatLosesTheRaceForANumberTakesTheNext) {
  const std::string theirs = "another import's companion";
  RacingWriterEnv env(Numbered(1) + ".org", theirs);
  {
    test::ScopedEnv scoped(&env);
    ASSERT_EQ(Import(ProfileOf({10}), false), std::vector<std::string>{Numbered(2)});
  }
  EXPECT_TRUE(env.raced());
  EXPECT_EQ(dir_.ReadFile("data/Data/Public/RecData/20261201/00001234_00000055_001.bin.org"),
            theirs);
  EXPECT_FALSE(Exists(Numbered(1)));  // the winner's own to write
  EXPECT_EQ(InfoOf(Numbered(2)).lRecStartTime, static_cast<std::int32_t>(At(2026, 12, 1, 10, 0)));
}

// The application reads record A's basic info and may set a new one; an
// import that looks into A and its neighbours runs; the application then
// writes A. A gets exactly what the application held or set.
TEST_F(StoreTest, ImportLeavesTheHeldOptionDataAndAPendingSetAlone) {
  for (const bool card : {false, true}) {
    SCOPED_TRACE(card ? "card import" : "saved data import");
    const std::vector<std::string> a = Import(ProfileOf({card ? 6 : 7}), false);
    const std::vector<std::string> b = Import(ProfileOf({12}), false);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    const OptData_BasicInfo original = InfoOf(a[0]);

    // Held, not set.
    ASSERT_EQ(MVRA_OptionDataRead(a[0].c_str()), 0);
    (void)Import(ProfileOf({card ? 16 : 15}), card);
    OptData_BasicInfo got{};
    ASSERT_EQ(MVRA_GetOpt_BasicInfo(&got), 0);
    EXPECT_EQ(std::memcmp(&got, &original, sizeof got), 0);
    ASSERT_EQ(MVRA_OptionDataWrite(a[0].c_str()), 0);
    got = InfoOf(a[0]);
    EXPECT_EQ(std::memcmp(&got, &original, sizeof got), 0);

    // Held and set.
    OptData_BasicInfo changed = InfoOf(a[0]);
    std::strcpy(changed.szEtcTollName4, "Harbour");
    changed.lShareCode = 77;
    ASSERT_EQ(MVRA_SetOpt_BasicInfo(&changed), 0);
    (void)Import(ProfileOf({card ? 18 : 17}), card);
    ASSERT_EQ(MVRA_GetOpt_BasicInfo(&got), 0);
    EXPECT_EQ(std::memcmp(&got, &original, sizeof got), 0) << "the set is not written yet";
    ASSERT_EQ(MVRA_OptionDataWrite(a[0].c_str()), 0);
    got = InfoOf(a[0]);
    EXPECT_EQ(std::memcmp(&got, &changed, sizeof got), 0);
    EXPECT_TRUE(Exists(b[0]));
  }
}

// A rewrite of a record file's option part in the data folder waits while
// an import (here: the lock held as another process would) may be
// removing older copies, so an edit is never removed half way.
TEST_F(StoreTest, OptionWriteWaitsForAnImportSideBySide) {
  const std::vector<std::string> a = Import(ProfileOf({10}), false);
  ASSERT_EQ(a.size(), 1u);
  std::unique_ptr<platform::FileLock> import_elsewhere;
  ASSERT_EQ(platform::GetEnv()->AcquireLock(
                data_ + "\\Data\\Public\\RecData\\store.lock", &import_elsewhere),
            platform::IoError::kOk);
  OptData_BasicInfo changed = InfoOf(a[0]);
  std::strcpy(changed.szEtcTollName1, "Harbour");
  ASSERT_EQ(MVRA_SetOpt_BasicInfo(&changed), 0);
  std::atomic<bool> written{false};
  std::thread writer([&] {
    EXPECT_EQ(MVRA_OptionDataWrite(a[0].c_str()), 0);
    written = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(written) << "written while an import held the data folder";
  import_elsewhere.reset();
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_STREQ(InfoOf(a[0]).szEtcTollName1, "Harbour");
}

// Without the store lock (here refused) every file is still written whole
// under a number of its own, but no older copy is removed: two imports of
// one recording side by side would otherwise remove each other's files.
TEST_F(StoreTest, WithoutTheLockOlderCopiesStay) {
  test::FaultEnv env;
  test::ScopedEnv scoped(&env);
  env.FailAfter(test::FaultOp::kLock, 0, platform::IoError::kOther, -1);
  const sim::Profile profile = ProfileOf({10});
  ASSERT_EQ(Import(profile, false), std::vector<std::string>{Numbered(1)});
  ASSERT_EQ(Import(profile, false), std::vector<std::string>{Numbered(2)});
  EXPECT_TRUE(Exists(Numbered(1)));
  EXPECT_EQ(env.Calls(test::FaultOp::kLock), 2);
  env.ClearFaults();
  ASSERT_EQ(Import(profile, false), std::vector<std::string>{Numbered(3)});
  EXPECT_FALSE(Exists(Numbered(1)));
  EXPECT_FALSE(Exists(Numbered(2)));
}


// A reader in another process may open an older copy between the look into
// it and its removal (the removal is refused while the file is held): the
// store waits for the reader as it does for the look, and the copy goes.
// A copy held longer than the wait stays, and the import still succeeds.
TEST_F(StoreTest, OlderCopyHeldAtItsRemovalIsRemovedOnceTheReaderLetsGo) {
  const sim::Profile profile = ProfileOf({10});
  ASSERT_EQ(Import(profile, false), std::vector<std::string>{Numbered(1)});
  {
    test::FaultEnv env;
    test::ScopedEnv scoped(&env);
    env.FailAfter(test::FaultOp::kRemove, 0, platform::IoError::kBusy, 3);
    ASSERT_EQ(Import(profile, false), std::vector<std::string>{Numbered(2)});
    EXPECT_EQ(env.Calls(test::FaultOp::kRemove), 4);
  }
  EXPECT_FALSE(Exists(Numbered(1)));
  {
    test::FaultEnv env;
    test::ScopedEnv scoped(&env);
    env.FailAfter(test::FaultOp::kRemove, 0, platform::IoError::kBusy, -1);
    ASSERT_EQ(Import(profile, false), std::vector<std::string>{Numbered(3)});
  }
  EXPECT_TRUE(Exists(Numbered(2)));
  EXPECT_TRUE(Exists(Numbered(3)));
}

}  // namespace
}  // namespace mvra
