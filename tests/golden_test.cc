// Byte-for-byte guard of an import's whole output: the record files and
// companions written, the card image left behind and the log lines, for a
// few simulated cards and a saved data file. The clock is fixed, so the
// import time, the card's new layout time and the log's time stamps are the
// same in every run; the only part of the output that differs between runs,
// the test folder's own path, is masked in the log.
//
// Where the values come from. Each "<size> <digest>" was taken from the
// library's own output (64-bit FNV-1a of the file's bytes), so a digest
// alone proves only that nothing changed. What stands behind each is an
// independent check of the same bytes, named beside the values below:
//   - names and folders: the profile's codes and start days (ThreeDays in
//     support/import_setup.cc), number 001 for the operation and 002 for
//     the day of 24-hour data that starts with it;
//   - the figures in each operation's basic info: the simulator's expected
//     decode of the profile alone (ExpectTheSimulatorsFigures, run here);
//   - the decoded speed, engine and 24-hour data: the reference decoders
//     of codec_reference_test.cc and day24_reference_test.cc;
//   - the file layout (header, section table, sections on 16-byte
//     boundaries, option part): record_file_test.cc, at literal offsets;
//   - the card after the import: card_rebuild_test.cc checks its new
//     management block and erased areas at literal offsets;
//   - the log: one line per record file whose car the car master lacks.
// Updating a value: only for a change meant to alter the output (a layout,
// decode, naming or log change), in the same commit as that change, with
// its message saying which values moved and why. Run the test, take the
// new line from the failure, and check first that the independent checks
// above still pass unchanged; a review of the commit confirms that every
// moved value is explained by the change and no other moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "card_image.h"
#include "expected.h"
#include "mvra.h"
#include "platform/platform.h"
#include "profile.h"
#include "streams.h"
#include "support/fault_env.h"
#include "support/import_setup.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using test::At;
using test::ThreeDays;
using test::WriteImportSettings;

// "<size> <digest>" of a file's bytes (64-bit FNV-1a), read in pieces: a
// card image is 128 MiB.
std::string Summary(const std::filesystem::path& path) {
  // A file that cannot be opened skips the loop and gives "0 cbf29ce484222325", the same as an
  // empty file; the empty store.lock is listed that way below.
  std::ifstream in(path, std::ios::binary);
  std::uint64_t h = 0xcbf29ce484222325ull;
  std::uint64_t size = 0;
  std::vector<char> piece(1 << 20);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    // A read that comes up short sets the stream's fail state, but gcount still tells how many
    // bytes arrived, so the tail is hashed before the loop ends. With pieces of 1 MiB, the 128 MiB
    // card takes 128 full reads and a last one of 0 bytes.
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < got; ++i) {
      // FNV-1a mixes the byte in before it multiplies; swapping the two steps gives other digests.
      // The cast matters where char is signed: 0x80 would otherwise be widened with ones and flip
      // the upper 56 bits of h.
      h ^= static_cast<unsigned char>(piece[i]);
      h *= 0x100000001b3ull;
    }
    size += got;
  }
  char line[64];
  std::snprintf(line, sizeof line, "%llu %016llx", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(h));
  return line;
}

class GoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.FixClock(1798107630);  // 2026-12-24 10:20:30, local and UTC alike
    platform::SetEnv(&clock_);
    data_ = dir_.Path("data");
    card_ = dir_.Path("card.img");
    // Must be written before MVRA_Open, which reads it. The VEXIO_ variables below belong to the
    // whole process: two are cleared so that values inherited from the shell stay out of the run,
    // and VEXIO_CARD is removed again in TearDown.
    WriteImportSettings(dir_);
    ::setenv("VEXIO_CARD", card_.c_str(), 1);
    ::unsetenv("VEXIO_TRACE");
    ::unsetenv("VEXIO_FAULT");
    std::int32_t rw = 0;
    ASSERT_EQ(MVRA_Open(nullptr, &rw, dir_.Path("mvra.ini").c_str(), "Lib"), 0);
  }
  void TearDown() override {
    // Closes while the fixed clock is still installed. The environment is reset only afterwards,
    // but before clock_ is destroyed, so the platform layer is not left pointing at a dead object.
    MVRA_Close(nullptr);
    ::unsetenv("VEXIO_CARD");
    platform::SetEnv(nullptr);
  }

  // One line per file of the data folder ("<relative name> <size>
  // <digest>", sorted), then the card image's, then the log lines
  // themselves with the test folder masked.
  std::string Output() {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    if (fs::exists(data_)) {
      for (const auto& e : fs::recursive_directory_iterator(data_)) {
        if (!e.is_regular_file()) continue;
        std::string name = fs::relative(e.path(), data_).generic_string();
        lines.push_back(name + " " + Summary(e.path()));
      }
    }
    // Directory iteration has no defined order, so the lines are sorted to come out alike in every
    // run. This also puts a record just before its .org companion, because the space after the
    // shorter name sorts before the dot.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    // The card is optional: the saved data file test makes none, so its output has no card line.
    if (fs::exists(card_)) out += "card " + Summary(card_) + "\n";
    std::string log = dir_.ReadFile("log/Lib_202612.log");
    // Searches from the start after each replacement; the loop ends because the mask does not
    // itself contain the folder's path.
    for (std::size_t at; (at = log.find(dir_.path())) != std::string::npos;) {
      log.replace(at, dir_.path().size(), "<dir>");
    }
    out += log;
    return out;
  }

  // The figures behind the digests, from the simulator's expected decode
  // of `profile` alone: each operation's record file (its first number in
  // its start day's folder, named by its codes) holds the start, end,
  // distance and maximum speed the simulator works out.
  void ExpectTheSimulatorsFigures(const sim::Profile& profile) {
    const sim::Expected expected = sim::ExpectSpeed(profile);
    ASSERT_EQ(expected.operations.size(), profile.operations.size());
    for (const sim::ExpectedOperation& e : expected.operations) {
      const CalendarTime day = SecondsToCalendar(e.start_seconds);
      char name[96];
      std::snprintf(name, sizeof name, "Data/Public/RecData/%04d%02d%02d/%08u_%08u_001.bin",
                    day.year, day.month, day.day, e.driver_code, e.car_code);
      SCOPED_TRACE(name);
      OptData_BasicInfo info{};
      ASSERT_EQ(MVRA_OptionDataRead(dir_.Path(std::string("data/") + name).c_str()), 0);
      ASSERT_EQ(MVRA_GetOpt_BasicInfo(&info), 0);
      EXPECT_EQ(static_cast<std::uint32_t>(info.lDriverCode), e.driver_code);
      EXPECT_EQ(static_cast<std::uint32_t>(info.lCarCode), e.car_code);
      EXPECT_EQ(static_cast<std::uint32_t>(info.lRecStartTime), e.start_seconds);
      EXPECT_EQ(static_cast<std::uint32_t>(info.lRecEndTime), e.end_seconds);
      EXPECT_EQ(static_cast<std::uint32_t>(info.lRecEndDistance), e.end_distance);
      EXPECT_EQ(static_cast<std::uint32_t>(info.lMaxSpd), e.max_speed);
    }
  }

  test::FaultEnv clock_;
  test::TempDir dir_;
  std::string data_;
  std::string card_;
};

TEST_F(GoldenTest, RecorderCardWithEngineAnd24HourData) {
  sim::RecorderCardOptions options;
  options.driver_code = 1234;
  ASSERT_TRUE(sim::MakeRecorderCard(ThreeDays(), options).SaveTo(card_));
  std::int32_t count = 0;
  char first[260] = {};
  ASSERT_EQ(MVRA_CardRead(1, 1, &count, first), 0);
  ExpectTheSimulatorsFigures(ThreeDays());
  // Operation a (driver 1234, car 55, from 2026-12-01 10:00), its day of
  // 24-hour data, each with its companion; then b (77, 56, from 12-02
  // 23:00), whose day runs past midnight into a second day file on 12-03;
  // then c (1234, 55, 12-04). A companion holds everything loaded from the
  // card, so the companions of one kind share one digest: an internal
  // check that no record's own data leaked into them.
  EXPECT_EQ(Output(),
            "Data/Public/RecData/20261201/00001234_00000055_001.bin 27280 cef4f4bee5101eef\n"
            "Data/Public/RecData/20261201/00001234_00000055_001.bin.org 78096 59fd4cc30effcc98\n"
            "Data/Public/RecData/20261201/00001234_00000055_002.bin 19904 03c99187364f5dc3\n"
            "Data/Public/RecData/20261201/00001234_00000055_002.bin.org 77952 bf34fec14e7b39bd\n"
            "Data/Public/RecData/20261202/00000077_00000056_001.bin 27280 514c0c7df4aa81c9\n"
            "Data/Public/RecData/20261202/00000077_00000056_001.bin.org 78096 59fd4cc30effcc98\n"
            "Data/Public/RecData/20261202/00000077_00000056_002.bin 23152 a257b5fcd0694931\n"
            "Data/Public/RecData/20261202/00000077_00000056_002.bin.org 77952 bf34fec14e7b39bd\n"
            "Data/Public/RecData/20261203/00000077_00000056_001.bin 23392 6283b4c287786b13\n"
            "Data/Public/RecData/20261203/00000077_00000056_001.bin.org 77952 bf34fec14e7b39bd\n"
            "Data/Public/RecData/20261204/00001234_00000055_001.bin 27280 9d9774845187e27f\n"
            "Data/Public/RecData/20261204/00001234_00000055_001.bin.org 78096 59fd4cc30effcc98\n"
            "Data/Public/RecData/20261204/00001234_00000055_002.bin 19600 3c787e6b4b9ea13e\n"
            "Data/Public/RecData/20261204/00001234_00000055_002.bin.org 77952 bf34fec14e7b39bd\n"
            // The store's lock file, empty: FNV-1a's offset basis is the digest of no bytes.
            "Data/Public/RecData/store.lock 0 cbf29ce484222325\n"
            // The 128 MiB card with its new layout (card_rebuild_test.cc).
            "card 134217728 6ace9af57f0b5c9c\n"
            // Car 56 is not in log/Car.csv: one line per record file of b.
            "2026/12/24,10:20:30,MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000056,NULL\r\n"
            "2026/12/24,10:20:30,MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000056,NULL\r\n"
            "2026/12/24,10:20:30,MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000056,NULL\r\n");
}

TEST_F(GoldenTest, RecorderCardWithPacketFileAndNo24HourData) {
  sim::RecorderCardOptions options;
  options.with_24h = false;
  options.packet_bytes = 0xFFFFFFFFu;
  ASSERT_TRUE(sim::MakeRecorderCard(ThreeDays(), options).SaveTo(card_));
  std::int32_t count = 0;
  char first[260] = {};
  ASSERT_EQ(MVRA_CardRead(1, 1, &count, first), 0);
  ExpectTheSimulatorsFigures(ThreeDays());
  // The three operations alone (no 24-hour data), one companion digest;
  // the card's digest differs from the first test's by its packet file and
  // its lack of a 24-hour area.
  // One log line: b's record file.
  EXPECT_EQ(Output(),
            "Data/Public/RecData/20261201/00001234_00000055_001.bin 18240 75eac55ad0278cc1\n"
            "Data/Public/RecData/20261201/00001234_00000055_001.bin.org 17856 a3f1c7bd31bf48fd\n"
            "Data/Public/RecData/20261202/00000077_00000056_001.bin 18240 1cba90711e46e113\n"
            "Data/Public/RecData/20261202/00000077_00000056_001.bin.org 17856 a3f1c7bd31bf48fd\n"
            "Data/Public/RecData/20261204/00001234_00000055_001.bin 18240 e69e749e29d484a1\n"
            "Data/Public/RecData/20261204/00001234_00000055_001.bin.org 17856 a3f1c7bd31bf48fd\n"
            "Data/Public/RecData/store.lock 0 cbf29ce484222325\n"
            "card 134217728 72be356fefa69926\n"
            "2026/12/24,10:20:30,MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000056,NULL\r\n");
}

TEST_F(GoldenTest, SavedDataFile) {
  const sim::Profile profile = ThreeDays();
  dir_.WriteFile("saved.dat", sim::MakeSavedDataFile(sim::EncodeSpeedStream(profile),
                                                     sim::EncodeEngineStream(profile), 7, 9));
  std::int32_t count = 0;
  char first[260] = {};
  ASSERT_EQ(MVRA_DataRead(dir_.Path("saved.dat").c_str(), &count, first), 0);
  ExpectTheSimulatorsFigures(profile);
  // The same three operations from a saved data file: the record files
  // hold only what the saved data file carries; one log line for b.
  EXPECT_EQ(Output(),
            "Data/Public/RecData/20261201/00001234_00000055_001.bin 10640 ddb5519b80e4716c\n"
            "Data/Public/RecData/20261201/00001234_00000055_001.bin.org 10256 f8fa2179b65798fd\n"
            "Data/Public/RecData/20261202/00000077_00000056_001.bin 10640 bb32e18b1a7dcd66\n"
            "Data/Public/RecData/20261202/00000077_00000056_001.bin.org 10256 f8fa2179b65798fd\n"
            "Data/Public/RecData/20261204/00001234_00000055_001.bin 10640 98302b9a7d38c850\n"
            "Data/Public/RecData/20261204/00001234_00000055_001.bin.org 10256 f8fa2179b65798fd\n"
            "Data/Public/RecData/store.lock 0 cbf29ce484222325\n"
            "2026/12/24,10:20:30,MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000056,NULL\r\n");
}

// An operation with nothing recorded in its range: its companion alone.
TEST_F(GoldenTest, RecorderCardWithAnEmptyOperation) {
  sim::Profile profile = ThreeDays();
  // A copy of the first operation with a serial, tag and start of its own and a single Off
  // segment, so it keeps the other fields but has nothing to record.
  sim::Operation d = profile.operations[0];
  d.serial = 4;
  d.tag = 4;
  d.start_seconds = At(2026, 12, 6, 8, 0);
  d.segments = {sim::Off(600)};
  profile.operations.push_back(d);
  ASSERT_TRUE(sim::MakeRecorderCard(profile).SaveTo(card_));
  std::int32_t count = 0;
  char first[260] = {};
  ASSERT_EQ(MVRA_CardRead(1, 1, &count, first), 0);
  // As the first test with a fourth, empty operation d on 12-06: every
  // file that holds the event records grows by d's 48 bytes of them, the
  // day files' record bytes stay (the digests of 12-01 _002, 12-02 _002
  // and 12-03 are the first test's), and d, with nothing recorded in its
  // range, leaves a companion only.
  EXPECT_EQ(Output(),
            "Data/Public/RecData/20261201/00001234_00000055_001.bin 27328 561f34399f458bc4\n"
            "Data/Public/RecData/20261201/00001234_00000055_001.bin.org 78144 c1f842137ae9b33e\n"
            "Data/Public/RecData/20261201/00001234_00000055_002.bin 19904 03c99187364f5dc3\n"
            "Data/Public/RecData/20261201/00001234_00000055_002.bin.org 77952 007b14dec4ba9101\n"
            "Data/Public/RecData/20261202/00000077_00000056_001.bin 27328 8b50e5efcad4f6ce\n"
            "Data/Public/RecData/20261202/00000077_00000056_001.bin.org 78144 c1f842137ae9b33e\n"
            "Data/Public/RecData/20261202/00000077_00000056_002.bin 23152 a257b5fcd0694931\n"
            "Data/Public/RecData/20261202/00000077_00000056_002.bin.org 77952 007b14dec4ba9101\n"
            "Data/Public/RecData/20261203/00000077_00000056_001.bin 23392 6283b4c287786b13\n"
            "Data/Public/RecData/20261203/00000077_00000056_001.bin.org 77952 007b14dec4ba9101\n"
            "Data/Public/RecData/20261204/00001234_00000055_001.bin 27328 266aedb7b863c9b8\n"
            "Data/Public/RecData/20261204/00001234_00000055_001.bin.org 78144 c1f842137ae9b33e\n"
            "Data/Public/RecData/20261204/00001234_00000055_002.bin 19600 3c787e6b4b9ea13e\n"
            "Data/Public/RecData/20261204/00001234_00000055_002.bin.org 77952 007b14dec4ba9101\n"
            "Data/Public/RecData/20261206/00001234_00000055_001.bin.org 78144 c1f842137ae9b33e\n"
            "Data/Public/RecData/store.lock 0 cbf29ce484222325\n"
            "card 134217728 ad482ba0f135cd4e\n"
            "2026/12/24,10:20:30,MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000056,NULL\r\n"
            "2026/12/24,10:20:30,MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000056,NULL\r\n"
            "2026/12/24,10:20:30,MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000056,NULL\r\n");
}

}  // namespace
}  // namespace mvra
