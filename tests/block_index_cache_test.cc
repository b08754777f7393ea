// The block index kept for a frozen speed stream: decodes that restore it
// leave exactly what decodes that build and measure afresh leave (series,
// expansion state, distribution table, block index), in the order an
// import runs them, with other streams and builders in between.
#include "expand/block_index_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/time_value.h"
#include "expand/codec.h"
#include "expand/day24.h"
#include "exports/state.h"
#include "profile.h"
#include "streams.h"
#include "support/stream_builder.h"

namespace mvra {
namespace {

using test::ExpansionTest;
using test::SpeedStream;
using test::Tv;

// FNV-1a over 32-bit words (every hashed object is a whole number of them).
std::uint64_t Hash(const void* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i + 4 <= n; i += 4) {
    std::uint32_t w;
    std::memcpy(&w, static_cast<const std::uint8_t*>(p) + i, 4);
    h = (h ^ w) * 1099511628211ull;
  }
  return h;
}

// Everything a decode leaves behind.
struct Outcome {
  Status status;
  ExpansionState expansion;
  std::uint64_t series;
  std::uint64_t distribution;
  std::uint64_t index;

  bool operator==(const Outcome& o) const {
    return status == o.status && std::memcmp(&expansion, &o.expansion, sizeof expansion) == 0 &&
           series == o.series && distribution == o.distribution && index == o.index;
  }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "status " << o.status << " start " << o.expansion.start_position << " end "
            << o.expansion.end_position << " count " << o.expansion.sample_count << " serial "
            << o.expansion.serial << " series " << o.series;
}

// One decode as the import (or an expansion) asks for it.
struct Decode {
  std::uint32_t sel_start;
  std::uint32_t sel_end;
  MVRA_RANGE_TIME range;
  std::uint32_t skip;
};

Outcome DecodeNow(Bytes spd, Bytes eng, const Decode& d) {
  const std::uint32_t option[2] = {0, d.skip};
  Outcome o{};
  o.status = fnDataExpand(State().expand, spd, eng, d.sel_start, d.sel_end, d.range, option);
  o.expansion = State().expand.expansion;
  o.series = Hash(State().expand.Series(), kWorkBufferSize);
  o.distribution = Hash(&State().expand.Distribution(), sizeof(DistributionTable));
  const BlockIndex& index = *State().expand.block_index;
  o.index = Hash(&index, sizeof index.count + sizeof index.entry[0] * std::min<std::uint32_t>(
                                                 index.count, kBlockIndexCapacity));
  return o;
}

// The decodes of an import over a stream: every `stride`-th block alone
// (and the last), selected and clipped by its own seconds (the tag as the
// skip word), then a whole decode, one that selects nothing and one that
// starts on an earlier day.
std::vector<Decode> ImportDecodes(Bytes spd, std::uint32_t stride) {
  std::vector<Decode> out;
  EXPECT_EQ(fnSpdBlockIndex(State().expand, spd), kOk);
  const BlockIndex& index = *State().expand.block_index;
  for (std::uint32_t i = 0; i < index.count; ++i) {
    if (i % stride != 0 && i + 1 != index.count) continue;
    const std::uint32_t* e = index.entry[i];
    const std::uint32_t start = TimeValueSeconds(e[kBlockStartTime]);
    const std::uint32_t end = MeasureBlockEnd(spd, e);
    out.push_back({start, end,
                   {static_cast<std::int32_t>(start), 0, static_cast<std::int32_t>(end), 0},
                   e[kBlockTagWord] & 0xFFFF});
  }
  const std::uint32_t first = TimeValueSeconds(index.entry[0][kBlockStartTime]);
  out.push_back({0, 0x7FFFFFFF, {}, 0});
  out.push_back({0, first - 1, {}, 0});
  out.push_back({first - 86400, first + 7200,
                 {static_cast<std::int32_t>(first - 86400), 1,
                  static_cast<std::int32_t>(first + 7200), 0},
                 1});
  return out;
}

// More blocks than the index holds; some overlap the block before them.
std::vector<std::uint8_t> ManyBlocks() {
  SpeedStream s;
  const std::uint32_t t0 = 86400u * 19000u + 3600;
  for (std::uint32_t i = 0; i < 1030; ++i) {
    const std::uint32_t start = t0 + 30 * i - (i % 7 == 3 ? 20 : 0);
    s.Header(Tv(start, i % 2 == 1), 11, 22, i, 1000 * i, static_cast<std::uint16_t>(i % 3));
    s.Item(20, static_cast<std::uint16_t>(300 + i)).Stamp(Tv(start + 15)).Item(8, 720, i % 5 == 0);
  }
  s.End();
  return s.bytes();
}

class BlockIndexCacheTest : public ExpansionTest {};

TEST_F(BlockIndexCacheTest, FrozenDecodesLeaveWhatFreshDecodesLeave) {
  sim::ProfileShape gaps{.operations = 12, .half_second_start = true, .drive_minutes = 200,
                         .pause_minutes = 600, .seed = 9};
  const sim::Profile profile = sim::MakeProfile(gaps);
  struct Stream {
    const char* what;
    std::vector<std::uint8_t> speed;
    std::vector<std::uint8_t> engine;
    std::uint32_t stride;
  } streams[] = {
      {"recorded days with gaps", sim::EncodeSpeedStream(profile),
       sim::EncodeEngineStream(profile), 1},
      {"more blocks than the index holds", ManyBlocks(), {}, 97},
  };
  // A stream that is decoded and indexed while another one is frozen.
  const std::vector<std::uint8_t> other =
      sim::EncodeSpeedStream(sim::MakeProfile({.operations = 2, .seed = 4}));
  const Decode other_decode{0, 0x7FFFFFFF, {}, 0};
  const Outcome other_want = DecodeNow(Bytes(other), {}, other_decode);

  for (const Stream& s : streams) {
    const Bytes spd(s.speed);
    const Bytes eng(s.engine);
    const std::vector<Decode> decodes = ImportDecodes(spd, s.stride);
    std::vector<Outcome> want;
    for (const Decode& d : decodes) want.push_back(DecodeNow(spd, eng, d));

    for (const bool room : {true, false}) {
      // Without room for the copy the frozen stream is decoded afresh.
      if (!room) FailAllocations(0, 1);
      FrozenSpeedStream frozen(State().expand, spd);
      FailAllocations(0, 0);
      EXPECT_EQ(State().expand.index_cache != nullptr, room) << s.what;
      for (std::size_t k = 0; k < decodes.size(); ++k) {
        EXPECT_EQ(DecodeNow(spd, eng, decodes[k]), want[k]) << s.what << " decode " << k;
        if (k == 1) {
          // Other builders of the index object in between.
          EXPECT_EQ(DecodeNow(Bytes(other), {}, other_decode), other_want) << s.what;
          ASSERT_EQ(fnSpdBlockIndex(State().expand, Bytes(other)), kOk);
        }
        if (k == 2) {
          test::Day24Stream day;
          day.Group(1, Tv(86400u * 19001u)).Samples(40, 300);
          (void)fn24HDataExpand(State().expand, day.span(), true);
        }
      }
    }
    EXPECT_EQ(State().expand.index_cache, nullptr) << s.what;
  }
}

TEST_F(BlockIndexCacheTest, AStreamWithoutHeadersIsRefusedEveryTime) {
  SpeedStream s;
  s.Item(4, 100).Item(4, 200).End();
  FrozenSpeedStream frozen(State().expand, s.span());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(DecodeNow(s.span(), {}, {0, 0x7FFFFFFF, {}, 0}).status, kNoData) << i;
  }
}

}  // namespace
}  // namespace mvra
