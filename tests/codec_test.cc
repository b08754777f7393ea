// The speed and engine stream codec: block index, selection, per-block
// decode, clipping, engine and distribution, block summary.
#include "expand/codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected.h"
#include "exports/state.h"
#include "profile.h"
#include "streams.h"
#include "support/simulated_cases.h"
#include "support/stream_builder.h"

namespace mvra {
namespace {

using test::EngineStream;
using test::ExpansionTest;
using test::SpeedStream;
using test::Tv;
using test::kDay;
using test::kI0;
using test::kT0;

constexpr std::uint32_t kAll = 0x7FFFFFFF;       // selection end that takes every block

// The series holds two samples per second, so a time t lies at index 2 * t minus
// X().base_position, plus 1 when the half-second flag is set. Tests build a byte stream, run it
// through Expand, then read the samples from S() and the counters from X(). A later Expand in the
// same test replaces the result, so checks have to follow directly after the call they belong to.
class CodecTest : public ExpansionTest {
 protected:
  // With the defaults nothing is clipped and no engine data is decoded: an all-zero range stands
  // for no range, and the selection 0 to kAll is given in seconds.
  static Status Expand(const SpeedStream& spd, MVRA_RANGE_TIME range = {},
                       Bytes eng = {}, std::uint32_t sel_start = 0,
                       std::uint32_t sel_end = kAll, std::uint32_t skip = 0) {
    // The second word decides who wins when blocks overlap: 0 lets the later block overwrite, 1
    // keeps the samples already there.
    const std::uint32_t option[2] = {0, skip};
    return fnDataExpand(State().expand, spd.span(), eng, sel_start, sel_end, range, option);
  }
  // Reads the series directly without looking at X().sample_count, so tests can also look at
  // samples past the counted end.
  static std::vector<std::uint32_t> Speeds(std::uint32_t from, std::uint32_t n) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = from; i < from + n; ++i) v.push_back(S()[i].speed);
    return v;
  }
  static std::vector<std::uint32_t> Distances(std::uint32_t from, std::uint32_t n) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = from; i < from + n; ++i) v.push_back(S()[i].distance);
    return v;
  }
};

// Sample i of a run of n is previous + (value - previous) * i / n, divided as integers toward
// zero. From 100 down to 0 over 3 the offsets are -33 and -66, giving 67 and 34; rounding down
// would give 66 and 33. From 10 to 13 over 7 the offsets 3 * i / 7 are 0, 0, 1, 1, 2, 2, 3.
TEST_F(CodecTest, SpeedItemsInterpolateFromThePreviousValue) {
  struct Case {
    const char* what;
    std::uint16_t previous;
    std::uint8_t run;
    std::uint16_t value;
    std::vector<std::uint32_t> samples;
  } cases[] = {
      {"ramp up over 4", 0, 4, 100, {25, 50, 75, 100}},
      {"ramp down over 3 truncates toward zero", 100, 3, 0, {67, 34, 0}},
      {"run length 0 is one sample of the value", 50, 0, 80, {80}},
      {"run length 1 is one sample of the value", 50, 1, 80, {80}},
      {"steps that are not whole", 10, 7, 13, {10, 10, 11, 11, 12, 12, 13}},
  };
  for (const Case& c : cases) {
    SpeedStream s;
    // The leading one-sample item sets the value the tested item starts from. It takes index kI0
    // itself, which is why the expected samples begin at kI0 + 1.
    s.Header(Tv(kT0)).Item(1, c.previous).Item(c.run, c.value).End();
    ASSERT_EQ(Expand(s), kOk) << c.what;
    EXPECT_EQ(Speeds(kI0 + 1, static_cast<std::uint32_t>(c.samples.size())), c.samples) << c.what;
    EXPECT_EQ(X().sample_count, kI0 + 1 + c.samples.size()) << c.what;
    EXPECT_EQ(X().previous_speed, c.value) << c.what;
  }
}

// The second header lies one second, or two indices, after the first, so the 0 at kI0 + 1 is gap.
// Its ramp to 100 over 2 samples gives 50 and 100; had the 500 been carried over, the first would
// be 300.
TEST_F(CodecTest, EveryBlockInterpolatesFromZero) {
  SpeedStream s;
  s.Header(Tv(kT0)).Item(1, 500).Header(Tv(kT0 + 1)).Item(2, 100).End();
  ASSERT_EQ(Expand(s), kOk);
  EXPECT_EQ(Speeds(kI0, 4), (std::vector<std::uint32_t>{500, 0, 50, 100}));
}

// Speed is in tenths of km/h, so 720 is 20 m/s, or 10 m per half-second sample: that makes one
// distance unit 10 m and 100 units a kilometre. Between marks the count stops one short of the
// next hundred, and a mark lifts it to that hundred.
TEST_F(CodecTest, DistanceFollowsSpeedAndWaitsForMarks) {
  struct Case {
    const char* what;
    void (*items)(SpeedStream&);
    std::uint32_t distance;
  } cases[] = {
      {"720 adds one unit per sample", [](SpeedStream& s) { s.Item(1, 720).Item(9, 720); }, 10},
      {"360 adds one unit every second sample",
       [](SpeedStream& s) { s.Item(1, 360).Item(9, 360); }, 5},
      {"without a mark the distance waits at 99",
       [](SpeedStream& s) { s.Item(1, 720).Run(2, 200, 720); }, 99},
      {"a mark lifts 99 to 100",
       [](SpeedStream& s) { s.Item(1, 720).Run(2, 200, 720).Item(1, 0, true); }, 100},
      {"a mark at 150 lifts to 200",
       [](SpeedStream& s) {
         // The first 100 samples bring the distance to 99, where it waits, and the mark in the
         // next item lifts it to 100. The 49 samples after it stay below 199, so the final mark
         // makes a jump to 200 rather than a step of one.
         s.Item(1, 720).Item(99, 720).Item(1, 720, true).Item(49, 720).Item(1, 0, true);
       },
       200},
      {"two marks without movement go from 100 to 200",
       [](SpeedStream& s) { s.Item(1, 0, true).Item(1, 0, true); }, 200},
      {"after a mark the distance waits at 199",
       [](SpeedStream& s) { s.Item(1, 720, true).Run(2, 200, 720); }, 199},
  };
  for (const Case& c : cases) {
    SpeedStream s;
    s.Header(Tv(kT0));
    c.items(s);
    s.End();
    ASSERT_EQ(Expand(s), kOk) << c.what;
    EXPECT_EQ(X().running_distance, c.distance) << c.what;
    EXPECT_EQ(S()[X().sample_count - 1].distance, c.distance) << c.what;
  }
  // At 360 a sample is worth half a unit. The half is kept in the remainder, not rounded, so the
  // unit appears on samples 2, 4 and 6, and six samples leave exactly 3 units with nothing over.
  SpeedStream half;
  half.Header(Tv(kT0)).Item(1, 360).Item(5, 360).End();
  ASSERT_EQ(Expand(half), kOk);
  EXPECT_EQ(Distances(kI0, 6), (std::vector<std::uint32_t>{0, 1, 1, 2, 2, 3}));
  EXPECT_EQ(X().distance_remainder, 0u);
}

TEST_F(CodecTest, TimeStampsInsertStandstillAndNeverGoBack) {
  // Two samples (one second), then a stamp 10 s after that position.
  SpeedStream ahead;
  // The first two samples take kI0 and kI0 + 1, and kT0 + 11 is index kI0 + 22. The 20 indices
  // between are filled with speed 0 and the distance held at 2, so the last item lands on kI0 + 22
  // and the count is one more.
  ahead.Header(Tv(kT0)).Item(1, 720).Item(1, 720).Stamp(Tv(kT0 + 11)).Item(1, 720).End();
  ASSERT_EQ(Expand(ahead), kOk);
  EXPECT_EQ(X().sample_count, kI0 + 23);
  for (std::uint32_t i = kI0 + 2; i < kI0 + 22; ++i) {
    ASSERT_EQ(S()[i].speed, 0) << i;
    ASSERT_EQ(S()[i].distance, 2u) << i;
  }
  EXPECT_EQ(S()[kI0 + 22].speed, 720);
  EXPECT_EQ(S()[kI0 + 22].distance, 3u);

  SpeedStream behind;
  // This stamp points back to kI0 while the position is already kI0 + 2. It has no effect: the
  // third sample simply follows, and the earlier ones are not overwritten.
  behind.Header(Tv(kT0)).Item(1, 720).Item(1, 720).Stamp(Tv(kT0)).Item(1, 720).End();
  ASSERT_EQ(Expand(behind), kOk);
  EXPECT_EQ(X().sample_count, kI0 + 3);

  SpeedStream half_second;
  // Two seconds are four indices and the half-second flag adds one, so the item lands on kI0 + 5.
  half_second.Header(Tv(kT0)).Stamp(Tv(kT0 + 2, true)).Item(1, 720).End();
  ASSERT_EQ(Expand(half_second), kOk);
  EXPECT_EQ(X().sample_count, kI0 + 6);
  EXPECT_EQ(S()[kI0 + 5].speed, 720);
}

TEST_F(CodecTest, AStampFollowedByAStampOrHeaderEndsTheBlock) {
  SpeedStream twice;
  // The first stamp still moves the position to kI0 + 10, but the second one ends the block before
  // it is applied. Had it been followed, the count would be kI0 + 19, with the last item at kI0 +
  // 18.
  twice.Header(Tv(kT0)).Item(1, 720).Stamp(Tv(kT0 + 5)).Stamp(Tv(kT0 + 9)).Item(1, 720).End();
  ASSERT_EQ(Expand(twice), kOk);
  EXPECT_EQ(X().sample_count, kI0 + 10);
  EXPECT_EQ(S()[kI0 + 10].speed, 0);
}

// A block is taken when its start is not after the selection end and its measured end is later
// than the selection start. The start is compared with its half second, so kT0 and a half is
// already after a selection that ends at kT0.
TEST_F(CodecTest, SelectionTakesBlocksThatOverlapTheSelectedSeconds) {
  // One block of ten samples from kT0: its measured end is kT0 + 5.
  struct Case {
    const char* what;
    bool half;
    std::uint32_t sel_start, sel_end;
    Status rc;
  } cases[] = {
      {"starting at the selection end second", false, 0, kT0, kOk},
      {"starting half a second after the selection end", true, 0, kT0, kNoData},
      {"ending at the selection start", false, kT0 + 5, kAll, kNoData},
      {"ending after the selection start", false, kT0 + 4, kAll, kOk},
      {"before the selection", false, kT0 + 6, kAll, kNoData},
  };
  for (const Case& c : cases) {
    SpeedStream s;
    s.Header(Tv(kT0, c.half)).Item(10, 720).End();
    EXPECT_EQ(Expand(s, {}, {}, c.sel_start, c.sel_end), c.rc) << c.what;
    // A start_position of 0 means nothing is expanded, so a refused selection must not leave the
    // previous case's result behind.
    EXPECT_EQ(X().start_position != 0, c.rc == kOk) << c.what;
  }
  // Forward stamps count towards the measured end.
  SpeedStream stamped;
  // The stamp moves the position to kT0 + 100 and two more samples add one second, so the measured
  // end is kT0 + 101. A selection starting at 100 still overlaps; one starting at 101 only touches
  // the end and gets nothing.
  stamped.Header(Tv(kT0)).Item(2, 720).Stamp(Tv(kT0 + 100)).Item(2, 720).End();
  EXPECT_EQ(Expand(stamped, {}, {}, kT0 + 100, kAll), kOk);
  EXPECT_EQ(Expand(stamped, {}, {}, kT0 + 101, kAll), kNoData);
}

TEST_F(CodecTest, BlockIndexListsHeadersWithLengths) {
  SpeedStream s;
  // The sizes used by the offsets below are 32 bytes for a header, 4 for an item and 16 for a
  // stamp. This block therefore takes 32 + 4 + 16 + 4 = 56 bytes, and the next header starts at
  // offset 56.
  s.Header(Tv(kT0), 1, 2, 77, 0, 0x1234).Item(1, 10).Stamp(Tv(kT0 + 1)).Item(1, 10);
  // The item after End() must not count: the length stays 32 + 4 = 36.
  s.Header(Tv(kT0 + 50, true), 3, 4, 88).Item(1, 20).End().Item(1, 30);
  ASSERT_EQ(fnSpdBlockIndex(State().expand, s.span()), kOk);
  ASSERT_EQ(Index().count, 2u);
  const std::uint32_t* a = Index().entry[0];
  const std::uint32_t* b = Index().entry[1];
  // The top byte 0xF0 marks the header record and the low 16 bits carry the tag passed to
  // Header().
  EXPECT_EQ(a[kBlockTagWord], 0xF0001234u);
  EXPECT_EQ(a[kBlockOffset], 0u);
  EXPECT_EQ(a[kBlockLength], 32u + 4 + 16 + 4);
  EXPECT_EQ(a[kBlockStartTime], kT0);
  EXPECT_EQ(a[kBlockDriverCode], 1u);
  EXPECT_EQ(a[kBlockCarCode], 2u);
  EXPECT_EQ(a[kBlockSerial], 77u);
  EXPECT_EQ(b[kBlockOffset], 56u);
  EXPECT_EQ(b[kBlockLength], 36u);  // the scan stops at FF FF FF FF
  // The index keeps the start time in its encoded form, half-second flag included, whereas the
  // block summary gives whole seconds.
  EXPECT_EQ(b[kBlockStartTime], Tv(kT0 + 50, true));
}

// Each block is 36 bytes long. With 1025 of them the first is dropped, so entry 0 is the block at
// offset 36 with serial 1001, and the entries stay in stream order up to driver code 1024 at
// offset 1024 * 36.
TEST_F(CodecTest, BlockIndexKeepsTheNewest1024Blocks) {
  SpeedStream s;
  for (std::uint32_t i = 0; i < 1025; ++i) s.Header(Tv(kT0 + i), i, 0, 1000 + i).Item(1, 10);
  ASSERT_EQ(fnSpdBlockIndex(State().expand, s.span()), kOk);
  ASSERT_EQ(Index().count, 1024u);
  EXPECT_EQ(Index().entry[0][kBlockOffset], 36u);
  EXPECT_EQ(Index().entry[0][kBlockSerial], 1001u);
  EXPECT_EQ(Index().entry[1023][kBlockDriverCode], 1024u);
  EXPECT_EQ(Index().entry[1023][kBlockOffset], 1024u * 36);
  for (std::uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(Index().entry[i][kBlockLength], 36u) << i;
}

// All of these must return kNoData without leaving a start position. The cut-off streams stop at
// different points inside the header, so a decoder that reads a whole record before checking what
// remains would run past the buffer.
TEST_F(CodecTest, StreamsWithoutADecodableBlockAre3501) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"one byte", {0xF0}},
      {"two bytes", {0xF0, 0x00}},
      {"three bytes", {0xF0, 0x00, 0x12}},
      {"header cut off", std::vector<std::uint8_t>{0xF0, 0x00, 0, 0, 0x12, 0x34, 0x56}},
      {"no header", {0x00, 0x01, 0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SpeedStream s;
    s.bytes() = c.bytes;
    EXPECT_EQ(Expand(s), kNoData) << c.what;
    EXPECT_EQ(X().start_position, 0u) << c.what;
  }
  // A header whose block holds no record, or only a cut-off item.
  SpeedStream bare;
  bare.Header(Tv(kT0));
  EXPECT_EQ(Expand(bare), kNoData);
  // Two bytes are half an item, so the block still holds no complete record.
  bare.bytes().insert(bare.bytes().end(), {0x00, 0x05});
  EXPECT_EQ(Expand(bare), kNoData);
}

TEST_F(CodecTest, HostileRecordsEndTheBlockWithoutReadingPastTheStream) {
  SpeedStream cut_stamp;
  cut_stamp.Header(Tv(kT0)).Item(1, 720);
  // Only 6 of the stamp's 16 bytes are present. The block ends there, and the sample decoded
  // before it is kept.
  cut_stamp.bytes().insert(cut_stamp.bytes().end(), {0xE0, 0, 0, 0, 0x4A, 0});
  ASSERT_EQ(Expand(cut_stamp), kOk);
  EXPECT_EQ(X().sample_count, kI0 + 1);

  // A stamp far in the future fills the series to its end and drops the rest.
  SpeedStream future;
  future.Header(Tv(kT0)).Item(1, 720).Stamp(Tv(0x7FFFFFFF, true)).Item(255, 720, true).End();
  ASSERT_EQ(Expand(future), kOk);
  EXPECT_EQ(X().sample_count, kSeriesSamples);
  EXPECT_EQ(S()[kSeriesSamples - 1].speed, 0);
  EXPECT_EQ(S()[kSeriesSamples - 1].distance, 100u);  // the mark still lands on the last

  // A second block far in the future likewise.
  SpeedStream far_block;
  // The gap before the second block is filled with standstill until the series is full, which
  // leaves no room for its three samples.
  far_block.Header(Tv(kT0)).Item(1, 720).Header(Tv(0x7FFFFFF0)).Item(3, 720).End();
  ASSERT_EQ(Expand(far_block), kOk);
  EXPECT_EQ(X().sample_count, kSeriesSamples);
}

TEST_F(CodecTest, GapsBetweenBlocksHoldTheDistanceAndOverlapsFollowTheOption) {
  SpeedStream gap;
  // The first block covers kI0 to kI0 + 3 and ends with distance 4. The next starts 20 indices
  // after kI0, so the 16 samples between carry speed 0 and distance 4, and the count goes on to 5
  // from there.
  gap.Header(Tv(kT0), 1, 2, 5).Item(1, 720).Item(3, 720);
  gap.Header(Tv(kT0 + 10), 1, 2, 6).Item(1, 720).End();
  ASSERT_EQ(Expand(gap), kOk);
  EXPECT_EQ(X().serial, 6u);
  EXPECT_EQ(Speeds(kI0 + 3, 3), (std::vector<std::uint32_t>{720, 0, 0}));
  EXPECT_EQ(Distances(kI0 + 4, 16), std::vector<std::uint32_t>(16, 4));
  EXPECT_EQ(S()[kI0 + 20].speed, 720);
  EXPECT_EQ(S()[kI0 + 20].distance, 5u);
  EXPECT_EQ(X().sample_count, kI0 + 21);

  // The second block starts one second after the first: inside its four samples.
  SpeedStream overlap;
  overlap.Header(Tv(kT0), 1, 2, 5).Item(1, 720).Item(3, 720);
  overlap.Header(Tv(kT0 + 1), 1, 2, 6).Item(1, 100).End();
  ASSERT_EQ(Expand(overlap), kOk);
  // Only index kI0 + 2 is replaced. The count is set by the end of the last block and so drops to
  // kI0 + 3, while the first block's 720 at kI0 + 3 stays in the series behind it.
  EXPECT_EQ(Speeds(kI0, 4), (std::vector<std::uint32_t>{720, 720, 100, 720}));
  EXPECT_EQ(X().sample_count, kI0 + 3);
  EXPECT_EQ(X().serial, 6u);

  ASSERT_EQ(Expand(overlap, {}, {}, 0, kAll, /*skip=*/1), kOk);
  // With the skip option the sample of 100 falls on an index that is already filled and is left
  // out, so the first block's four samples and its count stand.
  EXPECT_EQ(Speeds(kI0, 4), (std::vector<std::uint32_t>{720, 720, 720, 720}));
  EXPECT_EQ(X().sample_count, kI0 + 4);
  EXPECT_EQ(X().serial, 6u);  // the serial follows every selected block
}

TEST_F(CodecTest, DistanceCarriesToTheEndOfTheDay) {
  SpeedStream s;
  s.Header(Tv(kT0)).Item(1, 720).Item(1, 720).End();
  ASSERT_EQ(Expand(s), kOk);
  EXPECT_EQ(X().sample_count, kI0 + 2);
  // The end position is exclusive: two samples from 2 * kT0 end at 2 * kT0 + 2. The base is
  // midnight of the first day, so indices count half seconds of that day.
  EXPECT_EQ(X().end_position, 2 * kT0 + 2);
  EXPECT_EQ(X().base_position, 2 * kDay);
  EXPECT_EQ(S()[kI0 + 2].speed, 0);
  EXPECT_EQ(S()[kI0 + 2].distance, 2u);
  // The last distance, 2, is repeated up to the final index of the day and not beyond, so the next
  // day starts at 0.
  EXPECT_EQ(S()[kPositionsPerDay - 1].distance, 2u);
  EXPECT_EQ(S()[kPositionsPerDay].distance, 0u);
}

TEST_F(CodecTest, RangeClipsSamplesAndRestartsTheDistance) {
  // Two marks before the range, then 720 throughout.
  SpeedStream s;
  s.Header(Tv(kT0)).Item(1, 0, true).Item(1, 0, true).Item(1, 720).Item(20, 720).End();
  // The members are start second, start half, end second, end half. The start is index kI0 + 2 and
  // the end is 2 * 6 + 1 = 13 indices after kI0.
  const MVRA_RANGE_TIME range{static_cast<std::int32_t>(kT0 + 1), 0,
                              static_cast<std::int32_t>(kT0 + 6), 1};
  const std::uint32_t lo = kI0 + 2, hi = kI0 + 13;
  ASSERT_EQ(Expand(s, range), kOk);
  EXPECT_EQ(Speeds(kI0, 2), (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(Distances(kI0, 2), (std::vector<std::uint32_t>{0, 0}));
  // The two marks before the range would have brought the distance to 200. Counting restarts at
  // the range start, so the first sample inside has 1 and the last before hi has 11, which is also
  // what the day end carries.
  for (std::uint32_t i = lo; i < hi; ++i) {
    ASSERT_EQ(S()[i].speed, 720) << i;
    ASSERT_EQ(S()[i].distance, i - lo + 1) << i;
  }
  // The sample count ends at the range end's index; that sample keeps its
  // speed and takes the distance carried to the day end.
  EXPECT_EQ(X().sample_count, hi);
  EXPECT_EQ(S()[hi].speed, 720);
  EXPECT_EQ(S()[hi].distance, hi - lo);
  for (std::uint32_t i = hi + 1; i <= kI0 + 23; ++i) ASSERT_EQ(S()[i].speed, 0) << i;
  EXPECT_EQ(S()[kI0 + 30].distance, hi - lo);
  EXPECT_EQ(X().start_position, 2 * (kT0 + 1));
  EXPECT_EQ(X().end_position, 2 * (kT0 + 6) + 1);
}

// A range that starts on an earlier day moves both the base and the start position there; one that
// starts earlier on the same day leaves both with the block.
TEST_F(CodecTest, RangeOnAnEarlierDayMovesTheBaseThere) {
  SpeedStream s;
  s.Header(Tv(kT0)).Item(1, 720).Item(1, 720).Stamp(Tv(kT0 + 10)).Item(1, 720).End();
  const MVRA_RANGE_TIME earlier{static_cast<std::int32_t>(kDay - 86400 + 100), 0,
                                static_cast<std::int32_t>(kT0 + 100), 0};
  ASSERT_EQ(Expand(s, earlier), kOk);
  EXPECT_EQ(X().base_position, 2 * (kDay - 86400));
  EXPECT_EQ(X().start_position, 2 * (kDay - 86400 + 100));
  // Range start plus 100 s is index 200 of the earlier day, and the block's first two samples are
  // expected there. The stamped sample goes to the stamp's own time instead, one full day later
  // than its index in the block's day, with the distance going on from 2 to 3.
  EXPECT_EQ(Speeds(200, 3), (std::vector<std::uint32_t>{720, 720, 0}));
  const std::uint32_t stamped = kPositionsPerDay + kI0 + 20;
  EXPECT_EQ(S()[stamped - 1].speed, 0);
  EXPECT_EQ(S()[stamped].speed, 720);
  EXPECT_EQ(S()[stamped].distance, 3u);

  const MVRA_RANGE_TIME same_day{static_cast<std::int32_t>(kT0 - 100), 0,
                                 static_cast<std::int32_t>(kT0 + 100), 0};
  ASSERT_EQ(Expand(s, same_day), kOk);
  EXPECT_EQ(X().base_position, 2 * kDay);
  // The range starts 100 s before the block, yet the start position is the block's own and the
  // samples stay at kI0.
  EXPECT_EQ(X().start_position, 2 * kT0);
  EXPECT_EQ(Speeds(kI0, 2), (std::vector<std::uint32_t>{720, 720}));
}

// The table counts samples by engine / 10 as the row, capped at 799, and by whole km/h less 1 as
// the column, capped at 139. Engine 1000 at 140 km/h goes to [100][139], while 8000 would be row
// 800 and 200 km/h column 199, so both are held at the edge.
TEST_F(CodecTest, EngineFillsValuesAndTheDistribution) {
  SpeedStream s;
  s.Header(Tv(kT0)).Item(1, 9).Item(1, 10).Item(1, 1400).Item(1, 2000).Item(1, 100).End();
  EngineStream e;
  e.Header(Tv(kT0)).Item(1, 1000).Item(1, 7990).Item(1, 1000).Item(1, 8000).Item(1, 0xFFFF);
  ASSERT_EQ(Expand(s, {}, e.span()), kOk);
  EXPECT_EQ(S()[kI0].engine, 1000);
  EXPECT_EQ(S()[kI0 + 4].engine, 0xFFFF);
  const DistributionTable& d = State().expand.Distribution();
  std::uint32_t total = 0;
  for (const auto& row : d.cell)
    for (std::uint32_t c : row) total += c;
  EXPECT_EQ(total, 4u);                 // speed 9 is below 1 km/h
  EXPECT_EQ(d.cell[799][0], 1u);        // engine 7990 at 1 km/h
  EXPECT_EQ(d.cell[100][139], 1u);      // 140 km/h in the last column
  EXPECT_EQ(d.cell[799][139], 1u);      // engine 8000 at 200 km/h
  EXPECT_EQ(d.cell[799][9], 1u);        // engine 65,535 in the last row
  EXPECT_EQ(X().previous_engine, 0xFFFF);
}

TEST_F(CodecTest, EnginePositionsComeFromItsOwnHeadersAndStamps) {
  SpeedStream s;
  s.Header(Tv(kDay)).Item(1, 720).Item(9, 720).End();
  EngineStream e;
  // Two samples before the series base: not stored, but they count.
  e.Header(Tv(kDay - 1)).Item(4, 100).Stamp(Tv(kDay + 4)).Item(2, 300);
  // This is the last index of a series of 15 days. The ramp from 300 to 50 over 3 gives 300 - 83 =
  // 217 there, and the other two samples are dropped.
  e.Stamp(Tv(kDay + 15 * 86400 - 1, true)).Item(3, 50);
  ASSERT_EQ(Expand(s, {}, e.span()), kOk);
  EXPECT_EQ(S()[0].engine, 75);
  EXPECT_EQ(S()[1].engine, 100);
  EXPECT_EQ(S()[2].engine, 0);
  EXPECT_EQ(S()[8].engine, 200);
  EXPECT_EQ(S()[9].engine, 300);
  EXPECT_EQ(S()[kSeriesSamples - 1].engine, 217);  // the rest lies past the series

  // With a range, engine values outside it are not stored.
  const MVRA_RANGE_TIME range{static_cast<std::int32_t>(kDay + 1), 0,
                              static_cast<std::int32_t>(kDay + 4), 0};
  // The range covers indices 2 to 8, both included. Index 8 still gets 200, which shows that the
  // run before the range, though not stored, supplies the value the next ramp starts from.
  ASSERT_EQ(Expand(s, range, e.span()), kOk);
  EXPECT_EQ(S()[1].engine, 0);
  EXPECT_EQ(S()[8].engine, 200);
  EXPECT_EQ(S()[9].engine, 0);
}

// Engine runs that lie wholly outside the range (or the series) are
// stepped over; those that cross an edge store only what lies inside.
// Checked sample by sample against the plain walk of the engine rule.
TEST_F(CodecTest, EngineRunsAroundTheRangeEdgesMatchThePlainWalk) {
  constexpr std::uint32_t kLo = 100, kHi = 300;
  SpeedStream s;
  s.Header(Tv(kDay)).Run(4, 100, 1000).End();  // 100 km/h at indices 0..400
  struct Run {
    std::uint32_t pos;  // index relative to the series base (wraps below it)
    std::uint8_t run;
    std::uint16_t value;
  };
  // Order matters: a run ramps from the value of the run before it, and a later run overwrites an
  // earlier one where they overlap. Some start before the previous one has ended, since engine
  // stamps, unlike speed stamps, may move the position back.
  const std::vector<Run> runs = {
      {0u - 3u, 6, 1500},           // starts before the base, reaches index 0
      {10, 50, 900},                // wholly before the range
      {60, 40, 2000},               // ends just before the range start
      {90, 20, 1200},               // across the range start, over the run before
      {150, 30, 1800},              // inside, a ramp
      {180, 1, 1800},               // inside, one sample
      {290, 20, 2500},              // across the range end
      {301, 50, 700},               // wholly after the range
      {kSeriesSamples - 5, 10, 3000},  // across the series end
      {0u - 300u, 255, 800},        // wholly before the base
  };
  EngineStream e;
  e.Header(Tv(kDay));
  for (const Run& r : runs) {
    // For a position below the base the unsigned sum wraps around to the right value: 0u - 3u
    // gives 2 * kDay - 3. Dividing by 2 splits it into the second and the half-second flag the
    // stamp takes.
    const std::uint32_t p = 2 * kDay + r.pos;
    e.Stamp(Tv(p / 2, p % 2 == 1)).Item(r.run, r.value);
  }
  struct Case {
    const char* what;
    MVRA_RANGE_TIME range;
  } cases[] = {
      {"no range", {}},
      {"range", {static_cast<std::int32_t>(kDay + kLo / 2), 0, static_cast<std::int32_t>(kDay + kHi / 2), 0}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Expand(s, c.range, e.span()), kOk) << c.what;
    std::vector<std::uint16_t> want(kSeriesSamples, 0);
    std::uint32_t previous = 0, want_counted = 0;
    for (const Run& r : runs) {
      // Signed and 64 bits wide, because ramps also go down and the difference is multiplied by i
      // before the division.
      const std::int64_t d = std::int64_t{r.value} - previous;
      // The unsigned position wraps from below the base to 0, so the single test against
      // kSeriesSamples rejects both sides. The first run has steps of 250 from three indices below
      // the base, so its fourth value, 1000, is the first one stored, at index 0.
      std::uint32_t pos = r.pos;
      for (std::uint32_t i = 1; i <= r.run; ++i, ++pos) {
        const std::uint32_t v =
            (r.run >= 2 && i < r.run) ? static_cast<std::uint32_t>(previous + d * i / r.run) : r.value;
        const bool in_range = c.range.lStart == 0 || (kLo <= pos && pos <= kHi);
        if (pos < kSeriesSamples && in_range) {
          want[pos] = static_cast<std::uint16_t>(v);
          // Without a range, indices 90 to 99 and 301 to 309 are written by two runs and so count
          // twice, though only the later value remains in the series.
          if (S()[pos].speed >= 10) ++want_counted;  // every store counts, overlaps too
        }
      }
      // Carried on even when the run stored nothing, or the next ramp would start from the wrong
      // value.
      previous = r.value;
    }
    for (std::uint32_t i = 0; i < kSeriesSamples; ++i)
      ASSERT_EQ(S()[i].engine, want[i]) << c.what << " index " << i;
    std::uint32_t counted = 0;
    for (const auto& row : State().expand.Distribution().cell)
      for (std::uint32_t n : row) counted += n;
    EXPECT_EQ(counted, want_counted) << c.what;
  }
}

TEST_F(CodecTest, BlockSummaryGivesTimesDistanceAndTheLastHeadersCodes) {
  SpeedStream s;
  s.Header(Tv(kT0, true), 5, 6, 0, 1000).Item(1, 720).Item(9, 720).Item(0, 720);
  s.Stamp(Tv(kT0 + 100)).Item(1, 720, true);
  s.Header(Tv(kT0 + 200), 7, 8).End();
  BlockSummary sum{};
  // The last two offsets are the first and the last byte to walk, both included. Over two headers
  // the start time comes from the first and the codes from the last; the closing FF FF FF FF is
  // not counted in bytes_walked.
  ASSERT_EQ(fnSpdBlockSummary(State().expand, s.span(), 0, s.size() - 1, &sum), kOk);
  EXPECT_EQ(sum.start_seconds, kT0);
  EXPECT_EQ(sum.driver_code, 7u);
  EXPECT_EQ(sum.car_code, 8u);
  EXPECT_EQ(sum.bytes_walked, s.size() - 4);
  EXPECT_EQ(X().start_position, 0u);  // nothing is left expanded

  ASSERT_EQ(fnSpdBlockSummary(State().expand, s.span(), 0, 32 + 12 - 1, &sum), kOk);
  // The start is the odd position 2 * kT0 + 1. With 1 + 9 samples it becomes 2 * kT0 + 11, and the
  // division drops the half second, leaving kT0 + 5.
  EXPECT_EQ(sum.end_seconds, (2 * kT0 + 1 + 1 + 9) / 2);
  // Counting starts at the header's distance of 1000, and 11 samples at 720 add one unit each.
  EXPECT_EQ(sum.end_distance, 1011u);  // the run-0 item adds a sample, not time
  EXPECT_EQ(sum.driver_code, 5u);
  EXPECT_EQ(sum.bytes_walked, 44u);

  ASSERT_EQ(fnSpdBlockSummary(State().expand, s.span(), 0, 32 + 12 + 16 + 4 - 1, &sum), kOk);
  EXPECT_EQ(sum.end_seconds, kT0 + 100);
  // The mark takes the distance from just above 1011 to the next hundred.
  EXPECT_EQ(sum.end_distance, 1100u);

  // Offset 32 is an item, not a header. The next two calls start where no full header is left and
  // past the end of the stream, with an end offset beyond it; they must be refused rather than
  // read.
  EXPECT_EQ(fnSpdBlockSummary(State().expand, s.span(), 32, s.size() - 1, &sum), kNoData);
  EXPECT_EQ(fnSpdBlockSummary(State().expand, s.span(), s.size() - 2, s.size() + 100, &sum),
            kNoData);
  EXPECT_EQ(fnSpdBlockSummary(State().expand, s.span(), s.size() + 8, s.size() + 100, &sum),
            kNoData);
}

TEST_F(CodecTest, MissingWorkBufferIs9030) {
  State().expand.gpWorkBuf.Reset();
  SpeedStream s;
  s.Header(Tv(kT0)).Item(1, 720).End();
  EXPECT_EQ(Expand(s), kNoMemory);
  BlockSummary sum{};
  EXPECT_EQ(fnSpdBlockSummary(State().expand, s.span(), 0, s.size() - 1, &sum), kNoMemory);
}

TEST_F(CodecTest, BlockIndexAllocationFailureIs9030) {
  // An index kept from before would need no allocation and hide the failure. Expand fails as well
  // because it builds the block index first, and it works again as soon as allocations succeed.
  State().expand.block_index.reset();
  FailAllocations(0, -1);
  SpeedStream s;
  s.Header(Tv(kT0)).Item(1, 720).End();
  EXPECT_EQ(fnSpdBlockIndex(State().expand, s.span()), kNoMemory);
  EXPECT_EQ(Expand(s), kNoMemory);
  FailAllocations(0, 0);
  EXPECT_EQ(Expand(s), kOk);
}


// Round trips: a driving profile through the simulated recorder's streams
// and back through the decoder gives the profile's speeds, revolutions,
// stops and distance, sample for sample.
TEST_F(CodecTest, SimulatedRecordingsDecodeToTheirProfile) {
  const test::SimulatedCase shapes[] = {
      test::kWithGaps,
      test::kHalfSecondStarts,
      {"no gaps, long drives", {.operations = 2, .drive_minutes = 300, .with_gaps = false, .seed = 3}},
      test::kOverMidnight,
  };
  for (const test::SimulatedCase& sh : shapes) {
    const sim::Profile profile = sim::MakeProfile(sh.shape);
    ASSERT_EQ(sim::CheckProfile(profile), "") << sh.what;
    const sim::ByteVector spd = sim::EncodeSpeedStream(profile);
    const sim::ByteVector eng = sim::EncodeEngineStream(profile);
    const sim::Expected want = sim::ExpectSpeed(profile);
    const std::uint32_t option[2] = {0, 0};
    ASSERT_EQ(
        fnDataExpand(State().expand, Bytes(spd), Bytes(eng), 0, kAll, MVRA_RANGE_TIME{}, option),
        kOk)
        << sh.what;
    EXPECT_EQ(X().base_position, want.BasePosition()) << sh.what;
    EXPECT_EQ(X().start_position, want.first_position) << sh.what;
    EXPECT_EQ(X().end_position, want.EndPosition()) << sh.what;
    EXPECT_EQ(X().serial, want.operations.back().serial) << sh.what;
    const std::uint32_t first = want.FirstIndex();
    // The samples have to be compared before the summaries further down, since a summary leaves
    // nothing expanded.
    for (std::uint32_t i = 0; i < want.samples.size(); ++i) {
      const Sample& got = S()[first + i];
      const sim::ExpectedSample& w = want.samples[i];
      ASSERT_EQ(got.speed, w.speed) << sh.what << " sample " << i;
      ASSERT_EQ(got.engine, w.engine) << sh.what << " sample " << i;
      ASSERT_EQ(got.distance, w.distance) << sh.what << " sample " << i;
    }
    EXPECT_EQ(X().running_distance, want.samples.back().distance) << sh.what;

    // Each block's summary, from the block index as the import runs it.
    ASSERT_EQ(fnSpdBlockIndex(State().expand, Bytes(spd)), kOk);
    ASSERT_EQ(Index().count, want.operations.size()) << sh.what;
    for (std::uint32_t k = 0; k < Index().count; ++k) {
      const std::uint32_t* e = Index().entry[k];
      BlockSummary sum{};
      ASSERT_EQ(fnSpdBlockSummary(State().expand, Bytes(spd), e[kBlockOffset],
                                  e[kBlockOffset] + e[kBlockLength] - 1, &sum), kOk);
      const sim::ExpectedOperation& op = want.operations[k];
      EXPECT_EQ(sum.start_seconds, op.start_seconds) << sh.what << " block " << k;
      EXPECT_EQ(sum.end_seconds, op.end_seconds) << sh.what << " block " << k;
      EXPECT_EQ(sum.end_distance, op.end_distance) << sh.what << " block " << k;
      EXPECT_EQ(sum.driver_code, op.driver_code) << sh.what << " block " << k;
      EXPECT_EQ(sum.car_code, op.car_code) << sh.what << " block " << k;
      // The mask removes the record type from the tag word, leaving the 16-bit tag.
      EXPECT_EQ(e[kBlockTagWord] & 0xFFFF, op.tag) << sh.what << " block " << k;
    }
  }
}

// One operation selected out of three and clipped to its own seconds, as
// the import decodes it, gives what that operation alone decodes to.
TEST_F(CodecTest, SimulatedOperationSelectedAndClippedAlone) {
  const sim::Profile profile = sim::MakeProfile({.seed = 5});
  const sim::ByteVector spd = sim::EncodeSpeedStream(profile);
  const sim::Expected all = sim::ExpectSpeed(profile);
  const sim::ExpectedOperation& op = all.operations[1];
  // A profile with just this operation gives the expected base, first index and distances, so
  // nothing from its neighbours can enter the comparison.
  const sim::Expected alone = sim::ExpectSpeed(sim::Profile{{profile.operations[1]}});
  const MVRA_RANGE_TIME range{static_cast<std::int32_t>(op.start_seconds), 0,
                              static_cast<std::int32_t>(op.end_seconds), 0};
  const std::uint32_t option[2] = {0, 0};
  ASSERT_EQ(
      fnDataExpand(State().expand, Bytes(spd), {}, op.start_seconds, op.end_seconds, range, option),
      kOk);
  EXPECT_EQ(X().serial, op.serial);
  EXPECT_EQ(X().base_position, alone.BasePosition());
  const std::uint32_t lo = alone.FirstIndex();
  // Range end as an index; the loop stops before it because the range end is not part of the
  // sample count.
  const std::uint32_t hi = 2 * op.end_seconds - X().base_position;
  EXPECT_EQ(X().sample_count, hi);
  for (std::uint32_t i = lo; i < hi; ++i) {
    const sim::ExpectedSample& w = alone.samples[i - lo];
    ASSERT_EQ(S()[i].speed, w.speed) << i;
    ASSERT_EQ(S()[i].distance, w.distance) << i;
  }
  // The neighbouring operations must leave no samples around the clipped one. Index hi is passed
  // over, as the sample at the range end may keep its speed.
  EXPECT_EQ(S()[lo - 1].speed, 0);
  EXPECT_EQ(S()[hi + 1].speed, 0);
}

}  // namespace
}  // namespace mvra
