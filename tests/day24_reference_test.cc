// The 24-hour decoder against a plain one kept here, sample by sample:
// every byte of the series and the expansion state must agree, decoded
// into a series full of an earlier expansion's bytes, for simulated
// recordings and for random streams with gaps, times going back, fill,
// extra blocks, records out of place and cut ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "expand/day24.h"
#include "exports/state.h"
#include "profile.h"
#include "random.h"
#include "streams.h"
#include "support/simulated_cases.h"
#include "support/stream_builder.h"

namespace mvra {
namespace {

using test::ExpansionTest;

constexpr std::uint32_t kMax = kSeriesSamples;
constexpr std::uint32_t kDay = kPositionsPerDay;

// The straightforward decoder: the grammar's states one record at a time,
// one sample at a time with its carried remainder, on a cleared series.
class Reference {
 public:
  std::vector<Sample> s = std::vector<Sample>(kMax, Sample{});
  ExpansionState x{};

  Status Decode(const std::vector<std::uint8_t>& p) {
    enum { kStart, kMarker, kHead, kTime, kDriver, kCar, kValue, kData } state = kStart;
    bool fill = false;
    std::size_t off = 0;
    const std::size_t size = p.size();
    auto tagged = [&](std::size_t at, std::uint8_t tag, std::size_t marks, std::size_t len) {
      // 1: the record, 0: not it, -1: cut off by the end of the stream.
      for (std::size_t k = 0; k < marks; ++k) {
        if (at + 2 * k >= size) return -1;
        if (p[at + 2 * k] != tag + k) return 0;
      }
      return at + len <= size ? 1 : -1;
    };
    auto word = [&](std::size_t at) {
      return std::uint32_t{p[at + 1]} << 24 | std::uint32_t{p[at + 3]} << 16 |
             std::uint32_t{p[at + 5]} << 8 | p[at + 7];
    };
    Status st = kOk;
    while (off < size) {
      int f = 0;
      if (state == kStart) {
        off += 4;
        state = kHead;
        continue;
      }
      if (state == kMarker) {
        f = tagged(off, 0x50, 2, 4);
        if (f == 1) { off += 4; state = kHead; continue; }
      } else if (state == kHead) {
        f = tagged(off, 0x60, 4, 8);
        if (f == 1) { state = kTime; continue; }
        if (f == 0) {
          f = tagged(off, 0xA0, 4, 16);
          if (f == 1) { off += 16; state = kTime; continue; }
        }
      } else if (state == kTime) {
        f = tagged(off, 0x60, 4, 8);
        if (f == 1) {
          const std::uint32_t tv = word(off);
          const std::uint32_t t = (tv & 0x7FFFFFFFu) * 2u + (tv >> 31);
          if (x.start_position == 0) {
            x.start_position = t;
            x.sample_count = t % kDay;
            x.base_position = t - x.sample_count;
          } else {
            Gap(t);
          }
          off += 8;
          state = kDriver;
          continue;
        }
      } else if (state == kDriver || state == kCar || state == kValue) {
        const std::uint8_t tag = state == kDriver ? 0x70 : state == kCar ? 0x80 : 0x90;
        f = tagged(off, tag, 4, 8);
        if (f == 1) {
          off += 8;
          state = state == kDriver ? kCar : state == kCar ? kValue : kData;
          continue;
        }
      } else {
        if (size - off < 2) break;
        if (p[off] == 0xFF && p[off + 1] == 0xFF) { fill = true; off += 4; continue; }
        if (fill) {
          f = tagged(off, 0x50, 2, 4);
          if (f == 1) { fill = false; state = kMarker; continue; }
          if (f == 0) { off += 4; continue; }
          break;
        }
        f = tagged(off, 0x60, 4, 8);
        if (f == 1) {
          const std::uint32_t tv = word(off);
          Gap((tv & 0x7FFFFFFFu) * 2u + (tv >> 31));
          off += 8;
          continue;
        }
        if (f == 0) {
          f = tagged(off, 0x50, 2, 4);
          if (f == 1) { state = kMarker; continue; }
        }
        if (f == -1) break;
        if ((p[off] >> 4) > 4) { st = kBad24HData; break; }
        Sample1((std::uint32_t{p[off] & 0x0Fu} << 8) | p[off + 1]);
        off += 2;
        continue;
      }
      if (f == -1) break;
      st = kBad24HData;
      break;
    }
    x.running_distance = distance_;
    x.distance_remainder = remainder_;
    if (st != kOk) return st;
    x.end_position = x.base_position + x.sample_count - 1;
    if (x.sample_count % kDay != 0) {
      const Sample last = s[x.sample_count - 1];
      for (std::uint32_t i = x.sample_count; i % kDay != 0; ++i) {
        s[i].speed = last.speed;
        s[i].distance = last.distance;
      }
    }
    return kOk;
  }

 private:
  void Gap(std::uint32_t t) {
    while (t > x.base_position + x.sample_count && x.sample_count < kMax) {
      s[x.sample_count].speed = 0;
      s[x.sample_count].distance = distance_;
      ++x.sample_count;
    }
  }
  void Sample1(std::uint32_t v) {
    if (x.sample_count >= kMax) return;
    const std::uint32_t t = v * 100u / 72u + remainder_;
    distance_ += t / 1000u;
    remainder_ = t % 1000u;
    s[x.sample_count].speed = static_cast<std::uint16_t>(v);
    s[x.sample_count].distance = distance_;
    ++x.sample_count;
  }
  std::uint32_t distance_ = 0, remainder_ = 0;
};

void Put(std::vector<std::uint8_t>& out, std::uint8_t tag, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) {
    out.push_back(static_cast<std::uint8_t>(tag + k));
    out.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * k)));
  }
}

// Random groups: times forward, back and (now and then) zero, data times
// forward and back, runs of samples with every high nibble a sample may
// have, fill, extra blocks; sometimes a stray byte or a cut end.
std::vector<std::uint8_t> MakeRandom(std::uint64_t seed) {
  sim::Random rnd(seed);
  std::vector<std::uint8_t> out;
  std::uint32_t t = 19000u * 86400u + rnd.Below(86400);
  const bool long_runs = rnd.OneIn(4);  // enough to reach the series' end
  for (std::uint32_t g = 0, groups = 1 + rnd.Below(8); g < groups; ++g) {
    out.insert(out.end(), {0x50, static_cast<std::uint8_t>(g >> 8), 0x51,
                           static_cast<std::uint8_t>(g)});
    if (rnd.OneIn(4)) {
      for (int k = 0; k < 4; ++k) out.insert(out.end(), {static_cast<std::uint8_t>(0xA0 + k), 0});
      out.insert(out.end(), 8, 0x33);
    }
    if (g > 0) t = rnd.OneIn(4) ? t - rnd.Below(3000) : t + rnd.Below(long_runs ? 200000 : 9000);
    Put(out, 0x60, rnd.OneIn(40) ? 0 : (t | (rnd.OneIn(2) ? 0x80000000u : 0u)));
    Put(out, 0x70, 1000 + g);
    Put(out, 0x80, 2000 + g);
    Put(out, 0x90, 3000 + g);
    for (std::uint32_t k = 0, parts = rnd.Below(6); k < parts; ++k) {
      const std::uint32_t kind = rnd.Below(10);
      if (kind == 0) {
        Put(out, 0x60, (t + rnd.Below(600) - 200) | (rnd.OneIn(2) ? 0x80000000u : 0u));
      } else if (kind == 1 && rnd.OneIn(3)) {
        out.insert(out.end(), {0xFF, 0xFF, 0x12, 0x34});
        for (std::uint32_t j = rnd.Below(5); j > 0; --j) out.insert(out.end(), {1, 2, 3, 4});
        break;  // fill runs on to the next marker
      } else {
        const std::uint32_t n = long_runs ? 100000 + rnd.Below(200000) : rnd.Below(3000);
        std::uint32_t v = rnd.Below(0x1000);
        for (std::uint32_t j = 0; j < n; ++j) {
          if (rnd.OneIn(8)) v = rnd.OneIn(10) ? 0 : rnd.Below(0x1000);
          out.push_back(static_cast<std::uint8_t>((rnd.Below(5) << 4) | (v >> 8)));
          out.push_back(static_cast<std::uint8_t>(v));
        }
        t += n / 2;
      }
    }
  }
  if (rnd.OneIn(6) && out.size() > 60) out[40 + rnd.Below(static_cast<std::uint32_t>(out.size() - 40))] = 0xC7;
  if (rnd.OneIn(4)) out.resize(out.size() - 1 - rnd.Below(7));
  return out;
}

class Day24ReferenceTest : public ExpansionTest {
 protected:
  static void Compare(const std::string& what, const std::vector<std::uint8_t>& stream,
                      bool with_table) {
    static Reference* ref = new Reference;  // 21 MB, kept for the whole run
    *ref = Reference{};
    const Status want = ref->Decode(stream);
    std::memset(S(), 0xA5, kWorkBufferSize);
    State().expand.in_use = SeriesExtent::Whole();
    std::memset(&State().expand.Distribution(), 0x5A, sizeof(DistributionTable));
    std::memset(&X(), 0x3C, sizeof(ExpansionState));
    const Status got =
        fn24HDataExpand(State().expand, Bytes(stream.data(), stream.size()), with_table);
    if (with_table && got != want) {
      // Only the day table may refuse a stream the decoder takes.
      EXPECT_NE(fn24HDayTable(State().expand, Bytes(stream.data(), stream.size())), kOk) << what;
      for (std::uint32_t i = 0; i < kMax; ++i) ASSERT_EQ(S()[i].distance, 0u) << what;
      return;
    }
    ASSERT_EQ(got, want) << what;
    const ExpansionState& x = X();
    EXPECT_EQ(std::memcmp(&x, &ref->x, sizeof x), 0)
        << what << ": state " << x.start_position << "/" << x.sample_count << "/"
        << x.end_position << "/" << x.running_distance << ", want " << ref->x.start_position
        << "/" << ref->x.sample_count << "/" << ref->x.end_position << "/"
        << ref->x.running_distance;
    ExpectSeries(ref->s, what);
    DistributionTable empty{};
    EXPECT_EQ(std::memcmp(&State().expand.Distribution(), &empty, sizeof empty), 0) << what;
  }
};

TEST_F(Day24ReferenceTest, SimulatedRecordingsAgree) {
  const test::SimulatedCase cases[] = {
      test::kPlainGroups,
      test::kExtraBlocksAndFill,
      {"fifteen days", {.operations = 26, .start_seconds = 19675u * 86400u + 60,
                        .drive_minutes = 700, .pause_minutes = 45}, {.sample_nibble = 3}},
  };
  for (const test::SimulatedCase& c : cases) {
    const sim::Profile profile = sim::MakeProfile(c.shape);
    const sim::ByteVector stream = sim::EncodeDay24Stream(profile, c.options);
    Compare(c.what, stream, true);
    Compare(std::string(c.what) + ", without the table", stream, false);
  }
}

// One stretch of samples at the top speed past the end of the series: the
// sums of thousandths grow as large as a decode can make them.
TEST_F(Day24ReferenceTest, TopSpeedToTheSeriesEndAgrees) {
  std::vector<std::uint8_t> stream = {0x50, 0, 0x51, 1};
  Put(stream, 0x60, 19000u * 86400u + 5);
  Put(stream, 0x70, 1);
  Put(stream, 0x80, 2);
  Put(stream, 0x90, 3);
  for (std::uint32_t i = 0; i < kMax; ++i) stream.insert(stream.end(), {0x4F, 0xFF});
  Compare("top speed", stream, false);
}

TEST_F(Day24ReferenceTest, RandomStreamsAgree) {
  for (std::uint64_t seed = 1; seed <= 80; ++seed) {
    const std::vector<std::uint8_t> stream = MakeRandom(seed);
    Compare("seed " + std::to_string(seed), stream, seed % 2 == 0);
  }
}

}  // namespace
}  // namespace mvra
