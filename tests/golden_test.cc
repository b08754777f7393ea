// Byte-for-byte guard of an import's whole output: the record files and
// companions written, the card image left behind and the log lines, for a
// few simulated cards and a saved data file. The expected digests were
// taken from the library's output once and are kept here, so that any
// change of layout, decode, naming or logging shows up as a difference
// rather than passing unnoticed. The clock is fixed, so the import time,
// the card's new layout time and the log's time stamps are the same in
// every run; the only part of the output that differs between runs, the
// test folder's own path, is masked in the log.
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

// Each test imports into a folder of its own through the MVRA_ calls and then compares Output()
// with a fixed text. SetUp puts the clock, settings and card path in place before MVRA_Open; the
// card file itself is made by the test, if it needs one.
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
  // Seven records, each with a .org companion. Companions of equal size also have equal digests
  // here, so records share the same companion bytes. The log has one line for each of the three
  // records of car 56, two on 20261202 and one on 20261203; car 55 leaves none.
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
            "Data/Public/RecData/store.lock 0 cbf29ce484222325\n"
            "card 134217728 6ace9af57f0b5c9c\n"
            "2026/12/24,10:20:30,MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000056,NULL\r\n"
            "2026/12/24,10:20:30,MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000056,NULL\r\n"
            "2026/12/24,10:20:30,MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000056,NULL\r\n");
}

TEST_F(GoldenTest, RecorderCardWithPacketFileAndNo24HourData) {
  sim::RecorderCardOptions options;
  // Compared with the card above, four of the seven records are gone, among them the only one of
  // 20261203, and the companions are 17856 bytes. One record of car 56 remains, and with it one
  // log line.
  options.with_24h = false;
  options.packet_bytes = 0xFFFFFFFFu;
  ASSERT_TRUE(sim::MakeRecorderCard(ThreeDays(), options).SaveTo(card_));
  std::int32_t count = 0;
  char first[260] = {};
  ASSERT_EQ(MVRA_CardRead(1, 1, &count, first), 0);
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
  // Reads the file from the path given, which lies outside the data folder, so the input itself is
  // not listed in the output. Each record here is 384 bytes longer than its companion: 10640
  // against 10256.
  ASSERT_EQ(MVRA_DataRead(dir_.Path("saved.dat").c_str(), &count, first), 0);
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
  // On 20261206 there is a .org and no .bin. Against the first test, the three records of 27280
  // bytes grow by 48 to 27328 and every companion's digest changes, while the records of 19904,
  // 23152, 23392 and 19600 bytes keep their digests.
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
