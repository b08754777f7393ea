// Card and saved-data-file imports end to end: simulated recorder cards
// served by the real card driver, record files read back, the card checked
// afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/calendar.h"
#include "base/path.h"
#include "card/layout.h"
#include "card_image.h"
#include "expand/codec.h"
#include "expand/series.h"
#include "expected.h"
#include "exports/state.h"
#include "mvra.h"
#include "platform/platform.h"
#include "profile.h"
#include "record/basic_info.h"
#include "record/record_file.h"
#include "streams.h"
#include "support/import_setup.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using test::At;
using test::SavedPaths;
using test::ThreeDays;
using test::WriteImportSettings;

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.Path("data");
    card_ = dir_.Path("card.img");
    WriteImportSettings(dir_);
    ::setenv("VEXIO_CARD", card_.c_str(), 1);
    ::setenv("VEXIO_CARD2", card_.c_str(), 1);  // the same card in slot 2
    ::setenv("VEXIO_TRACE", dir_.Path("trace.txt").c_str(), 1);
    ::unsetenv("VEXIO_FAULT");
  }
  void TearDown() override {
    MVRA_Close(nullptr);
    ::unsetenv("VEXIO_CARD");
    ::unsetenv("VEXIO_CARD2");
    ::unsetenv("VEXIO_TRACE");
    ::unsetenv("VEXIO_FAULT");
  }

  void WriteCard(const sim::CardImage& card) { ASSERT_TRUE(card.SaveTo(card_)); }
  void Open() {
    std::int32_t rw = 0;
    ASSERT_EQ(MVRA_Open(nullptr, &rw, dir_.Path("mvra.ini").c_str(), "Lib"), 0);
    ASSERT_EQ(rw, 1);
  }
  std::vector<std::uint8_t> CardBytes(std::uint32_t address, std::uint32_t length) {
    std::ifstream in(card_, std::ios::binary);
    in.seekg(address);
    std::vector<std::uint8_t> out(length);
    in.read(reinterpret_cast<char*>(out.data()), length);
    return out;
  }
  OptData_BasicInfo InfoOf(const std::string& path) {
    OptData_BasicInfo info{};
    EXPECT_EQ(MVRA_OptionDataRead(path.c_str()), 0) << path;
    EXPECT_EQ(MVRA_GetOpt_BasicInfo(&info), 0) << path;
    return info;
  }
  std::string Trace() { return dir_.ReadFile("trace.txt"); }
  std::string Log() {
    const platform::CivilTime now = platform::GetEnv()->LocalNow();
    char log[32];
    std::snprintf(log, sizeof log, "log/Lib_%04d%02d.log", now.year, now.month);
    return dir_.ReadFile(log);
  }
  // Writes over bytes of the saved card image.
  void PatchCard(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    std::fstream io(card_, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(address);
    io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(io.good());
  }
  // Directory slot k's start or end field.
  void PatchSlotWord(int k, std::uint32_t field, std::uint32_t value) {
    std::vector<std::uint8_t> be(4);
    StoreBe32(be.data(), value);
    PatchCard(0x80000 + 32 + 32 * k + field, be);
  }

  test::TempDir dir_;
  std::string data_;
  std::string card_;
};

bool AllErased(const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes) {
    if (b != 0xFF) return false;
  }
  return true;
}

TEST_F(ImportTest, MultiDayCardBecomesRecordFilesAndAFreshCard) {
  const sim::Profile profile = ThreeDays();
  sim::RecorderCardOptions options;
  options.driver_code = 1234;
  WriteCard(sim::MakeRecorderCard(profile, options));
  Open();

  std::int32_t count = -1;
  char first[MVRA_MAX_PATH] = {};
  ASSERT_EQ(MVRA_CardRead(1, 1, &count, first), 0);
  const std::vector<std::string> paths = SavedPaths();
  // Three operations and one record file per day of 24-hour data (the
  // second operation runs into the next day: four days in all).
  ASSERT_EQ(paths.size(), static_cast<std::size_t>(count));
  EXPECT_EQ(count, 3 + 4);
  EXPECT_EQ(first, paths[0]);

  // The operation record files, in list order, named after date, driver and car.
  const char* names[] = {"20261201\\00001234_00000055_001.bin",
                         "20261202\\00000077_00000056_001.bin",
                         "20261204\\00001234_00000055_001.bin"};
  for (int i = 0; i < 3; ++i) {
    const std::string expected =
        NativeSeparators(data_ + "\\Data\\Public\\RecData\\" + names[i]);
    EXPECT_EQ(paths[i], expected);
    EXPECT_TRUE(platform::GetEnv()->FileExists(paths[i] + ".org")) << paths[i];
  }
  const OptData_BasicInfo a = InfoOf(paths[0]);
  EXPECT_EQ(a.lDriverCode, 1234);
  EXPECT_STREQ(a.szDriverName, "Taro");
  EXPECT_STREQ(a.szDriverPostName, "Sales");
  EXPECT_STREQ(a.szCarName, "Truck A");
  EXPECT_EQ(static_cast<std::uint32_t>(a.lRecStartTime), profile.operations[0].start_seconds);
  EXPECT_EQ(a.lWorkTime, (120 + 3600 + 600 + 1200 + 60) / 2);
  EXPECT_EQ(a.lWorkDayNum, 1);
  EXPECT_EQ(a.lRecStartDistance, 10000);
  EXPECT_EQ(a.lMaxSpd, 900);
  const OptData_BasicInfo b = InfoOf(paths[1]);
  EXPECT_STREQ(b.szDriverName, "Hanako");
  EXPECT_STREQ(b.szCarName, "NoCar(00000056)");
  EXPECT_EQ(b.lWorkTime, (60 + 14400 + 60) / 2);  // across midnight, one day
  EXPECT_EQ(b.lWorkDayNum, 1);
  EXPECT_EQ(b.lMaxSpd, 800);
  const OptData_BasicInfo c = InfoOf(paths[2]);
  EXPECT_EQ(c.lMaxSpd, 1000);

  // 24-hour record files are day entries; their basic info names the day.
  for (std::size_t i = 3; i < paths.size(); ++i) {
    ByteBuffer image;
    RecordFileView view;
    ASSERT_EQ(ReadRecordFile(paths[i], &image, &view), 0) << paths[i];
    EXPECT_TRUE(view.section[kSectionSpeed].empty());
    EXPECT_FALSE(view.section[kSection24H].empty());
    EXPECT_EQ(view.option_part[kOptRecKind], 0);
  }

  // An operation record file decodes to its operation.
  const MVRA_RANGE_TIME all{0, 0, 0, 0};
  ASSERT_EQ(MVRA_DataExpand(paths[1].c_str(), &all), 0);
  MVRA_MAX_SPEED max{};
  ASSERT_EQ(MVRA_GetMaxSpeed(0, 0, &max), 0);
  EXPECT_EQ(max.lMaxSpd, 800);

  // The card starts a fresh recording period: a new block for the same
  // driver, the recorded areas erased.
  const std::vector<std::uint8_t> block = CardBytes(0x80000, 8192);
  EXPECT_EQ(std::memcmp(block.data(), "MVRSDCAD00001234", 16), 0);
  EXPECT_TRUE(AllErased(CardBytes(0x82000, 65536)));
  EXPECT_NE(Trace().find("erase 0x00082000 640 0"), std::string::npos);
}

// A settings file without [FileName] names the masters Crew.csv and
// Car.csv, as the loaded settings show: the import finds the names there.
TEST_F(ImportTest, SettingsWithoutFileNameSectionFindTheDefaultMasters) {
  dir_.WriteFile("mvra.ini", "[PathName]\r\nDataFolder=" + data_ + "\r\nFilePath=" +
                                 dir_.Path("log") + "\r\nLanguageFile=" + dir_.Path("lang.txt") +
                                 "\r\n");
  sim::RecorderCardOptions options;
  options.driver_code = 1234;
  WriteCard(sim::MakeRecorderCard(ThreeDays(), options));
  Open();
  std::int32_t count = -1;
  char first[MVRA_MAX_PATH] = {};
  ASSERT_EQ(MVRA_CardRead(1, 1, &count, first), 0);
  const OptData_BasicInfo a = InfoOf(first);
  EXPECT_STREQ(a.szDriverName, "Taro");
  EXPECT_STREQ(a.szDriverPostName, "Sales");
  EXPECT_STREQ(a.szCarName, "Truck A");
  EXPECT_EQ(Log().find("GetPrivateProfileString"), std::string::npos) << Log();
}

TEST_F(ImportTest, SavedPathsAreListedOneByOne) {
  sim::Profile profile = ThreeDays();
  sim::RecorderCardOptions options;
  options.with_24h = false;
  WriteCard(sim::MakeRecorderCard(profile, options));
  Open();
  std::int32_t count = 0;
  ASSERT_EQ(MVRA_CardRead(1, 2, &count, nullptr), 0);
  ASSERT_EQ(count, 3);
  char path[MVRA_MAX_PATH];
  EXPECT_EQ(MVRA_GetCardReadSaveFilePath(1, path), 11);
  EXPECT_EQ(MVRA_GetCardReadSaveFilePath(2, path), 11);
  EXPECT_EQ(MVRA_GetCardReadSaveFilePath(3, path), 0);
  EXPECT_EQ(MVRA_GetCardReadSaveFilePath(4, path), 8000);
  EXPECT_EQ(MVRA_GetCardReadSaveFilePath(0, path), 8000);
  EXPECT_EQ(MVRA_GetCardReadSaveFilePath(1, nullptr), 8000);
}

TEST_F(ImportTest, CardWithoutRecordingImportsNothingAndIsRebuilt) {
  sim::Profile empty;
  sim::RecorderCardOptions options;
  options.driver_code = 42;
  options.with_24h = false;
  options.with_engine = false;
  WriteCard(sim::MakeRecorderCard(empty, options));
  Open();
  std::int32_t count = -7;
  ASSERT_EQ(MVRA_CardRead(1, 1, &count, nullptr), 0);
  EXPECT_EQ(count, -7);
  char path[MVRA_MAX_PATH];
  EXPECT_EQ(MVRA_GetCardReadSaveFilePath(1, path), 10);
  EXPECT_EQ(std::memcmp(CardBytes(0x80000, 16).data(), "MVRSDCAD00000042", 16), 0);
}

TEST_F(ImportTest, FailingWriteBackStillErasesTheSavedRecordingAndReports9050) {
  sim::RecorderCardOptions options;
  options.with_24h = false;
  WriteCard(sim::MakeRecorderCard(ThreeDays(), options));
  const std::vector<std::uint8_t> old_block = CardBytes(0x80000, 8192);
  ::setenv("VEXIO_FAULT", "write:1=1007", 1);
  Open();
  std::int32_t count = 0;
  char first[MVRA_MAX_PATH] = {};
  EXPECT_EQ(MVRA_CardRead(1, 1, &count, first), 9050);
  EXPECT_EQ(count, 3);  // everything was saved before the card was touched
  for (const std::string& p : SavedPaths()) EXPECT_TRUE(platform::GetEnv()->FileExists(p)) << p;
  EXPECT_EQ(CardBytes(0x80000, 8192), old_block);
  EXPECT_TRUE(AllErased(CardBytes(0x82000, 8192)));
  const platform::CivilTime now = platform::GetEnv()->LocalNow();
  char log[32];
  std::snprintf(log, sizeof log, "log/Lib_%04d%02d.log", now.year, now.month);
  EXPECT_NE(dir_.ReadFile(log).find("MVRA_CardRead,fnCardReadRun(1),rc=9050,lRWNumber=1:lSlot=1,"
                                    "plSaveFileNum=3:pszDataPath=" + std::string(first)),
            std::string::npos);
}

// The erase after a failed rebuild reaches what the recorder's files hold
// and no further. An event-record file that reads empty has nothing to
// erase, however many records the import made from the speed data for its
// operations: the install file laid out right behind it keeps its bytes.
TEST_F(ImportTest, FailedRebuildErasesNothingPastAnEmptyEventFile) {
  sim::ProfileShape shape;
  shape.operations = 342;  // their records (48 bytes each) span more than two blocks
  shape.drive_minutes = 1;
  shape.pause_minutes = 24 * 60;  // a day apart: few files to look into per folder
  shape.with_gaps = false;
  shape.start_seconds = At(2026, 1, 1, 6, 0);
  sim::RecorderCardOptions options;
  options.with_24h = false;
  options.with_engine = false;
  options.event_records = sim::ByteVector(16, 0xFF);  // listed, erased
  options.installs = {{"NRMFIRMA", 0, 8, 10000, 77}};
  WriteCard(sim::MakeRecorderCard(sim::MakeProfile(shape), options));
  const std::vector<std::uint8_t> block = CardBytes(0x80000, 8192);
  CardFileRecords files{};
  const std::span<const std::uint8_t, kMgmtSize> mgmt(block.data(), kMgmtSize);
  ASSERT_EQ(ParseDirectory(mgmt, files), 0);
  const CardFileRecord& eve = files[kFileEveReco];
  const CardFileRecord& install = files[kFileFirstInstall];
  ASSERT_TRUE(eve.present && install.present);
  ASSERT_EQ(install.start, eve.end + 1);
  const std::vector<std::uint8_t> install_bytes = CardBytes(install.start, install.size);
  ASSERT_FALSE(AllErased(install_bytes));

  ::setenv("VEXIO_FAULT", "write:1=1007", 1);
  Open();
  std::int32_t count = 0;
  EXPECT_EQ(MVRA_CardRead(1, 1, &count, nullptr), 9050);
  EXPECT_EQ(count, 128);
  EXPECT_TRUE(AllErased(CardBytes(files[kFileSpdDat].start, 8192)));  // the saved recording
  EXPECT_EQ(CardBytes(install.start, install.size), install_bytes);
}

TEST_F(ImportTest, UnwritableDataFolderLeavesTheCardUntouched) {
  WriteCard(sim::MakeRecorderCard(ThreeDays()));
  const std::vector<std::uint8_t> before = CardBytes(0x80000, 0x20000);
  dir_.WriteFile("blocker", "a file where the data folder should be");
  dir_.WriteFile("mvra.ini", "[PathName]\r\nDataFolder=" + dir_.Path("blocker") +
                                 "\r\nFilePath=" + dir_.Path("log") + "\r\n");
  Open();
  std::int32_t count = -1;
  EXPECT_EQ(MVRA_CardRead(1, 1, &count, nullptr), 3000);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(CardBytes(0x80000, 0x20000), before);
  EXPECT_EQ(Trace().find("erase"), std::string::npos);
  EXPECT_EQ(Trace().find("write"), std::string::npos);
}

TEST_F(ImportTest, CardRemovedMidImportIsNotRebuilt) {
  WriteCard(sim::MakeRecorderCard(ThreeDays()));
  const std::vector<std::uint8_t> before = CardBytes(0x80000, 0x20000);
  ::setenv("VEXIO_FAULT", "read:3+=1010", 1);
  Open();
  std::int32_t count = -1;
  EXPECT_EQ(MVRA_CardRead(1, 1, &count, nullptr), 1000);
  EXPECT_EQ(CardBytes(0x80000, 0x20000), before);
  EXPECT_EQ(Trace().find("erase"), std::string::npos);
}

TEST_F(ImportTest, SameSavedDataFileTwiceReplacesTheFirstRecordFile) {
  const sim::Profile profile = ThreeDays();
  const sim::ByteVector saved =
      sim::MakeSavedDataFile(sim::EncodeSpeedStream(profile), sim::EncodeEngineStream(profile));
  dir_.WriteFile("saved.dat", saved);
  Open();
  const std::string src = dir_.Path("saved.dat");
  std::int32_t count = 0;
  char first[MVRA_MAX_PATH] = {};
  ASSERT_EQ(MVRA_DataRead(src.c_str(), &count, first), 0);
  ASSERT_EQ(count, 3);
  const std::string one = first;
  EXPECT_NE(one.find("_001.bin"), std::string::npos);
  ASSERT_EQ(MVRA_DataRead(src.c_str(), &count, first), 0);
  const std::string two = first;
  EXPECT_NE(two.find("_002.bin"), std::string::npos);
  platform::Env* env = platform::GetEnv();
  EXPECT_FALSE(env->FileExists(one));
  EXPECT_TRUE(env->FileExists(two));
  EXPECT_TRUE(env->FileExists(one + ".org"));
  EXPECT_TRUE(env->FileExists(two + ".org"));
}

TEST_F(ImportTest, SavedDataFileErrors) {
  Open();
  dir_.WriteFile("short.dat", std::string(100, '\0'));
  std::int32_t count = 0;
  EXPECT_EQ(MVRA_DataRead(dir_.Path("short.dat").c_str(), &count, nullptr), 3003);
  EXPECT_EQ(MVRA_DataRead(dir_.Path("absent.dat").c_str(), &count, nullptr), 3004);
  // An entry claiming more bytes than the file holds.
  std::vector<std::uint8_t> lying(300, 0);
  StoreBe32(lying.data(), 256);
  StoreBe32(lying.data() + 4, 0x7FFFFFFF);
  dir_.WriteFile("lying.dat", lying);
  EXPECT_EQ(MVRA_DataRead(dir_.Path("lying.dat").c_str(), &count, nullptr), 3003);
  // No speed data at all.
  std::vector<std::uint8_t> empty(256, 0);
  dir_.WriteFile("empty.dat", empty);
  EXPECT_EQ(MVRA_DataRead(dir_.Path("empty.dat").c_str(), &count, nullptr), 2020);
  EXPECT_EQ(MVRA_DataRead(nullptr, &count, nullptr), 8000);
}

// An entry of size 0 names no bytes: its offset, whatever it holds, is
// never read, so an empty engine stream does not stop the import.
TEST_F(ImportTest, SavedDataFileEntryOfSizeZeroIsNotPlaced) {
  const sim::Profile profile = ThreeDays();
  const struct {
    const char* name;
    bool speed;  // the speed stream is there
    std::int32_t want;
    std::int32_t saved;
  } cases[] = {{"no_engine.dat", true, 0, 3}, {"no_speed.dat", false, 2020, 0}};
  Open();
  for (const auto& c : cases) {
    sim::ByteVector saved = sim::MakeSavedDataFile(
        c.speed ? sim::EncodeSpeedStream(profile) : sim::ByteVector{},
        c.speed ? sim::ByteVector{} : sim::EncodeEngineStream(profile));
    StoreBe32(saved.data() + (c.speed ? 16 : 0), 0xFFFFFF00u);
    dir_.WriteFile(c.name, saved);
    std::int32_t count = 0;
    EXPECT_EQ(MVRA_DataRead(dir_.Path(c.name).c_str(), &count, nullptr), c.want) << c.name;
    EXPECT_EQ(count, c.saved) << c.name;
  }
}

// Found by fuzzing: two blocks with the same codes and start time are two
// operations of one import; the second's record file does not remove the
// first's, which is listed.
TEST_F(ImportTest, RepeatedBlockInOneImportKeepsBothRecordFiles) {
  sim::Profile profile = ThreeDays();
  profile.operations.resize(1);
  const auto twice = [](sim::ByteVector stream) {
    stream.erase(stream.end() - 4, stream.end());  // the end mark
    sim::ByteVector out = stream;
    out.insert(out.end(), stream.begin(), stream.end());
    out.insert(out.end(), std::begin(sim::kEndMark), std::end(sim::kEndMark));
    return out;
  };
  dir_.WriteFile("twice.dat", sim::MakeSavedDataFile(twice(sim::EncodeSpeedStream(profile)),
                                                     twice(sim::EncodeEngineStream(profile))));
  Open();
  std::int32_t count = 0;
  ASSERT_EQ(MVRA_DataRead(dir_.Path("twice.dat").c_str(), &count, nullptr), 0);
  EXPECT_EQ(count, 2);
  const std::vector<std::string> paths = SavedPaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_NE(paths[0], paths[1]);
  for (const std::string& path : paths) {
    EXPECT_TRUE(platform::GetEnv()->FileExists(path)) << path;
    EXPECT_EQ(InfoOf(path).lRecStartTime, static_cast<std::int32_t>(At(2026, 12, 1, 10, 0)));
  }
}

// Found by fuzzing: a failed import logs the caller's path buffer, which
// it never wrote; only the 259 bytes before its terminator's place count.
TEST_F(ImportTest, FailedImportLogsNoMoreOfThePathBufferThanItHolds) {
  std::vector<std::uint8_t> file(300, 0);
  StoreBe32(file.data(), 256);
  StoreBe32(file.data() + 4, 40);
  StoreBe32(file.data() + 16, 296);
  StoreBe32(file.data() + 20, 4096);  // engine data past the file's end
  dir_.WriteFile("past_end.dat", file);
  Open();
  std::int32_t count = -1;
  struct {
    char path[MVRA_MAX_PATH];
    char after[8];
  } out;
  std::memset(&out, 'Z', sizeof out);
  out.after[7] = '\0';
  EXPECT_EQ(MVRA_DataRead(dir_.Path("past_end.dat").c_str(), &count, out.path), 3003);
  EXPECT_EQ(count, -1);
  std::vector<std::string> logs;
  ASSERT_EQ(platform::GetEnv()->FindFiles(dir_.Path("log") + "/Lib_*.log", &logs),
            platform::IoError::kOk);
  ASSERT_EQ(logs.size(), 1u);
  const std::string log = dir_.ReadFile("log/" + logs[0]);
  const std::string tail = ":pszDataPath=" + std::string(259, 'Z') + "\r\n";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

// A delivery van's many short trips: more operations than the saved-path
// list holds. Every operation and every day gets its record file; the list
// keeps its 128 paths, the rest are written unlisted and logged in one
// line, and the card, all saved, is rebuilt.
TEST_F(ImportTest, MoreOperationsThanTheListHoldsAreAllSaved) {
  sim::ProfileShape shape;
  shape.operations = 169;
  shape.drive_minutes = 3;
  shape.pause_minutes = 5;
  shape.with_gaps = false;
  shape.start_seconds = At(2026, 12, 1, 6, 0);
  const sim::Profile profile = sim::MakeProfile(shape);
  ASSERT_EQ(sim::CheckProfile(profile), "");
  WriteCard(sim::MakeRecorderCard(profile));
  Open();
  std::int32_t count = 0;
  char first[MVRA_MAX_PATH] = {};
  ASSERT_EQ(MVRA_CardRead(1, 1, &count, first), 0);
  EXPECT_EQ(count, 128);
  const std::vector<std::string> listed = SavedPaths();
  ASSERT_EQ(listed.size(), 128u);

  // Every operation's record file, by its basic info's start time.
  std::vector<std::string> all;
  std::vector<std::string> names;
  platform::Env* env = platform::GetEnv();
  for (const char* day : {"20261201", "20261202"}) {
    const std::string folder = data_ + "\\Data\\Public\\RecData\\" + day;
    names.clear();
    if (env->FindFiles(folder + "\\*.bin", &names) != platform::IoError::kOk) continue;
    for (const std::string& n : names) all.push_back(NativeSeparators(folder + "\\" + n));
  }
  std::vector<std::uint32_t> op_starts;
  std::size_t days = 0;
  for (const std::string& path : all) {
    ByteBuffer image;
    RecordFileView view;
    ASSERT_EQ(ReadRecordFile(path, &image, &view), 0) << path;
    if (view.option_part[kOptRecKind] == 0) {
      ++days;
    } else {
      op_starts.push_back(static_cast<std::uint32_t>(InfoOf(path).lRecStartTime));
    }
  }
  std::sort(op_starts.begin(), op_starts.end());
  ASSERT_EQ(op_starts.size(), profile.operations.size());
  for (std::size_t i = 0; i < op_starts.size(); ++i) {
    EXPECT_EQ(op_starts[i], profile.operations[i].start_seconds) << i;
  }
  EXPECT_GE(days, 1u);
  const std::size_t unlisted = all.size() - 128;
  for (const std::string& p : listed) {
    EXPECT_NE(std::find(all.begin(), all.end(), p), all.end()) << p;
  }
  EXPECT_NE(Log().find("MVRA_CardRead,AddSavedPath(1),rc=1,lRWNumber=1:lSlot=1,lSaveFileNum=128:"
                       "lUnlisted=" + std::to_string(unlisted) + ":pszUnlisted="),
            std::string::npos)
      << Log();
  // Everything is saved: the card starts afresh.
  EXPECT_NE(Trace().find("erase 0x00082000 640 0"), std::string::npos);
}

// A directory slot of a recorder file that cannot be read whole: the
// import saves what the other files give, returns 2020 under its own log
// line, and leaves the card as it was: no write, no erase.
TEST_F(ImportTest, DamagedSlotSavesWhatItCanAndLeavesTheCard) {
  constexpr std::uint32_t kStart = 16, kEnd = 20;
  constexpr std::uint32_t kSpd = 0, k24H = 1;
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::pair<std::uint32_t, std::uint32_t>>> patches;  // slot, field, value
    bool duplicate_speed;  // a second DIGI_SPDDAT slot, same area
    std::int32_t saved;    // record files saved
    const char* files;     // named in the log line
  };
  const Case cases[] = {
      {"speed data ends past the card", {{kSpd, {kEnd, 0x4000000}}}, false, 4, "DIGI_SPDDAT"},
      {"speed data ends before it starts", {{kSpd, {kEnd, 0x81FFF}}}, false, 4, "DIGI_SPDDAT"},
      {"24-hour data starts past the card",
       {{k24H, {kStart, 0x4100000}}, {k24H, {kEnd, 0x417FFFF}}}, false, 3, "DIGI_24H001"},
      {"speed data listed twice", {}, true, 7, "DIGI_SPDDAT"},
      {"speed and 24-hour data both damaged",
       {{kSpd, {kEnd, 0xFFFFFFFF}}, {k24H, {kEnd, 0x10}}}, false, 0, "DIGI_SPDDAT+DIGI_24H001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteCard(sim::MakeRecorderCard(ThreeDays()));
    for (const auto& [slot, fv] : c.patches) PatchSlotWord(slot, fv.first, fv.second);
    if (c.duplicate_speed) {
      const std::vector<std::uint8_t> slot0 = CardBytes(0x80000 + 32, 32);
      PatchCard(0x80000 + 32 + 32 * 40, slot0);
    }
    const std::vector<std::uint8_t> before = CardBytes(0x80000, 0xB02000 - 0x80000);
    dir_.WriteFile("trace.txt", "");
    Open();
    std::int32_t count = 0;
    char first[MVRA_MAX_PATH] = {};
    EXPECT_EQ(MVRA_CardRead(1, 1, &count, first), 2020);
    EXPECT_EQ(count, c.saved);
    const std::vector<std::string> paths = c.saved > 0 ? SavedPaths() : std::vector<std::string>{};
    EXPECT_EQ(static_cast<std::int32_t>(paths.size()), c.saved);
    for (const std::string& p : paths) EXPECT_TRUE(platform::GetEnv()->FileExists(p)) << p;
    EXPECT_EQ(CardBytes(0x80000, 0xB02000 - 0x80000), before);
    EXPECT_EQ(Trace().find("write"), std::string::npos);
    EXPECT_EQ(Trace().find("erase"), std::string::npos);
    const std::string line = "MVRA_CardRead,fnCardReadRun(2),rc=2020,lRWNumber=1:lSlot=1:szCardFile=" +
                             std::string(c.files) + ",plSaveFileNum=" + std::to_string(c.saved) +
                             ":pszDataPath=" + (c.saved > 0 ? std::string(first) : "No Data Path");
    EXPECT_NE(Log().find(line), std::string::npos) << Log();
    MVRA_Close(nullptr);
    std::filesystem::remove_all(data_);
  }
}

// A packet file whose packets cannot all be taken apart holds speed data
// the import never sees: the card keeps it.
TEST_F(ImportTest, PacketFileThatCannotBeMergedWholeKeepsTheCard) {
  sim::RecorderCardOptions options;
  options.packet_bytes = 0xFFFFFFFF;  // the whole speed stream as packets
  WriteCard(sim::MakeRecorderCard(ThreeDays(), options));
  const std::vector<std::uint8_t> slot = CardBytes(0x80000 + 32 + 32 * 2, 32);
  ASSERT_EQ(std::memcmp(slot.data(), "DIGI_DAT001", 11), 0);
  PatchCard(LoadBe32(slot.data() + 16), {0x00, 0x05});  // the first packet's length
  const std::vector<std::uint8_t> before = CardBytes(0x80000, 0xB02000 - 0x80000);
  Open();
  std::int32_t count = 0;
  EXPECT_EQ(MVRA_CardRead(1, 1, &count, nullptr), 2020);
  EXPECT_EQ(count, 4);  // the days of the 24-hour data
  EXPECT_EQ(CardBytes(0x80000, 0xB02000 - 0x80000), before);
  EXPECT_EQ(Trace().find("erase"), std::string::npos);
  EXPECT_NE(Log().find("fnCardReadRun(2),rc=2020,lRWNumber=1:lSlot=1:szCardFile=DIGI_DAT001,"),
            std::string::npos);
}

// 24-hour data that cannot be taken apart into days gets no day record
// files: the import saves the operations and keeps the card.
TEST_F(ImportTest, UnreadableDayDataKeepsTheCard) {
  WriteCard(sim::MakeRecorderCard(ThreeDays()));
  const std::vector<std::uint8_t> slot = CardBytes(0x80000 + 32 + 32 * 1, 32);
  ASSERT_EQ(std::memcmp(slot.data(), "DIGI_24H001", 11), 0);
  PatchCard(LoadBe32(slot.data() + 16), std::vector<std::uint8_t>(0x80000, 0x55));
  const std::vector<std::uint8_t> before = CardBytes(0x80000, 0xB02000 - 0x80000);
  Open();
  std::int32_t count = 0;
  EXPECT_EQ(MVRA_CardRead(1, 1, &count, nullptr), 2020);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(CardBytes(0x80000, 0xB02000 - 0x80000), before);
  EXPECT_EQ(Trace().find("erase"), std::string::npos);
  EXPECT_NE(Log().find("fnCardReadRun(2),rc=2020,lRWNumber=1:lSlot=1:szCardFile=DIGI_24H001,"),
            std::string::npos);
}

// The 24-hour phase fails to write (a file stands where a day's folder
// goes, so the day's files cannot be created): the import fails with that
// status, the files written stay listed, and the
// card keeps its recording.
TEST_F(ImportTest, FailingDayRecordLeavesTheCardUntouched) {
  WriteCard(sim::MakeRecorderCard(ThreeDays()));
  const std::vector<std::uint8_t> before = CardBytes(0x80000, 0xB02000 - 0x80000);
  // 2026-12-03 holds only 24-hour data (the second operation runs into it).
  dir_.MakeFolder("data/Data/Public/RecData");
  dir_.WriteFile("data/Data/Public/RecData/20261203", "a file where the day's folder goes");
  Open();
  std::int32_t count = -1;
  EXPECT_EQ(MVRA_CardRead(1, 1, &count, nullptr), 3001);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(SavedPaths().size(), 3u + 2u);  // the operations, the days before it
  EXPECT_EQ(CardBytes(0x80000, 0xB02000 - 0x80000), before);
  EXPECT_EQ(Trace().find("write"), std::string::npos);
  EXPECT_EQ(Trace().find("erase"), std::string::npos);
}

// The operations' decodes share one block index of the card's speed data;
// each record file's maximum speed is what a fresh decode of that file's
// own sections gives, and what the profile says.
TEST_F(ImportTest, MaximumSpeedOfEveryOperationIsAFreshDecodeOfItsFile) {
  const sim::Profile profile =
      sim::MakeProfile({.operations = 16, .half_second_start = true, .seed = 3});
  const sim::Expected want = sim::ExpectSpeed(profile);
  WriteCard(sim::MakeRecorderCard(profile));
  Open();
  std::int32_t count = 0;
  ASSERT_EQ(MVRA_CardRead(1, 1, &count, nullptr), 0);
  const std::vector<std::string> paths = SavedPaths();
  ASSERT_GT(paths.size(), 16u);
  for (std::size_t k = 0; k < 16; ++k) {
    const OptData_BasicInfo info = InfoOf(paths[k]);
    ByteBuffer image;
    RecordFileView view;
    ASSERT_EQ(ReadRecordFile(paths[k], &image, &view), 0) << paths[k];
    const Bytes events = view.section[kSectionEvents];
    std::uint32_t tag = 0xFFFFFFFF;
    for (std::size_t at = 0; at + 32 <= events.size(); at += 16) {
      if (events[at] == 0x10 && (LoadBe32(&events[at + 1]) & 0x7FFFFFFF) ==
                                    static_cast<std::uint32_t>(info.lRecStartTime)) {
        tag = LoadBe16(&events[at + 16 + 9]);
        break;
      }
    }
    ASSERT_NE(tag, 0xFFFFFFFF) << paths[k];
    const auto start = static_cast<std::uint32_t>(info.lRecStartTime);
    const auto end = static_cast<std::uint32_t>(info.lRecEndTime);
    const std::uint32_t option[2] = {static_cast<std::uint32_t>(info.lCarCode), tag};
    ASSERT_EQ(
        fnDataExpand(State().expand, view.section[kSectionSpeed], view.section[kSectionEngine],
                     start, end, {info.lRecStartTime, 0, info.lRecEndTime, 0}, option),
        0)
        << paths[k];
    const ExpansionState& x = State().expand.expansion;
    MVRA_MAX_SPEED max{};
    ASSERT_EQ(MVRA_GetMaxSpeed(static_cast<std::int32_t>(x.start_position / 2),
                               static_cast<std::int32_t>(x.end_position / 2), &max),
              0);
    EXPECT_EQ(info.lMaxSpd, static_cast<std::int32_t>(want.operations[k].max_speed)) << k;
    EXPECT_EQ(info.lMaxSpd, max.lMaxSpd) << k;
    EXPECT_EQ(info.lMaxSpdTime, max.lMaxSpdTime) << k;
    EXPECT_EQ(info.lMaxSpdTime05sec, max.lMaxSpdTime05sec) << k;
  }
}

TEST_F(ImportTest, OperationWithoutDataInItsRangeGetsOnlyACompanion) {
  sim::Profile profile = ThreeDays();
  profile.operations.resize(1);
  // A block header with no records before the recorded block: its range
  // holds no data.
  sim::Operation empty = profile.operations[0];
  empty.driver_code = 9;
  empty.start_seconds -= 3600;
  sim::ByteVector spd;
  sim::AppendBlockHeader(spd, empty);
  const sim::ByteVector rest = sim::EncodeSpeedStream(profile);
  spd.insert(spd.end(), rest.begin(), rest.end());
  sim::CardImage card;
  card.SetHead(1234, 1700000000u + 32400u);
  card.AddFile({"DIGI_SPDDAT", spd, 0xA00000, 0, 0});
  WriteCard(card);
  Open();
  std::int32_t count = 0;
  ASSERT_EQ(MVRA_CardRead(1, 1, &count, nullptr), 0);
  EXPECT_EQ(count, 1);
  const std::string folder = data_ + "\\Data\\Public\\RecData\\20261201\\";
  EXPECT_TRUE(platform::GetEnv()->FileExists(folder + "00000009_00000055_001.bin.org"));
  EXPECT_FALSE(platform::GetEnv()->FileExists(folder + "00000009_00000055_001.bin"));
  EXPECT_TRUE(platform::GetEnv()->FileExists(folder + "00001234_00000055_001.bin"));
}

TEST_F(ImportTest, AnOperationOfExactlyOneDayCountsTwoWorkDays) {
  sim::Profile profile;
  sim::Operation op;
  op.driver_code = 5;
  op.car_code = 6;
  op.start_seconds = At(2026, 12, 10, 12, 0);
  op.segments = {sim::Ramp(2, 0, 100, 900), sim::Drive(172800 - 4, 100, 900),
                 sim::Ramp(2, 100, 0, 900)};
  profile.operations = {op};
  sim::RecorderCardOptions options;
  options.with_24h = false;
  WriteCard(sim::MakeRecorderCard(profile, options));
  Open();
  std::int32_t count = 0;
  char first[MVRA_MAX_PATH] = {};
  ASSERT_EQ(MVRA_CardRead(1, 1, &count, first), 0);
  const OptData_BasicInfo info = InfoOf(first);
  EXPECT_EQ(info.lWorkTime, 86400);
  EXPECT_EQ(info.lWorkDayNum, 2);
  // Neither code is in the masters.
  EXPECT_STREQ(info.szDriverName, "NoDriver(00000005)");
  EXPECT_STREQ(info.szCarName, "NoCar(00000006)");
}

TEST_F(ImportTest, ArgumentAndStateChecks) {
  std::int32_t count = 0;
  EXPECT_EQ(MVRA_CardRead(1, 1, &count, nullptr), 9020);
  EXPECT_EQ(MVRA_DataRead("x", &count, nullptr), 9020);
  char path[MVRA_MAX_PATH];
  EXPECT_EQ(MVRA_GetCardReadSaveFilePath(1, path), 9020);
  WriteCard(sim::MakeRecorderCard(ThreeDays()));
  Open();
  EXPECT_EQ(MVRA_CardRead(1, 3, &count, nullptr), 8000);
  EXPECT_EQ(MVRA_CardRead(1, 1, nullptr, nullptr), 8000);
}

}  // namespace
}  // namespace mvra
