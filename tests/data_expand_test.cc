// MVRA_DataExpand: a record file's own basic info chooses the blocks, the
// caller's range only clips; 24-hour record files; damaged files.
#include "expand/data_expand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "card/layout.h"
#include "expand/series.h"
#include "expected.h"
#include "exports/state.h"
#include "mvra.h"
#include "record/record_file.h"
#include "streams.h"
#include "support/fault_env.h"
#include "support/record_fixture.h"
#include "support/stream_builder.h"

namespace mvra {
namespace {

using test::SpeedStream;
using test::Tv;
using test::kDay;
using test::kI0;
using test::kT0;

class DataExpandTest : public test::RecordTest {
 protected:
  // `good` with the big-endian word at `at` set to `value`, or, with `at`
  // npos, cut to `value` bytes; `no_day24` also gives the section table's
  // 24-hour entry the size FFFFFFFF.
  static std::string Damaged(const std::string& good, std::size_t at, std::uint32_t value,
                             bool no_day24) {
    std::string bytes = good;
    if (at == std::string::npos) {
      bytes.resize(value);
    } else {
      std::uint8_t be[4];
      StoreBe32(be, value);
      bytes.replace(at, 4, reinterpret_cast<const char*>(be), 4);
    }
    if (no_day24) bytes.replace(48 + 64 + 4, 4, std::string(4, '\xFF'));
    return bytes;
  }

  void SetUp() override {
    RecordTest::SetUp();
    ASSERT_TRUE(State().expand.gpWorkBuf.Allocate(kWorkBufferSize));
    // Three operations of ten samples each, 100 s apart, at 10, 20 and 30 km/h.
    speed_.Header(Tv(kT0), 11, 22).Item(1, 100).Item(9, 100);
    speed_.Header(Tv(kT0 + 100), 11, 22).Item(1, 200).Item(9, 200);
    speed_.Header(Tv(kT0 + 200), 11, 22).Item(1, 300).Item(9, 300).End();
  }

  std::string WriteOperation(std::uint32_t rec_start, std::uint32_t rec_end) {
    info_ = test::SampleInfo();
    info_.lRecStartTime = static_cast<std::int32_t>(rec_start);
    info_.lRecEndTime = static_cast<std::int32_t>(rec_end);
    speed_bytes_.assign(speed_.span().begin(), speed_.span().end());
    return WriteRecord("op.bin", test::OperationFile(mgmt_, speed_bytes_, {}, {}, &info_));
  }
  static std::uint16_t Speed(std::uint32_t index) { return State().expand.Series()[index].speed; }
  static const ExpansionState& X() { return State().expand.expansion; }

  std::vector<std::uint8_t> mgmt_ = test::MgmtBlock(1);
  SpeedStream speed_;
  std::vector<std::uint8_t> speed_bytes_;
  OptData_BasicInfo info_{};
  const MVRA_RANGE_TIME all_{};
};

TEST_F(DataExpandTest, BasicInfoSelectsTheOperationsBlocks) {
  const std::string path = WriteOperation(kT0 + 100, kT0 + 105);
  ASSERT_EQ(MVRA_DataExpand(path.c_str(), &all_), kOk);
  EXPECT_EQ(X().start_position, 2 * (kT0 + 100));
  EXPECT_EQ(Speed(kI0 + 200), 200);
  EXPECT_EQ(Speed(kI0 + 209), 200);
  EXPECT_EQ(Speed(kI0), 0) << "the block before the operation is not decoded";
  EXPECT_EQ(Speed(kI0 + 400), 0) << "nor the one after it";
  EXPECT_EQ(State().expand.raw_speed.size(), speed_bytes_.size());
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(DataExpandTest, RangeOnlyClipsWhatTheSelectionProduces) {
  const std::string path = WriteOperation(kT0 + 100, kT0 + 105);
  const MVRA_RANGE_TIME inside{static_cast<std::int32_t>(kT0 + 102), 0,
                               static_cast<std::int32_t>(kT0 + 103), 1};
  ASSERT_EQ(MVRA_DataExpand(path.c_str(), &inside), kOk);
  EXPECT_EQ(X().start_position, 2 * (kT0 + 102));
  EXPECT_EQ(Speed(kI0 + 203), 0);
  EXPECT_EQ(Speed(kI0 + 204), 200);

  // A range over every block still gives only the selected one.
  const MVRA_RANGE_TIME wide{static_cast<std::int32_t>(kT0 - 10), 0,
                             static_cast<std::int32_t>(kT0 + 300), 0};
  ASSERT_EQ(MVRA_DataExpand(path.c_str(), &wide), kOk);
  EXPECT_EQ(Speed(kI0 + 5), 0);
  EXPECT_EQ(Speed(kI0 + 205), 200);
  EXPECT_EQ(Speed(kI0 + 405), 0);

  // Equal ends are a range; an end half a second before the start is not.
  const MVRA_RANGE_TIME point{static_cast<std::int32_t>(kT0 + 102), 1,
                              static_cast<std::int32_t>(kT0 + 102), 1};
  EXPECT_EQ(MVRA_DataExpand(path.c_str(), &point), kOk);
  const MVRA_RANGE_TIME reversed{static_cast<std::int32_t>(kT0 + 102), 1,
                                 static_cast<std::int32_t>(kT0 + 102), 0};
  EXPECT_EQ(MVRA_DataExpand(path.c_str(), &reversed), kBadArgument);
  EXPECT_EQ(LastLog(), "MVRA_DataExpand,MVRA_DataExpand(2),rc=8000,pszDataPath=" + path +
                           ":pstRangeTime->lStart=" + std::to_string(kT0 + 102) +
                           ":pstRangeTime->lStart_05sec=1:pstRangeTime->lEnd=" +
                           std::to_string(kT0 + 102) + ":pstRangeTime->lEnd_05sec=0,NULL");
}

TEST_F(DataExpandTest, NothingSelectedOrNoOptionPartIs3501) {
  const std::string path = WriteOperation(kT0 + 150, kT0 + 160);
  EXPECT_EQ(MVRA_DataExpand(path.c_str(), &all_), kNoData);
  EXPECT_TRUE(LastLog().starts_with("MVRA_DataExpand,fnDataExpand(1),rc=3501,pszDa"))
      << LastLog();

  // An older file without option part: offset 0xFFFFFFFF selects nothing.
  std::string bytes = ReadBytes(WriteOperation(kT0 + 100, kT0 + 105));
  bytes.replace(kHdrOptionOffset, 4, std::string(4, '\xFF'));
  WriteBytes(path, bytes);
  EXPECT_EQ(MVRA_DataExpand(path.c_str(), &all_), kNoData);
  EXPECT_TRUE(LastLog().starts_with("MVRA_DataExpand,fnDataExpand(1),rc=3501,"))
      << LastLog();
}

// Every way a file says it has no option part selects nothing: the
// companion ".org" file the import writes (offset 0) and a part of size 0
// end like an older file's no-offset marker, never as a damaged file.
TEST_F(DataExpandTest, FileWithoutOptionPartOfAnyKindIs3501) {
  std::string no_size = ReadBytes(WriteOperation(kT0 + 100, kT0 + 105));
  RecordFileContents companion = test::OperationFile(mgmt_, speed_bytes_, {}, {}, nullptr);
  companion.kind = RecordFileKind::kCompanion;
  const std::string org = WriteRecord("op.bin.org", companion);
  no_size.replace(kHdrOptionSize, 4, std::string(4, '\0'));
  const std::string sized = dir_.Path("sized.bin");
  WriteBytes(sized, no_size);
  for (const std::string& path : {org, sized}) {
    EXPECT_EQ(MVRA_DataExpand(path.c_str(), &all_), kNoData) << path;
    EXPECT_EQ(LastLog(), "MVRA_DataExpand,fnDataExpand(1),rc=3501,pszDataPath=" + path +
                             ":pstRangeTime->lStart=0:pstRangeTime->lStart_05sec=0:"
                             "pstRangeTime->lEnd=0:pstRangeTime->lEnd_05sec=0,NULL");
    // The sections were read all the same.
    EXPECT_EQ(State().expand.raw_speed.size(), speed_bytes_.size()) << path;
  }
}

TEST_F(DataExpandTest, DayRecordFileDecodesItsTwentyFourHourSection) {
  test::Day24Stream day;
  day.Group(1, Tv(kT0)).Samples(20, 100).Raw({0xFF, 0xFF, 0xFF, 0xFF});
  const std::vector<std::uint8_t> day_bytes(day.span().begin(), day.span().end());
  RecordFileContents c;
  c.kind = RecordFileKind::kDay24;
  c.section[kSectionMgmt] = mgmt_;
  c.section[kSection24H] = day_bytes;
  const OptData_BasicInfo info = test::SampleInfo();  // its times select nothing here
  c.basic_info = &info;
  const std::string path = WriteRecord("day.bin", c);
  const MVRA_RANGE_TIME elsewhere{1000, 0, 2000, 0};  // not applied to 24-hour data
  ASSERT_EQ(MVRA_DataExpand(path.c_str(), &elsewhere), kOk);
  EXPECT_EQ(X().start_position, 2 * kT0);
  EXPECT_EQ(State().expand.raw_24h.size(), day_bytes.size());
  EXPECT_TRUE(State().expand.raw_speed.empty());
}

// Damaged files: each bad offset or size is 3003 under the step that
// would have read past the end, and no memory is taken for it.
TEST_F(DataExpandTest, DamagedFilesFailBeforeAnythingIsAllocated) {
  const std::string good = ReadBytes(WriteOperation(kT0 + 100, kT0 + 105));
  const std::size_t table = 48;
  const std::uint32_t o = LoadBe32(reinterpret_cast<const std::uint8_t*>(good.data()) + 32);
  struct Case {
    const char* what;
    std::size_t at;  // big-endian word to overwrite; npos: cut the file to `value`
    std::uint32_t value;
    Status rc;
    const char* step;
    bool before_memory = true;  // found before any buffer is allocated
  };
  const std::size_t cut = std::string::npos;
  const Case cases[] = {
      {"header cut short", cut, 40, kFileRead, "ReadFile(1)"},
      {"data part offset past the end", 16, 0x10000000u, kFileRead, "SetFilePointer(1)"},
      {"section table cut short", cut, 100, kFileRead, "ReadFile(2)"},
      {"option part past the end", 32, 0x10000000u, kFileRead, "SetFilePointer(2)"},
      {"speed size of 4 GiB", table + 16 + 4, 0xFFFFFFF0u, kFileRead, "ReadFile(4)"},
      {"engine past the end", table + 32 + 4, 0x01000000u, kFileRead, "ReadFile(5)"},
      {"24-hour size past the end", table + 64 + 4, 0x7FFFFFFFu, kFileRead, "ReadFile(7)"},
      {"basic info past the end", o + 0, 0x00100000u, kFileRead, "SetFilePointer(5)", false},
      {"basic info cut off", cut, o + 16 + 100, kFileRead, "ReadFile(6)", false},
      {"no speed and 24-hour size FFFFFFFF", table + 16 + 4, 0, kDataMissing,
       "MVRA_DataExpand(5)"},
  };
  const std::string path = dir_.Path("bad.bin");
  for (const Case& c : cases) {
    WriteBytes(path, Damaged(good, c.at, c.value, c.rc == kDataMissing));
    if (c.before_memory) FailAllocations(0, -1);
    EXPECT_EQ(MVRA_DataExpand(path.c_str(), &all_), c.rc) << c.what;
    FailAllocations(0, 0);
    EXPECT_EQ(LastLog(), std::string("MVRA_DataExpand,") + c.step + ",rc=" +
                             std::to_string(c.rc) + ",pszDataPath=" + path +
                             ":pstRangeTime->lStart=0:pstRangeTime->lStart_05sec=0:"
                             "pstRangeTime->lEnd=0:pstRangeTime->lEnd_05sec=0,NULL")
        << c.what;
  }
}

// A read that fails after the raw section buffers are allocated leaves
// each of them holding its section whole or zeros, never what the heap
// held before.
TEST_F(DataExpandTest, ASectionNotReadWholeLeavesItsBufferZero) {
  const std::string path = WriteOperation(kT0 + 100, kT0 + 105);
  ASSERT_EQ(MVRA_DataExpand(path.c_str(), &all_), kOk);
  int failed = 0;
  for (int reads = 0; failed < 100; ++reads) {
    test::FaultEnv env;
    env.FailAfter(test::FaultOp::kRead, reads, test::IoError::kOther);
    Status rc;
    {
      test::ScopedEnv scoped(&env);
      rc = MVRA_DataExpand(path.c_str(), &all_);
    }
    if (rc == kOk) break;
    ++failed;
    const ByteBuffer& b = State().expand.raw_speed;
    if (b.empty()) continue;
    const bool whole = std::equal(b.data(), b.data() + b.size(), speed_bytes_.begin(),
                                  speed_bytes_.end());
    const bool zeros = std::all_of(b.data(), b.data() + b.size(), [](std::uint8_t v) { return v == 0; });
    EXPECT_TRUE(whole || zeros) << "read " << reads << " failed";
  }
  EXPECT_GT(failed, 0);
}

// The card file records of the speed and 24-hour data take the places the
// file's section table gives as soon as it is read, whatever fails later;
// a file whose table is not read, or names neither section, leaves them.
TEST_F(DataExpandTest, CardFileRecordsTakeTheSectionPlacesRead) {
  const std::string good = ReadBytes(WriteOperation(kT0 + 100, kT0 + 105));
  const auto word = [&](std::size_t at) {
    return LoadBe32(reinterpret_cast<const std::uint8_t*>(good.data()) + at);
  };
  const std::size_t table = 48;
  const std::uint32_t o = word(32);
  struct Case {
    const char* what;
    std::size_t at;  // big-endian word to overwrite; npos: cut the file to `value`
    std::uint32_t value;
    Status rc;
    bool noted;
  };
  const std::size_t cut = std::string::npos;
  const Case cases[] = {
      {"whole file", 0, word(0), kOk, true},
      {"section table cut short", cut, 100, kFileRead, false},
      {"option part past the end", 32, 0x10000000u, kFileRead, true},
      {"engine past the end", table + 32 + 4, 0x01000000u, kFileRead, true},
      {"basic info cut off", cut, o + 16 + 100, kFileRead, true},
      {"no speed and 24-hour size FFFFFFFF", table + 16 + 4, 0, kDataMissing, false},
  };
  const std::string path = dir_.Path("places.bin");
  for (const Case& c : cases) {
    const std::string bytes = Damaged(good, c.at, c.value, c.rc == kDataMissing);
    WriteBytes(path, bytes);
    const CardFileRecord before{1, 0xA1, 0xA2, 0xA3, 0xA4, 0};
    CardFileRecord* files = State().card.files;
    files[kFileSpdDat] = before;
    files[kFile24H] = before;
    files[kFileEngDat] = before;
    EXPECT_EQ(MVRA_DataExpand(path.c_str(), &all_), c.rc) << c.what;
    const auto at = [&](std::size_t k) {
      return LoadBe32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + k);
    };
    const CardFileRecord& spd = files[kFileSpdDat];
    const CardFileRecord& day = files[kFile24H];
    if (c.noted) {
      EXPECT_EQ(spd.start, at(table + 16)) << c.what;
      EXPECT_EQ(spd.size, at(table + 16 + 4)) << c.what;
      EXPECT_EQ(day.start, at(table + 64)) << c.what;
      EXPECT_EQ(day.size, at(table + 64 + 4)) << c.what;
    } else {
      EXPECT_EQ(spd.start, before.start) << c.what;
      EXPECT_EQ(spd.size, before.size) << c.what;
      EXPECT_EQ(day.start, before.start) << c.what;
      EXPECT_EQ(day.size, before.size) << c.what;
    }
    // Only the place and size change: the rest of each record, and the
    // other files' records, stay as they were.
    for (const CardFileRecord* r : {&spd, &day}) {
      EXPECT_EQ(r->present, before.present) << c.what;
      EXPECT_EQ(r->end, before.end) << c.what;
      EXPECT_EQ(r->stamp, before.stamp) << c.what;
    }
    EXPECT_EQ(files[kFileEngDat].start, before.start) << c.what;
    EXPECT_EQ(files[kFileEngDat].size, before.size) << c.what;
  }
}

TEST_F(DataExpandTest, ArgumentsOpenFailuresAndMemory) {
  const std::string path = WriteOperation(kT0 + 100, kT0 + 105);
  EXPECT_EQ(MVRA_DataExpand(path.c_str(), nullptr), kBadArgument);
  EXPECT_EQ(LastLog(), "MVRA_DataExpand,MVRA_DataExpand(3),rc=8000,pszDataPath=" + path +
                           ":pstRangeTime=0,NULL");
  EXPECT_EQ(MVRA_DataExpand(nullptr, &all_), kBadArgument);
  const std::string missing = dir_.Path("missing.bin");
  EXPECT_EQ(MVRA_DataExpand(missing.c_str(), &all_), kFileOpen);
  EXPECT_TRUE(LastLog().starts_with("MVRA_DataExpand,CreateFile(1),rc=3004,ps"))
      << LastLog();

  // Buffers of the previous call are released first; a failed allocation
  // is 9030 under fnDataExpand_GetMem(1).
  ASSERT_EQ(MVRA_DataExpand(path.c_str(), &all_), kOk);
  FailAllocations(0, -1);
  EXPECT_EQ(MVRA_DataExpand(path.c_str(), &all_), kNoMemory);
  FailAllocations(0, 0);
  EXPECT_TRUE(State().expand.raw_speed.empty());
  EXPECT_TRUE(LastLog().starts_with("MVRA_DataExpand,fnDataExpand_GetMem(1),rc=9030,ps"))
      << LastLog();

  EXPECT_EQ(fnDataExpand_GetMem(State().expand, 10, 0, 20), kOk);
  EXPECT_EQ(State().expand.raw_speed.size(), 10u);
  EXPECT_TRUE(State().expand.raw_engine.empty());
  FailAllocations(1, 1);
  EXPECT_EQ(fnDataExpand_GetMem(State().expand, 10, 5, 20), kNoMemory);
  FailAllocations(0, 0);
  EXPECT_EQ(State().expand.raw_speed.size(), 10u) << "kept until the release";
  fnDataExpand_FreeMem(State().expand);
  EXPECT_TRUE(State().expand.raw_speed.empty());

  State().frame.glOpen = 0;
  EXPECT_EQ(MVRA_DataExpand(path.c_str(), &all_), kNotOpen);
  EXPECT_TRUE(LastLog().starts_with("MVRA_DataExpand,MVRA_DataExpand(1),rc=9020,psz"))
      << LastLog();
}

// A simulated recording of three operations in one record file whose
// basic info names the second: the series holds that operation alone, its
// revolutions from the whole engine stream.
TEST_F(DataExpandTest, SimulatedRecordingExpandsTheNamedOperation) {
  const sim::Profile profile = sim::MakeProfile({.seed = 9});
  ASSERT_EQ(sim::CheckProfile(profile), "");
  const sim::ByteVector spd = sim::EncodeSpeedStream(profile);
  const sim::ByteVector eng = sim::EncodeEngineStream(profile);
  const sim::Expected all = sim::ExpectSpeed(profile);
  const sim::ExpectedOperation& op = all.operations[1];
  const sim::Expected alone = sim::ExpectSpeed(sim::Profile{{profile.operations[1]}});

  info_ = test::SampleInfo();
  info_.lRecStartTime = static_cast<std::int32_t>(op.start_seconds);
  info_.lRecEndTime = static_cast<std::int32_t>(op.end_seconds);
  const std::string path = WriteRecord("sim.bin", test::OperationFile(mgmt_, spd, eng, {}, &info_));
  ASSERT_EQ(MVRA_DataExpand(path.c_str(), &all_), kOk);
  EXPECT_EQ(X().start_position, alone.first_position);
  EXPECT_EQ(X().end_position, alone.EndPosition());
  EXPECT_EQ(X().serial, op.serial);
  const std::uint32_t base = X().base_position;
  for (std::uint32_t i = 0; i < alone.samples.size(); ++i) {
    const std::uint32_t position = alone.first_position + i;
    const Sample& got = State().expand.Series()[position - base];
    ASSERT_EQ(got.speed, alone.samples[i].speed) << i;
    ASSERT_EQ(got.distance, alone.samples[i].distance) << i;
    ASSERT_EQ(got.engine, all.At(position)->engine) << i;
  }
  EXPECT_EQ(State().expand.Series()[all.operations[0].end_position - 1 - base].speed, 0);
}

TEST_F(DataExpandTest, SimulatedDayRecordExpandsItsWholeSection) {
  const sim::Profile profile = sim::MakeProfile({.operations = 2, .seed = 4});
  const sim::ByteVector day = sim::EncodeDay24Stream(profile);
  const sim::Expected want = sim::ExpectDay24(profile);
  RecordFileContents c;
  c.kind = RecordFileKind::kDay24;
  c.section[kSectionMgmt] = mgmt_;
  c.section[kSection24H] = day;
  const std::string path = WriteRecord("day.bin", c);
  ASSERT_EQ(MVRA_DataExpand(path.c_str(), &all_), kOk);
  EXPECT_EQ(X().start_position, want.first_position);
  EXPECT_EQ(X().end_position, want.EndPosition() - 1);  // the last sample
  for (std::uint32_t i = 0; i < want.samples.size(); ++i) {
    const Sample& got = State().expand.Series()[want.FirstIndex() + i];
    ASSERT_EQ(got.speed, want.samples[i].speed) << i;
    ASSERT_EQ(got.distance, want.samples[i].distance) << i;
  }
}

}  // namespace
}  // namespace mvra
