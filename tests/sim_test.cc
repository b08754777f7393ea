// The simulated recorder: its streams keep the recorder's own grammar and
// its expected results follow the profile.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fstream>

#include "base/bytes.h"
#include "base/time_value.h"
#include "card_image.h"
#include "expected.h"
#include "hostile.h"
#include "profile.h"
#include "streams.h"
#include "support/temp_dir.h"

namespace sim {
namespace {

using mvra::LoadBe16;
using mvra::LoadBe32;

// Checks the simulator's encoders by decoding their output again. One set of helpers walks a
// stream record by record and fails on anything outside the grammar; another replays the runs into
// samples, which the tests compare with the profile's own recorded samples. The expected-result
// tests compare distances, positions and summaries with figures worked out by hand. The
// hostile-stream tests ask for one mutation at a time and look for its trace in the bytes. The
// card and saved-file tests read the same streams back out of a card image or a file, which ties
// the layouts to the encoders.
struct Item {
  std::uint32_t offset;
  std::uint8_t first;
  std::uint8_t run;
  std::uint16_t word;
};

// One 0xF0 header and what follows it up to the next. Stamps and items are kept apart, so their
// order among each other is lost; Replay reads the bytes afresh because it needs that order.
struct Block {
  std::uint32_t offset;
  std::vector<std::uint32_t> stamps;  // positions
  std::vector<Item> items;
};

// 8192 stays 8192 and 8193 becomes 16384; the card layout test sizes its areas with this.
std::uint32_t RoundUp(std::size_t n) { return static_cast<std::uint32_t>((n + 8191) / 8192 * 8192); }

// A position counts half seconds, so neighbouring samples lie one apart.
std::uint32_t PositionOf(std::uint32_t time_value) { return mvra::TimeValuePosition(time_value); }

// Splits a speed or engine stream into its records; fails the test on any
// record outside the writer's grammar.
std::vector<Block> Walk(const ByteVector& s, std::uint8_t item_first) {
  std::vector<Block> blocks;
  std::size_t at = 0;
  while (true) {
    // An EXPECT lets the walk go on, so a plain test of the same condition has to follow before
    // the bytes are read.
    EXPECT_LE(at + 4, s.size()) << "stream ends without FF FF FF FF";
    if (at + 4 > s.size()) break;
    const std::uint8_t* p = &s[at];
    // Tested before the record kinds, as its first byte 0xFF would otherwise be taken for a
    // foreign item.
    if (LoadBe32(p) == 0xFFFFFFFFu) {
      EXPECT_EQ(at + 4, s.size()) << "bytes after the end mark";
      break;
    }
    if (p[0] == 0xF0) {
      EXPECT_EQ(p[1], 0x00);
      EXPECT_EQ(at % 4, 0u);
      blocks.push_back(Block{static_cast<std::uint32_t>(at), {}, {}});
      at += 32;
    } else if (p[0] == 0xE0) {
      EXPECT_EQ(LoadBe32(p), 0xE0000000u);
      EXPECT_FALSE(blocks.empty());
      if (!blocks.empty()) blocks.back().stamps.push_back(PositionOf(LoadBe32(p + 4)));
      at += 16;
    } else {
      EXPECT_EQ(p[0], item_first) << "at " << at;
      EXPECT_FALSE(blocks.empty());
      // The length of an unknown record can't be known, so the walk gives up here and returns the
      // blocks found so far.
      if (blocks.empty() || p[0] != item_first) break;
      blocks.back().items.push_back(Item{static_cast<std::uint32_t>(at), p[0], p[1], LoadBe16(p + 2)});
      at += 4;
    }
  }
  return blocks;
}

// Replays the items of a stream: the samples the runs stand for, each at
// its position (after stamps) with its value and whether a mark ends there.
struct Replayed {
  std::uint32_t position;
  std::uint16_t value;
  bool mark;
};
// With carry_prev a run at the start of a block begins from the last value of the block before, as
// the engine stream needs; without it, from zero, as the speed stream needs. Grammar isn't checked
// here: a first byte other than 0xF0 or 0xE0 is read as an item.
std::vector<Replayed> Replay(const ByteVector& stream, std::uint8_t item_first, bool carry_prev) {
  std::vector<Replayed> out;
  std::int64_t prev = 0;
  std::size_t at = 0;
  std::uint32_t pos = 0;
  while (at + 4 <= stream.size() && LoadBe32(&stream[at]) != 0xFFFFFFFFu) {
    const std::uint8_t* p = &stream[at];
    if (p[0] == 0xF0) {
      pos = PositionOf(LoadBe32(p + 4));
      if (!carry_prev) prev = 0;
      at += 32;
    } else if (p[0] == 0xE0) {
      // A stamp moves the position only; the previous value stays for the next run.
      pos = PositionOf(LoadBe32(p + 4));
      at += 16;
    } else {
      const std::uint32_t n = p[1];
      const std::uint16_t word = LoadBe16(p + 2);
      // A speed word keeps the mark in its top bit and the speed in the other 15; an engine word
      // is all value.
      const std::int64_t v = item_first == 0 ? (word & 0x7FFF) : word;
      for (std::uint32_t k = 1; k <= n; ++k) {
        // Signed 64-bit arithmetic lets a run fall: from 100 to 0 in 3 the samples are 67, 34 and
        // 0. A run of 0 gives no samples and divides nothing, yet still sets the previous value.
        const auto s = static_cast<std::uint16_t>(prev + (v - prev) * k / n);
        out.push_back(Replayed{pos++, s, item_first == 0 && k == n && (word & 0x8000) != 0});
      }
      prev = v;
      at += 4;
    }
  }
  return out;
}

// Later tests rely on the fixed codes and the odometer, such as driver 12345678 in the 24-hour
// groups and 5000 + 40 at the end of an operation.
Profile OneOperation(std::vector<Segment> segments, std::uint32_t start = 1700000000,
                     bool half = false) {
  Operation op;
  op.driver_code = 12345678;
  op.car_code = 99;
  op.serial = 7;
  op.tag = 0x0102;
  op.start_seconds = start;
  op.start_half = half;
  op.start_odometer = 5000;
  op.segments = std::move(segments);
  Profile p;
  p.operations.push_back(std::move(op));
  return p;
}

TEST(SimProfile, CheckProfileRefusesWhatNoRecorderWrites) {
  Profile overlap = MakeProfile({.operations = 2});
  overlap.operations[1].start_seconds = overlap.operations[0].start_seconds + 10;
  // 0x8000 is the first speed that would spill into the mark bit.
  Profile too_fast = OneOperation({Drive(10, 0x8000, 0)});
  Profile silent = OneOperation({Off(100)});
  Profile empty_segment = OneOperation({Drive(0, 100, 0)});
  // Lengths count half seconds, so 2592000 is 15 days (2592000 / 172800). Taking off 1700000000 %
  // 86400 = 80000 seconds puts the start on midnight, and here one second is added. The accepted
  // case at the end starts on midnight itself and is one sample shorter.
  Profile too_long = OneOperation({Stop(2592000, 0)}, 1700000000 - 1700000000 % 86400 + 1);
  const struct {
    const char* name;
    // The reference may bind to the temporary in the last row because brace initialization of an
    // aggregate keeps it alive as long as the array.
    const Profile& profile;
  } cases[] = {{"overlap", overlap},
               {"speed beyond 15 bits", too_fast},
               {"records nothing", silent},
               {"empty segment", empty_segment},
               {"past 15 days", too_long},
               {"no operation", Profile{}}};
  for (const auto& c : cases) EXPECT_NE(CheckProfile(c.profile), "") << c.name;
  EXPECT_EQ(CheckProfile(MakeProfile({.operations = 5, .half_second_start = true})), "");
  EXPECT_EQ(CheckProfile(OneOperation({Stop(2592000 - 1, 0)}, 1700000000 - 1700000000 % 86400)), "");
}

// Each row lists the items an operation must encode to. The run byte holds at most 255, so 600
// samples split into 255 + 255 + 90. A jump in speed takes a run of one, because a longer run
// would be read as a ramp: 300 samples at 200 become 1 + 255 + 44. For the mark, 100 samples * 720
// = 72000 is reached on the 100th sample, hence 1 + 99 before the last 50.
TEST(SimSpeedStream, RunsOfSmallProfiles) {
  struct Run {
    std::uint8_t n;
    std::uint16_t word;
  };
  const struct {
    const char* name;
    std::vector<Segment> segments;
    std::vector<Run> runs;
  } cases[] = {
      {"ramp 0 to 100 in 4", {Ramp(4, 0, 100, 0)}, {{4, 100}}},
      {"ramp 100 to 0 in 3", {Drive(1, 100, 0), Ramp(3, 100, 0, 0)}, {{1, 100}, {3, 0}}},
      {"constant runs of 255", {Stop(600, 0)}, {{255, 0}, {255, 0}, {90, 0}}},
      {"step then hold", {Drive(300, 200, 0)}, {{1, 200}, {255, 200}, {44, 200}}},
      // 100 units at 720 (one per sample): the run ends on the mark sample.
      {"mark ends a run", {Drive(150, 720, 0)}, {{1, 720}, {99, 0x8000 | 720}, {50, 720}}},
      {"ramp after a hold", {Drive(2, 200, 0), Ramp(2, 200, 400, 0)},
       {{1, 200}, {1, 200}, {2, 400}}},
  };
  for (const auto& c : cases) {
    const ByteVector s = EncodeSpeedStream(OneOperation(c.segments));
    const std::vector<Block> blocks = Walk(s, 0x00);
    ASSERT_EQ(blocks.size(), 1u) << c.name;
    ASSERT_EQ(blocks[0].items.size(), c.runs.size()) << c.name;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      EXPECT_EQ(blocks[0].items[i].run, c.runs[i].n) << c.name << " item " << i;
      EXPECT_EQ(blocks[0].items[i].word, c.runs[i].word) << c.name << " item " << i;
    }
  }
}

TEST(SimSpeedStream, HeadersStampsAndItemsOfAWholeProfile) {
  const Profile p = MakeProfile({.operations = 6, .drivers = 3, .half_second_start = true});
  ASSERT_EQ(CheckProfile(p), "");
  const ByteVector s = EncodeSpeedStream(p);
  const std::vector<Block> blocks = Walk(s, 0x00);
  ASSERT_EQ(blocks.size(), p.operations.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const Operation& op = p.operations[b];
    const std::uint8_t* h = &s[blocks[b].offset];
    EXPECT_EQ(LoadBe16(h + 2), op.tag);
    EXPECT_EQ(LoadBe32(h + 4), op.StartTimeValue());
    EXPECT_EQ(LoadBe32(h + 8), op.driver_code);
    EXPECT_EQ(LoadBe32(h + 12), op.car_code);
    EXPECT_EQ(LoadBe32(h + 16), op.serial);
    EXPECT_EQ(LoadBe32(h + 20), op.start_odometer);
    EXPECT_EQ(blocks[b].stamps.size(), 1u) << "one ignition-off gap per operation";
    for (const Item& it : blocks[b].items) {
      EXPECT_GE(it.run, 1) << "at " << it.offset;
      EXPECT_EQ(it.first, 0x00);
    }
  }
  // Replaying the runs gives back every recorded sample at its position.
  std::vector<RecordedSample> recorded;
  for (const Operation& op : p.operations) {
    for (const RecordedSample& r : RecordSamples(op)) recorded.push_back(r);
  }
  const std::vector<Replayed> replayed = Replay(s, 0x00, false);
  ASSERT_EQ(replayed.size(), recorded.size());
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    ASSERT_EQ(replayed[i].position, recorded[i].position) << i;
    ASSERT_EQ(replayed[i].value, recorded[i].speed) << i;
  }
}

TEST(SimSpeedStream, OneMarkPerHundredUnitsDriven) {
  const Profile p = MakeProfile({.operations = 3, .drive_minutes = 90});
  const std::vector<Replayed> replayed = Replay(EncodeSpeedStream(p), 0x00, false);
  // This index runs on over all operations, as the replayed samples form one list, while the sum
  // and the mark count start afresh for each operation.
  std::size_t i = 0;
  for (const Operation& op : p.operations) {
    std::uint64_t sum = 0;
    std::uint32_t marks = 0;
    for (const RecordedSample& r : RecordSamples(op)) {
      const std::uint64_t before = sum / 72000;
      sum += r.speed;
      // A mark is due where the sum crosses a multiple of 72000: at 720 a sample, the 100th lifts
      // it from 71280 to 72000 and the quotient from 0 to 1.
      const bool due = sum / 72000 != before;
      EXPECT_EQ(replayed[i].mark, due) << "sample " << i;
      marks += replayed[i].mark ? 1 : 0;
      ++i;
    }
    // One mark per sample is enough, as a 15-bit speed is below 72000 and can't cross two
    // multiples at once.
    EXPECT_EQ(marks, sum / 72000);
    EXPECT_GT(marks, 0u);
  }
}

TEST(SimEngineStream, ItemsFollowTheRevolutionsAcrossBlocks) {
  const Profile p = MakeProfile({.operations = 3});
  const ByteVector s = EncodeEngineStream(p);
  const std::vector<Block> blocks = Walk(s, 0x10);
  ASSERT_EQ(blocks.size(), 3u);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    EXPECT_EQ(LoadBe32(&s[blocks[b].offset + 4]), p.operations[b].StartTimeValue());
  }
  std::vector<RecordedSample> recorded;
  for (const Operation& op : p.operations) {
    for (const RecordedSample& r : RecordSamples(op)) recorded.push_back(r);
  }
  const std::vector<Replayed> replayed = Replay(s, 0x10, true);
  ASSERT_EQ(replayed.size(), recorded.size());
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    ASSERT_EQ(replayed[i].position, recorded[i].position) << i;
    ASSERT_EQ(replayed[i].value, recorded[i].rpm) << i;
  }
}

// The distances fit a sum in thousandths, each sample adding speed * 100 / 72 cut to an integer:
// 720 adds 1000, 360 adds 500 and 719 adds 998. After 100 samples at 719 the sum is 99800, so the
// distance is still 99, while the recorder's own sum of 71900 passes 72000 with the next sample
// and puts the mark there.
TEST(SimExpected, DistanceRule) {
  const struct {
    const char* name;
    std::vector<Segment> segments;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> at;  // sample index, distance
  } cases[] = {
      {"720 adds one per sample", {Drive(50, 720, 0)}, {{0, 1}, {9, 10}, {49, 50}}},
      {"360 adds one per two", {Drive(50, 360, 0)}, {{0, 0}, {1, 1}, {49, 25}}},
      // Integer truncation lags the recorder's exact sum, so the running
      // distance waits at 99 until the mark on sample 100 lifts it.
      {"waits at 99, mark lifts", {Drive(100, 719, 0), Drive(50, 720, 0)},
       {{98, 98}, {99, 99}, {100, 100}, {149, 149}}},
      {"stop holds", {Drive(10, 720, 0), Stop(10, 600)}, {{9, 10}, {19, 10}}},
  };
  for (const auto& c : cases) {
    const Expected x = ExpectSpeed(OneOperation(c.segments));
    for (const auto& [i, d] : c.at) {
      ASSERT_LT(i, x.samples.size()) << c.name;
      EXPECT_EQ(x.samples[i].distance, d) << c.name << " sample " << i;
    }
  }
}

// The first operation has 60 samples and starts on a half second; the second starts 100 s later
// but on the whole second, which is 200 - 1 = 199 positions on. The sample list covers the space
// between them too, so it holds 199 + 10.
TEST(SimExpected, TimelineGapsAndSummaries) {
  // Two operations; the first has an ignition-off gap of 10 s.
  Profile p = OneOperation({Drive(20, 720, 1500), Off(20), Drive(20, 720, 1500)}, 1700000000, true);
  Operation second = p.operations[0];
  second.start_seconds += 100;
  second.start_half = false;
  second.segments = {Drive(10, 360, 1200)};
  second.start_odometer = 6000;
  p.operations.push_back(second);
  ASSERT_EQ(CheckProfile(p), "");
  const Expected x = ExpectSpeed(p);
  EXPECT_EQ(x.first_position, 1700000000u * 2 + 1);
  EXPECT_EQ(x.FirstIndex(), (1700000000u * 2 + 1) % kHalfSecondsPerDay);
  ASSERT_EQ(x.samples.size(), 199u + 10u);
  EXPECT_EQ(x.samples[19].distance, 20u);
  // Off(20) gives samples too: speed and engine are zero and the distance holds.
  for (std::uint32_t i = 20; i < 40; ++i) {
    EXPECT_EQ(x.samples[i].speed, 0);
    EXPECT_EQ(x.samples[i].engine, 0);
    EXPECT_EQ(x.samples[i].distance, 20u);
  }
  EXPECT_EQ(x.samples[40].engine, 1500);
  EXPECT_EQ(x.samples[59].distance, 40u);
  EXPECT_EQ(x.samples[199].distance, 40u);  // second block, first sample at 360
  EXPECT_EQ(x.samples[208].distance, 45u);  // the remainder runs on across blocks
  EXPECT_EQ(x.At(1700000100u * 2)->speed, 360);
  EXPECT_EQ(x.At(x.EndPosition()), nullptr);
  ASSERT_EQ(x.operations.size(), 2u);
  EXPECT_EQ(x.operations[0].end_position, 1700000000u * 2 + 1 + 60);
  // The end lies 30.5 s after the start second, and the half is dropped.
  EXPECT_EQ(x.operations[0].end_seconds, 1700000030u);
  EXPECT_EQ(x.operations[0].end_distance, 5040u);
  EXPECT_EQ(x.operations[1].end_distance, 6005u);
  EXPECT_EQ(x.operations[1].max_speed, 360u);
}

// 24-hour stream records, walked with the writer's grammar.
struct Day24Record {
  std::uint32_t offset;
  char kind;  // 'M' marker, 'X' extra, 'T' time, 'D' driver, 'C' car, 'V' value, 'S' sample, 'F' fill
  std::uint32_t value;
};
// Records have no common length field, so the order of the tests matters: fill, marker, extra
// block and the interleaved kinds are tried first, and what is left is read as a two-byte sample.
std::vector<Day24Record> WalkDay24(const ByteVector& s) {
  std::vector<Day24Record> out;
  std::size_t at = 0;
  // An eight-byte record has its marks m to m + 3 at the even offsets and its value between them,
  // high byte first.
  auto interleaved = [&](std::uint8_t m) {
    if (at + 8 > s.size()) return false;
    for (int i = 0; i < 4; ++i) {
      if (s[at + 2 * i] != m + i) return false;
    }
    return true;
  };
  auto value = [&] {
    return (std::uint32_t{s[at + 1]} << 24) | (std::uint32_t{s[at + 3]} << 16) |
           (std::uint32_t{s[at + 5]} << 8) | s[at + 7];
  };
  while (at + 2 <= s.size()) {
    const auto a = static_cast<std::uint32_t>(at);
    if (s[at] == 0xFF && s[at + 1] == 0xFF) {
      out.push_back({a, 'F', 0});
      while (at + 4 <= s.size() && s[at] == 0xFF) at += 4;
      if (at + 4 > s.size()) break;
    } else if (at + 4 <= s.size() && s[at] == 0x50 && s[at + 2] == 0x51) {
      out.push_back({a, 'M', std::uint32_t{s[at + 1]} * 256 + s[at + 3]});
      at += 4;
    } else if (at + 16 <= s.size() && s[at] == 0xA0 && s[at + 2] == 0xA1) {
      out.push_back({a, 'X', 0});
      at += 16;
    } else if (interleaved(0x60) || interleaved(0x70) || interleaved(0x80) || interleaved(0x90)) {
      out.push_back({a, "TDCV"[(s[at] >> 4) - 6], value()});
      at += 8;
    } else {
      // A sample keeps its upper four value bits in the low nibble; a high nibble of 5 or more
      // belongs to the other records.
      EXPECT_LE(s[at] >> 4, 4) << "at " << at;
      out.push_back({a, 'S', static_cast<std::uint32_t>((s[at] & 0x0F) << 8 | s[at + 1])});
      at += 2;
    }
  }
  return out;
}

TEST(SimDay24Stream, GroupsAcrossMidnightWithFillAndExtraBlocks) {
  const std::uint32_t midnight = 1700006400;  // 2023-11-15 00:00:00
  // 10 s over the 12-bit limit, 5 s off, then 20 s of which 15 s after midnight.
  Profile p = OneOperation({Drive(20, 5000, 0), Off(10), Drive(40, 720, 0)}, midnight - 20);
  Operation late = p.operations[0];
  late.driver_code = 222;
  late.car_code = 333;
  late.start_seconds = midnight + 3600;
  late.segments = {Drive(4, 100, 0)};
  p.operations.push_back(late);
  const Day24Options options{.extra_block = true, .fill_bytes = 6};
  const Day24Stream d = EncodeDay24(p, options);
  ASSERT_GE(d.bytes.size(), 4u);
  EXPECT_EQ(d.bytes[0], 0x50);
  EXPECT_EQ(d.bytes[1], 0x00);
  EXPECT_EQ(d.bytes[2], 0x51);
  EXPECT_EQ(d.bytes[3], 0x01);
  // Group 1 before midnight, group 2 opened at 00:00:00 for the same
  // operation, group 3 for the second operation.
  ASSERT_EQ(d.groups.size(), 3u);
  EXPECT_EQ(d.groups[0].time_value, midnight - 20);
  EXPECT_EQ(d.groups[1].time_value, midnight);
  EXPECT_EQ(d.groups[1].driver_code, 12345678u);
  EXPECT_EQ(d.groups[2].driver_code, 222u);
  EXPECT_EQ(d.groups[2].car_code, 333u);
  // Groups are numbered from 1, so the third carries 3 and the first bytes 50 00 51 01 read as 1.
  EXPECT_EQ(d.groups[2].marker, 3);

  std::string kinds;
  std::vector<std::uint32_t> samples;
  for (const Day24Record& r : WalkDay24(d.bytes)) {
    kinds += r.kind;
    if (r.kind == 'S') samples.push_back(r.value);
    if (r.kind == 'M') {
      bool listed = false;
      for (const Day24Group& g : d.groups) listed |= g.offset == r.offset && g.marker == r.value;
      EXPECT_TRUE(listed) << "marker at " << r.offset;
    }
  }
  // The gap inside the first group shows as a lone time record between 20 and 10 samples. Midnight
  // falls after those 10, so the other 30 of the last segment's 40 samples go into a group with a
  // head of its own.
  const std::string head = "MXTDCV";
  EXPECT_EQ(kinds, head + std::string(20, 'S') + "T" + std::string(10, 'S') + "F" + head +
                       std::string(30, 'S') + "F" + head + "SSSS" + "F");
  ASSERT_EQ(samples.size(), 64u);
  EXPECT_EQ(samples[0], kMaxDay24Speed) << "5000 is written as the 12-bit limit";
  EXPECT_EQ(samples[20], 720u);

  // Without splitting, the operation stays one group past midnight.
  EXPECT_EQ(EncodeDay24(p, {.split_at_midnight = false}).groups.size(), 2u);
}

// A hundred samples of 1000 thousandths give 100 at sample 99. The four samples of the gap hold
// 250, and the last, held to the 12-bit limit, adds 5 whole units.
TEST(SimExpected, Day24DistancePassesHundreds) {
  const Profile p = OneOperation({Drive(250, 720, 2000), Off(4), Drive(1, 5000, 0)});
  const Expected x = ExpectDay24(p);
  ASSERT_EQ(x.samples.size(), 255u);
  EXPECT_EQ(x.samples[99].distance, 100u);
  EXPECT_EQ(x.samples[249].distance, 250u);
  EXPECT_EQ(x.samples[250].speed, 0);
  EXPECT_EQ(x.samples[253].distance, 250u);
  EXPECT_EQ(x.samples[254].speed, kMaxDay24Speed);
  EXPECT_EQ(x.samples[254].engine, 0);
  EXPECT_EQ(x.samples[254].distance, 255u);  // 4095 * 100 / 72 = 5687
}

TEST(SimProfile, StreamOfAChosenSize) {
  for (std::uint32_t bytes : {40u, 15360u, 15362u, 1u << 20}) {
    const ByteVector s = EncodeSpeedStream(ProfileWithSpeedBytes(bytes));
    // 40 bytes is the smallest stream: a 32-byte header, one item and the end mark. Sizes are cut
    // to a multiple of four, so 15362 gives 15360.
    EXPECT_EQ(s.size(), std::max(40u, bytes & ~3u)) << bytes;
  }
}


// A negative entry in the pattern matches any byte. A pattern that runs past the end doesn't
// match.
bool HasAt(const ByteVector& s, std::size_t at, std::initializer_list<int> pattern) {
  std::size_t i = 0;
  for (int b : pattern) {
    if (at + i >= s.size() || (b >= 0 && s[at + i] != b)) return false;
    ++i;
  }
  return true;
}

// Tries every step-th offset from phase on. Step 2 with phase 1 looks at odd offsets alone, which
// is how displaced markers are found.
std::size_t Count(const ByteVector& s, std::initializer_list<int> pattern, std::size_t step,
                  std::size_t phase = 0) {
  std::size_t n = 0;
  for (std::size_t at = phase; at < s.size(); at += step) n += HasAt(s, at, pattern) ? 1 : 0;
  return n;
}

TEST(SimHostile, SameSeedSameBytes) {
  for (StreamKind kind : {StreamKind::kSpeed, StreamKind::kEngine, StreamKind::kDay24}) {
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
      const HostileStream a = MakeHostileStream(kind, seed);
      const HostileStream b = MakeHostileStream(kind, seed);
      ASSERT_EQ(a.bytes, b.bytes) << seed;
      ASSERT_EQ(a.applied, b.applied);
    }
    EXPECT_NE(MakeHostileStream(kind, 1).bytes, MakeHostileStream(kind, 2).bytes);
  }
}

TEST(SimHostile, MaskZeroIsWellFormed) {
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    const HostileStream h = MakeHostileStream(StreamKind::kSpeed, seed, 0);
    EXPECT_EQ(h.applied, 0u);
    EXPECT_EQ(h.what, "well-formed");
    EXPECT_FALSE(Walk(h.bytes, 0x00).empty());
  }
}

// Each check looks for a trace the mutation must leave whatever the seed. The dropped record shows
// where the driver record's last mark 0x73 is followed, after its value byte, by 0x90, with no car
// record between. Captureless lambdas fit the plain function pointer.
TEST(SimHostile, EachMutationLeavesItsMark) {
  using Check = bool (*)(const ByteVector&);
  const struct {
    StreamKind kind;
    Mutation mutation;
    Check check;
  } cases[] = {
      {StreamKind::kSpeed, kTiny, [](const ByteVector& s) { return s.size() >= 1 && s.size() <= 3; }},
      {StreamKind::kDay24, kTiny, [](const ByteVector& s) { return s.size() >= 1 && s.size() <= 3; }},
      {StreamKind::kSpeed, kTruncate,
       [](const ByteVector& s) { return s.size() < 4 || LoadBe32(&s[s.size() - 4]) != 0xFFFFFFFFu; }},
      {StreamKind::kSpeed, kManyBlocks, [](const ByteVector& s) { return Walk(s, 0x00).size() >= 1025; }},
      {StreamKind::kEngine, kManyBlocks, [](const ByteVector& s) { return Walk(s, 0x10).size() >= 1025; }},
      {StreamKind::kDay24, kManyBlocks,
       [](const ByteVector& s) { return Count(s, {0x50, -1, 0x51}, 2) >= 1025; }},
      {StreamKind::kSpeed, kZeroRuns,
       [](const ByteVector& s) {
         for (const Block& b : Walk(s, 0x00)) {
           for (const Item& it : b.items) {
             if (it.run == 0) return true;
           }
         }
         return false;
       }},
      {StreamKind::kSpeed, kAbsurdCodes,
       [](const ByteVector& s) {
         for (const Block& b : Walk(s, 0x00)) {
           if (LoadBe32(&s[b.offset + 8]) == 0xFFFFFFFFu) return true;
         }
         return false;
       }},
      {StreamKind::kDay24, kAbsurdCodes,
       [](const ByteVector& s) { return Count(s, {0x70, 0xFF, 0x71, 0xFF, 0x72, 0xFF, 0x73, 0xFF}, 2) > 0; }},
      {StreamKind::kSpeed, kFarStamp,
       [](const ByteVector& s) {
         for (const Block& b : Walk(s, 0x00)) {
           const std::uint32_t start = PositionOf(LoadBe32(&s[b.offset + 4]));
           for (std::uint32_t t : b.stamps) {
             if (t < start || t - start > 2 * kHalfSecondsPerDay) return true;
           }
         }
         return false;
       }},
      {StreamKind::kDay24, kOddMarkers,
       [](const ByteVector& s) { return Count(s, {0x50, -1, 0x51}, 2, 1) > 0; }},
      {StreamKind::kDay24, kDroppedRecord,
       [](const ByteVector& s) { return Count(s, {0x73, -1, 0x90}, 1) > 0; }},
  };
  for (const auto& c : cases) {
    for (std::uint64_t seed = 0; seed < 12; ++seed) {
      const HostileStream h = MakeHostileStream(c.kind, seed, c.mutation);
      SCOPED_TRACE(h.what + " seed " + std::to_string(seed));
      // The mutation's value is the mask asked for, so equality shows that this one and no other
      // was applied.
      ASSERT_EQ(h.applied, static_cast<std::uint32_t>(c.mutation)) << h.what;
      EXPECT_TRUE(c.check(h.bytes)) << h.what << " seed " << seed << " kind "
                                    << static_cast<int>(c.kind);
    }
  }
}

// The two digits follow a leading 0: 0 and 8 give 008, 1 and 1 give 011. For USERAPPL the row is
// 10 plus the first digit, so 6 gives 16. The card layout test finds its installs in the directory
// slots of the same numbers.
TEST(SimInstallFile, NamesRowsAndHeader) {
  const struct {
    InstallFile file;
    const char* folder;
    const char* card;
    int row;
  } cases[] = {
      {{"NRMFIRMA", 0, 8}, "NRMFIRMA.008", "NRMFIRMA008", 5},
      {{"LCD_FONT", 0, 1}, "LCD_FONT.001", "LCD_FONT001", 9},
      {{"USERAPPL", 0, 9}, "USERAPPL.009", "USERAPPL009", 10},
      {{"USERAPPL", 1, 1}, "USERAPPL.011", "USERAPPL011", 11},
      {{"USERAPPL", 6, 0}, "USERAPPL.060", "USERAPPL060", 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.file.FolderName(), c.folder);
    EXPECT_EQ(c.file.CardName(), c.card);
    EXPECT_EQ(c.file.Row(), c.row) << c.card;
  }
  const InstallFile f{"BOT2FIRM", 0, 9, 10000, 0x01020304};
  const ByteVector b = f.Bytes();
  ASSERT_EQ(b.size(), 10000u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "BOT2FIRM");
  EXPECT_EQ(LoadBe32(&b[8]), 10000u);
  EXPECT_EQ(LoadBe32(&b[20]), 0x01020304u);
}

// The directory slot `slot` of a management block.
struct Slot {
  std::string name;
  std::uint32_t stamp, start, end;
};
// Slots are 32 bytes each after a 32-byte head. A name of 11 characters fills its field with no
// zero byte, so the length is capped at 11; a slot that begins with zero gives an empty name. The
// end is the address of the last byte, not one past it.
Slot SlotOf(const ByteVector& mgmt, int slot) {
  const std::uint8_t* p = &mgmt[32 + 32 * slot];
  std::string name(reinterpret_cast<const char*>(p), 11);
  name.resize(name.find('\0') == std::string::npos ? 11 : name.find('\0'));
  return Slot{name, LoadBe32(p + 12), LoadBe32(p + 16), LoadBe32(p + 20)};
}

// Areas follow one another without gaps: 0x82000 + 0xA00000 = 0xA82000, and 0x80000 more is
// 0xB02000. The two installs come after the engine area, each rounded up to a multiple of 8192, so
// 10000 bytes take 16384 and 600 take 8192.
TEST(SimCardImage, RecorderCardLayout) {
  const Profile p = MakeProfile({.operations = 4});
  RecorderCardOptions o;
  o.installs = {{"NRMFIRMA", 0, 8, 10000, 77}, {"USERAPPL", 2, 1, 600, 78}};
  const CardImage card = MakeRecorderCard(p, o);
  const ByteVector mgmt = card.Read(kMgmtAddress, kMgmtSize);
  EXPECT_EQ(std::string(mgmt.begin(), mgmt.begin() + 8), "MVRSDCAD");
  EXPECT_EQ(std::string(mgmt.begin() + 8, mgmt.begin() + 16), "12345678");
  EXPECT_EQ(LoadBe32(&mgmt[16]), o.layout_stamp);

  const ByteVector speed = EncodeSpeedStream(p);
  const ByteVector engine = EncodeEngineStream(p);
  const struct {
    int slot;
    const char* name;
    std::uint32_t start, end, stamp;
  } slots[] = {
      {0, "DIGI_SPDDAT", 0x82000, 0x82000 + 0xA00000 - 1, o.layout_stamp},
      {1, "DIGI_24H001", 0xA82000, 0xA82000 + 0x80000 - 1, o.layout_stamp},
      {3, "DIGI_ENGDAT", 0xB02000, 0xB02000 + RoundUp(engine.size() + 4) - 1, o.layout_stamp},
      {5, "NRMFIRMA008", 0xB02000 + RoundUp(engine.size() + 4),
       0xB02000 + RoundUp(engine.size() + 4) + 16384 - 1, 77},
      {12, "USERAPPL021", 0xB02000 + RoundUp(engine.size() + 4) + 16384,
       0xB02000 + RoundUp(engine.size() + 4) + 16384 + 8192 - 1, 78},
  };
  for (const auto& e : slots) {
    const Slot s = SlotOf(mgmt, e.slot);
    EXPECT_EQ(s.name, e.name);
    EXPECT_EQ(s.start, e.start) << e.name;
    EXPECT_EQ(s.end, e.end) << e.name;
    EXPECT_EQ(s.stamp, e.stamp) << e.name;
  }
  for (int empty : {2, 4, 6, 10, 11, 13, 17}) EXPECT_EQ(mgmt[32 + 32 * empty], 0) << empty;

  // The speed data without its end mark, then erased space.
  const ByteVector on_card = card.Read(0x82000, static_cast<std::uint32_t>(speed.size() + 8));
  EXPECT_TRUE(std::equal(speed.begin(), speed.end() - 4, on_card.begin()));
  // Twelve bytes: the four where the end mark would stand and the eight read beyond the stream.
  EXPECT_TRUE(std::all_of(on_card.end() - 12, on_card.end(), [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(card.Read(0xB02000, static_cast<std::uint32_t>(engine.size())), engine);
  EXPECT_EQ(card.Read(SlotOf(mgmt, 5).start, 10000), o.installs[0].Bytes());
  const ByteVector day24 = EncodeDay24Stream(p);
  EXPECT_EQ(card.Read(0xA82000, static_cast<std::uint32_t>(day24.size())), day24);
}

// The stream a reader gets back from DIGI_SPDDAT and the FE05/FE06 packets.
ByteVector Reassemble(const CardImage& card) {
  const CardImage::Area* spd = card.FindArea("DIGI_SPDDAT");
  const CardImage::Area* dat = card.FindArea("DIGI_DAT001");
  ByteVector out;
  if (spd != nullptr) out = card.Read(spd->start, spd->data_size);
  if (dat == nullptr) return out;
  const ByteVector p = card.Read(dat->start, dat->end - dat->start + 1);
  bool seen = false;
  for (std::size_t at = 0; at + 4 < p.size();) {
    const std::uint32_t w = LoadBe32(&p[at]);
    // Zeros or erased bytes in place of a length end the packets.
    if (w == 0 || w == 0xFFFFFFFFu) break;
    if (w == 0x81828384u) {
      at += 4;
      continue;
    }
    // A packet is 18 bytes of head, the data, then one check byte, len + 2 bytes in all. So 700
    // data bytes go with len 717: data at 18 to 717, check byte at 718, next packet at 719. The
    // least len, 18, holds one data byte.
    const std::uint16_t len = LoadBe16(&p[at]);
    const std::uint16_t kind = LoadBe16(&p[at + 2]);
    EXPECT_GE(len, 18);
    // The check byte is the sum of the data bytes alone, modulo 256.
    std::uint8_t check = 0;
    for (std::size_t i = at + 18; i < at + len + 1; ++i) check = static_cast<std::uint8_t>(check + p[i]);
    EXPECT_EQ(p[at + len + 1], check);
    // 0xFE05 starts the data and 0xFE06 continues it. A 0xFE06 before the first 0xFE05 is left
    // out, though its check byte is still tested.
    if (kind == 0xFE05 || (kind == 0xFE06 && seen)) {
      out.insert(out.end(), p.begin() + static_cast<std::ptrdiff_t>(at + 18),
                 p.begin() + static_cast<std::ptrdiff_t>(at + len + 1));
      seen = true;
    }
    at += len + 2;
  }
  return out;
}

TEST(SimCardImage, PacketFileCarriesTheStreamTail) {
  const Profile p = MakeProfile({.operations = 5});
  ByteVector speed = EncodeSpeedStream(p);
  speed.erase(speed.end() - 4, speed.end());
  const struct {
    std::uint32_t packet_bytes;
    bool strays;
    bool separators;
    bool with_speed;
  } cases[] = {{3000, false, true, true}, {3000, true, false, true}, {0xFFFFFFFFu, true, true, false},
               {1, false, true, true}};
  for (const auto& c : cases) {
    RecorderCardOptions o;
    o.packet_bytes = c.packet_bytes;
    o.packet_strays = c.strays;
    o.packet_separators = c.separators;
    o.packet_body = 700;
    o.with_speed = c.with_speed;
    const CardImage card = MakeRecorderCard(p, o);
    const CardImage::Area* spd = card.FindArea("DIGI_SPDDAT");
    // Skipped when the packets take the whole stream, where the subtraction would wrap.
    if (spd != nullptr && c.packet_bytes < speed.size()) {
      EXPECT_LE(spd->data_size, speed.size() - c.packet_bytes);
      // The cut may move back to give the packets more than asked, but by less than 32 bytes, the
      // length of a header and so of the longest record.
      EXPECT_GT(spd->data_size, speed.size() - c.packet_bytes - 32);
    }
    ASSERT_NE(card.FindArea("DIGI_DAT001"), nullptr);
    EXPECT_EQ(SlotOf(card.Read(kMgmtAddress, kMgmtSize), 2).name, "DIGI_DAT001");
    EXPECT_EQ(Reassemble(card), speed) << c.packet_bytes;
  }
}

TEST(SimCardImage, BlankNoMagicAndOddDigits) {
  CardImage blank;
  blank.Blank();
  const ByteVector head = blank.Read(kMgmtAddress, kMgmtSize);
  EXPECT_TRUE(std::all_of(head.begin(), head.end(), [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(blank.Read(kLayoutEnd, 8192), ByteVector(8192, 0xFF));
  EXPECT_EQ(blank.Read(kLayoutEnd + 8192, 4), ByteVector(4, 0x00));

  RecorderCardOptions o;
  o.magic = false;
  CardImage card = MakeRecorderCard(MakeProfile({.operations = 1}), o);
  EXPECT_EQ(card.Read(kMgmtAddress, 8), ByteVector(8, 0));
  card.SetDriverDigits("12 45 78");
  EXPECT_EQ(card.Read(kMgmtAddress + 8, 8), ByteVector({'1', '2', ' ', '4', '5', ' ', '7', '8'}));
  EXPECT_EQ(SlotOf(card.Read(kMgmtAddress, kMgmtSize), 0).name, "DIGI_SPDDAT");
}

TEST(SimCardImage, SavedImageReadsBackSparseAboveTheErasedEnd) {
  mvra::test::TempDir dir;
  const Profile p = ProfileWithSpeedBytes(15360);  // one and a half chunks of 10240
  const CardImage card = MakeRecorderCard(p, {.with_24h = false, .with_engine = false});
  const std::string path = dir.Path("card.img");
  ASSERT_TRUE(card.SaveTo(path));
  std::ifstream f(path, std::ios::binary);
  f.seekg(0, std::ios::end);
  EXPECT_EQ(static_cast<std::uint64_t>(f.tellg()), kCardSize);
  // The offsets sit on borders: the start of the card, the management block, the first data byte,
  // the second 10240-byte chunk, the end of the data and the erased end. The read that begins four
  // bytes before the erased end runs across it.
  for (std::uint64_t at : {std::uint64_t{0}, std::uint64_t{kMgmtAddress}, std::uint64_t{0x82000},
                           std::uint64_t{0x82000 + 10240}, std::uint64_t{0x82000 + 15356},
                           std::uint64_t{kStandardErasedEnd - 4}, std::uint64_t{kStandardErasedEnd}}) {
    ByteVector got(64);
    f.seekg(static_cast<std::streamoff>(at));
    f.read(reinterpret_cast<char*>(got.data()), 64);
    EXPECT_EQ(got, card.Read(at, 64)) << at;
  }
  // 15360 stream bytes less the four of the end mark leave 15356 on the card; what follows is
  // erased.
  EXPECT_EQ(card.Read(0x82000 + 15356, 8), ByteVector(8, 0xFF));
  EXPECT_EQ(card.Read(0x82000 + 15352, 1), ByteVector(1, 0x00));  // a standing item
}

TEST(SimSavedDataFile, HeaderEntriesPointAtBothStreams) {
  const Profile p = MakeProfile({.operations = 2});
  const ByteVector speed = EncodeSpeedStream(p);
  const ByteVector engine = EncodeEngineStream(p);
  const ByteVector file = MakeSavedDataFile(speed, engine, 11, 22);
  ASSERT_EQ(file.size(), 256 + speed.size() + engine.size());
  // The 256-byte head opens with two 16-byte entries, each giving a stream's offset, its size and
  // the number passed in for it. The engine stream follows the speed stream directly.
  EXPECT_EQ(LoadBe32(&file[0]), 256u);
  EXPECT_EQ(LoadBe32(&file[4]), speed.size());
  EXPECT_EQ(LoadBe32(&file[8]), 11u);
  EXPECT_EQ(LoadBe32(&file[16]), 256 + speed.size());
  EXPECT_EQ(LoadBe32(&file[20]), engine.size());
  EXPECT_EQ(LoadBe32(&file[24]), 22u);
  EXPECT_TRUE(std::all_of(file.begin() + 32, file.begin() + 256, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(speed.begin(), speed.end(), file.begin() + 256));
  EXPECT_TRUE(std::equal(engine.begin(), engine.end(), file.begin() + 256 + static_cast<std::ptrdiff_t>(speed.size())));
}

}  // namespace
}  // namespace sim
