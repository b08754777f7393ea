// The decoder against a plain, sample-by-sample decoder kept here: every
// byte of the series, the expansion state and the distribution table must
// agree, for simulated recordings and for random streams full of gaps,
// overlaps, stamps, marks and runs cut by the series' end, decoded whole,
// by selection, clipped to ranges and with the overlap option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "expand/codec.h"
#include "expand/speed_items_wide.h"
#include "expand/vector_runs.h"
#include "exports/state.h"
#include "profile.h"
#include "random.h"
#include "recordings.h"
#include "streams.h"
#include "support/simulated_cases.h"
#include "support/stream_builder.h"

namespace mvra {
namespace {

using test::ExpansionTest;

constexpr std::uint32_t kMax = kSeriesSamples;
constexpr std::uint32_t kDay = kPositionsPerDay;

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t Be16(const std::uint8_t* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
std::uint32_t Pos(std::uint32_t tv) { return (tv & 0x7FFFFFFFu) * 2u + (tv >> 31); }

// The straightforward decoder: one sample at a time, no runs, no
// shortcuts, the distance carried to the day end after every block.
class Reference {
 public:
  std::vector<Sample> s = std::vector<Sample>(kMax, Sample{});
  std::vector<std::uint32_t> table = std::vector<std::uint32_t>(kDistRows * kDistColumns, 0);
  ExpansionState x{};

  Status Decode(const std::vector<std::uint8_t>& spd, const std::vector<std::uint8_t>& eng,
                std::uint32_t sel_start, std::uint32_t sel_end, const MVRA_RANGE_TIME& r,
                bool skip) {
    ranged_ = r.lStart != 0;
    rstart_seconds_ = static_cast<std::uint32_t>(r.lStart);
    rstart_ = static_cast<std::uint32_t>(r.lStart) * 2u + static_cast<std::uint32_t>(r.lStart_05sec);
    rend_ = static_cast<std::uint32_t>(r.lEnd) * 2u + static_cast<std::uint32_t>(r.lEnd_05sec);
    const std::vector<std::size_t> blocks = Index(spd);
    if (blocks.empty()) return kNoData;
    Status result = kNoData;
    for (std::size_t off : blocks) {
      if (!Selected(spd, off, sel_start, sel_end)) continue;
      result = Block(spd, off, skip);
      x.serial = Be32(&spd[off + 16]);
    }
    if (!eng.empty()) Engine(eng);
    return result;
  }

 private:
  // Offsets of the newest 1,024 block headers; a header cut off by the end
  // of the stream ends the scan.
  static std::vector<std::size_t> Index(const std::vector<std::uint8_t>& p) {
    std::vector<std::size_t> out;
    std::size_t off = 0;
    while (off < p.size()) {
      const std::size_t left = p.size() - off;
      if (left >= 4 && Be32(&p[off]) == 0xFFFFFFFFu) break;
      if (left >= 2 && p[off] == 0xF0 && p[off + 1] == 0) {
        if (left < 32) break;
        out.push_back(off);
        off += 32;
      } else {
        off += 4;
      }
    }
    if (out.size() > 1024) out.erase(out.begin(), out.end() - 1024);
    return out;
  }

  static bool Stamp(const std::vector<std::uint8_t>& p, std::size_t off) {
    return p.size() - off >= 4 && p[off] == 0xE0 && p[off + 1] == 0 && p[off + 2] == 0 &&
           p[off + 3] == 0;
  }

  static bool Selected(const std::vector<std::uint8_t>& p, std::size_t header, std::uint32_t f,
                       std::uint32_t e) {
    const std::uint32_t tv = Be32(&p[header + 4]);
    const std::uint32_t sec = tv & 0x7FFFFFFFu;
    if (sec > e || (sec == e && (tv >> 31) == 1)) return false;
    std::uint32_t at = Pos(tv), run = 0, sum = 0;
    for (std::size_t off = header + 32; off < p.size();) {
      if (Stamp(p, off)) {
        if (p.size() - off < 16) break;
        const std::uint32_t t = Pos(Be32(&p[off + 4]));
        if (t > at + run) sum += t - at - run;
        at = t;
        run = 0;
        off += 16;
      } else if ((p[off] & 0xF0) != 0 || p.size() - off < 4) {
        break;
      } else {
        sum += p[off + 1];
        run += p[off + 1];
        off += 4;
      }
    }
    return f < (Pos(tv) + sum) / 2u;
  }

  void Item(const std::uint8_t* r, std::uint32_t& prev) {
    const std::uint32_t stored = r[1];
    const std::uint32_t word = Be16(r + 2);
    const std::uint32_t v = word & 0x7FFFu;
    const std::uint32_t n = stored ? stored : 1u;
    const std::int32_t d = static_cast<std::int32_t>(v) - static_cast<std::int32_t>(prev);
    const std::uint32_t lo = rstart_ - x.base_position, hi = rend_ - x.base_position;
    for (std::uint32_t i = 1; i <= n; ++i) {
      const std::uint32_t sp =
          stored >= 2 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(prev) +
                                                   d * static_cast<std::int32_t>(i) /
                                                       static_cast<std::int32_t>(n))
                      : v;
      if (x.sample_count >= kMax) continue;
      if (!ranged_ || (lo <= x.sample_count && x.sample_count <= hi)) {
        s[x.sample_count].speed = static_cast<std::uint16_t>(sp);
        const std::uint32_t t = sp * 100u / 72u + x.distance_remainder;
        std::uint32_t inc = t / 1000u;
        x.distance_remainder = t % 1000u;
        if (x.running_distance % 100u + inc >= 100u) inc = 99u - x.running_distance % 100u;
        x.running_distance += inc;
      }
      s[x.sample_count].distance = x.running_distance;
      ++x.sample_count;
    }
    if (word & 0x8000u) {
      x.running_distance = (x.running_distance / 100u + 1u) * 100u;
      s[x.sample_count - 1].distance = x.running_distance;
      x.distance_remainder = 0;
    }
    prev = v;
  }

  void Gap(std::uint32_t t) {
    while (t > x.base_position + x.sample_count && x.sample_count < kMax) {
      s[x.sample_count].speed = 0;
      s[x.sample_count].distance = x.sample_count ? s[x.sample_count - 1].distance : 0;
      ++x.sample_count;
    }
  }

  void Clear(std::uint32_t from, std::uint32_t to) {  // [from, to)
    for (std::uint32_t i = from; i < to; ++i) s[i] = Sample{};
  }

  Status Block(const std::vector<std::uint8_t>& p, std::size_t header, bool skip) {
    const std::uint32_t tv = Be32(&p[header + 4]);
    const std::uint32_t b = Pos(tv);
    if (x.start_position == 0) {
      std::uint32_t start = b;
      if (ranged_ && (rstart_seconds_ & 0x7FFFFFFFu) / 86400u < (tv & 0x7FFFFFFFu) / 86400u)
        start = rstart_;
      x.start_position = start;
      x.base_position = start - start % kDay;
      x.sample_count = start % kDay;
    } else if (x.end_position < b) {
      const std::uint64_t want = std::uint64_t{x.sample_count} + (b - x.end_position);
      const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::uint64_t>(want, kMax));
      for (std::uint32_t i = x.sample_count; i < count; ++i) s[i].distance = x.running_distance;
      x.sample_count = count;
    } else {
      if (skip) return kOk;
      x.sample_count = std::min(x.sample_count - x.end_position + b, kMax);
    }
    const std::uint32_t f = x.sample_count;
    std::uint32_t prev = 0;
    bool consumed = false;
    for (std::size_t off = header + 32; off < p.size();) {
      if (Stamp(p, off)) {
        if (p.size() - off < 16) break;
        Gap(Pos(Be32(&p[off + 4])));
        consumed = true;
        off += 16;
        if (off >= p.size()) break;
      }
      if ((p[off] & 0xF0) != 0 || p.size() - off < 4) break;
      Item(&p[off], prev);
      consumed = true;
      off += 4;
    }
    x.previous_speed = static_cast<std::uint16_t>(prev);
    x.end_position = x.base_position + x.sample_count;
    if (!consumed) return kNoData;

    if (ranged_) {
      const std::uint32_t lo = rstart_ - x.base_position;
      const std::uint32_t hi = std::min(rend_ - x.base_position, kMax - 1);
      std::uint32_t d0 = 0;
      if (f < lo) {
        const std::uint32_t stop = std::min(lo, kMax);
        if (f < stop) d0 = s[stop - 1].distance;
        Clear(f, stop);
      }
      // Only the samples this decode holds restart their distance.
      if (lo <= hi) {
        for (std::uint32_t i = lo; i <= hi && i < x.sample_count; ++i) s[i].distance -= d0;
      }
      if (hi + 1 <= x.sample_count) Clear(hi + 1, std::min(x.sample_count, kMax - 1) + 1);
      if (f < lo) x.start_position = rstart_;
      if (hi < x.sample_count) x.sample_count = hi;
      x.end_position = x.base_position + x.sample_count;
      if (rend_ < x.end_position) x.end_position = rend_;
    }
    if (x.sample_count % kDay != 0) {
      const std::uint32_t held = s[x.sample_count - 1].distance;
      for (std::uint32_t i = x.sample_count; i % kDay != 0; ++i) s[i].distance = held;
    }
    return kOk;
  }

  void Engine(const std::vector<std::uint8_t>& p) {
    const std::uint32_t base = x.base_position;
    const std::uint32_t lo = rstart_ - base, hi = rend_ - base;
    std::uint32_t pos = 0, prev = 0;
    for (std::size_t off = 0; off < p.size();) {
      if (p[off] == 0xF0) {
        if (p.size() - off < 32) break;
        pos = Pos(Be32(&p[off + 4])) - base;
        off += 32;
        if (off >= p.size()) break;
      }
      if (p[off] == 0xE0) {
        if (p.size() - off < 16) break;
        pos = Pos(Be32(&p[off + 4])) - base;
        off += 16;
        if (off >= p.size()) break;
      }
      if (p[off] != 0x10 || p.size() - off < 4) break;
      const std::uint32_t stored = p[off + 1];
      const std::uint32_t v = Be16(&p[off + 2]);
      const std::uint32_t n = stored ? stored : 1u;
      const std::int32_t d = static_cast<std::int32_t>(v) - static_cast<std::int32_t>(prev);
      for (std::uint32_t i = 1; i <= n; ++i, ++pos) {
        const std::uint32_t e =
            (stored >= 2 && i < n)
                ? static_cast<std::uint32_t>(static_cast<std::int32_t>(prev) +
                                             d * static_cast<std::int32_t>(i) /
                                                 static_cast<std::int32_t>(n))
                : v;
        if (pos >= kMax || (ranged_ && (pos < lo || pos > hi))) continue;
        s[pos].engine = static_cast<std::uint16_t>(e);
        const std::uint32_t kmh = s[pos].speed / 10u;
        if (kmh >= 1) ++table[std::min(e / 10u, 799u) * kDistColumns + std::min(kmh, 140u) - 1];
      }
      prev = v;
      off += 4;
    }
    x.previous_engine = static_cast<std::uint16_t>(prev);
  }

  bool ranged_ = false;
  std::uint32_t rstart_seconds_ = 0, rstart_ = 0, rend_ = 0;
};

// Random streams in the grammar, with the faults the grammar tolerates:
// blocks that start before the data already decoded, stamps forward and
// back, stamps in pairs, marks, constant runs and ramps of every length,
// foreign records that end a block early, and a cut end.
struct RandomStreams {
  std::vector<std::uint8_t> spd, eng;
  std::uint32_t first_seconds = 0, last_seconds = 0;
};

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
void Record(std::vector<std::uint8_t>& out, std::uint8_t b0, std::uint8_t b1, std::uint16_t w) {
  out.insert(out.end(), {b0, b1, static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)});
}
void Header(std::vector<std::uint8_t>& out, std::uint32_t tv, std::uint32_t serial) {
  Put32(out, 0xF0000000u | (serial & 0xFFFF));
  Put32(out, tv);
  Put32(out, 1000 + serial);
  Put32(out, 2000 + serial);
  Put32(out, serial);
  Put32(out, serial * 7);
  out.insert(out.end(), 8, 0);
}
void StampAt(std::vector<std::uint8_t>& out, std::uint32_t seconds, bool half) {
  Put32(out, 0xE0000000u);
  Put32(out, seconds | (half ? 0x80000000u : 0u));
  out.insert(out.end(), 8, 0);
}

// `short_ramps`: the items of a vehicle that drives, each of 1 to 40
// samples to a new speed, and engine items of 1 to 32 samples, so that
// nearly every run is a ramp of a few samples.
RandomStreams MakeRandom(std::uint64_t seed, bool short_ramps = false) {
  sim::Random rnd(seed);
  RandomStreams r;
  // Start late in a day now and then, so that runs cross midnight and the
  // series' end is reached by long recordings.
  std::uint32_t t = 19000u * 86400u + rnd.Below(86400);
  r.first_seconds = t;
  const std::uint32_t blocks = 1 + rnd.Below(6);
  const bool long_items = rnd.OneIn(3);  // enough to overrun 15 days
  for (std::uint32_t b = 0; b < blocks; ++b) {
    if (b > 0) {
      if (rnd.OneIn(3)) t -= rnd.Below(4000);  // starts inside the data decoded
      else t += rnd.Below(40000);
    }
    Header(r.spd, t | (rnd.OneIn(2) ? 0x80000000u : 0u), b + 1);
    Header(r.eng, t | (rnd.OneIn(2) ? 0x80000000u : 0u), b + 1);
    std::uint32_t speed = 0, rpm = 0, at = t;
    const std::uint32_t items = rnd.OneIn(10) ? 0 : rnd.Below(long_items ? 3000 : 400);
    for (std::uint32_t i = 0; i < items; ++i) {
      const std::uint32_t kind = rnd.Below(100);
      if (kind < 4) {
        const bool back = rnd.OneIn(4);
        const std::uint32_t s = back ? at - rnd.Below(300) : at + rnd.Below(long_items ? 40000 : 900);
        StampAt(r.spd, s, rnd.OneIn(2));
        if (rnd.OneIn(8)) StampAt(r.spd, s + 5, false);  // a stamp after a stamp ends the block
        StampAt(r.eng, s + rnd.Below(3), rnd.OneIn(2));
        at = std::max(at, s);
        continue;
      }
      if (kind == 4 && rnd.OneIn(4)) {
        Record(r.spd, 0x30, 0, 0);  // a foreign record ends the block
        break;
      }
      std::uint8_t run = static_cast<std::uint8_t>(
          rnd.OneIn(10) ? rnd.Below(2) : (long_items ? 200 + rnd.Below(56) : rnd.Below(256)));
      // Now and then a little longer: the sixteen-lane speed pass takes
      // items of up to 48 samples in its blocks.
      if (short_ramps)
        run = static_cast<std::uint8_t>(rnd.OneIn(20)   ? 0
                                        : rnd.OneIn(10) ? 41 + rnd.Below(12)
                                                        : 1 + rnd.Below(40));
      if (short_ramps ? !rnd.OneIn(30) : !rnd.OneIn(3)) {
        speed = rnd.OneIn(20) ? rnd.Below(0x8000) : rnd.OneIn(5) ? 0 : rnd.Below(1600);
      }
      const bool mark = rnd.OneIn(12);
      Record(r.spd, static_cast<std::uint8_t>(rnd.Below(16)), run,
             static_cast<std::uint16_t>(speed | (mark ? 0x8000u : 0u)));
      if (short_ramps ? !rnd.OneIn(30) : !rnd.OneIn(3)) {
        rpm = rnd.OneIn(20) ? rnd.Below(0x10000) : rnd.Below(9000);
      }
      std::uint8_t engine_run = static_cast<std::uint8_t>(rnd.OneIn(6) ? rnd.Below(256) : run);
      if (short_ramps) engine_run = static_cast<std::uint8_t>(rnd.Below(33));
      Record(r.eng, 0x10, engine_run, static_cast<std::uint16_t>(rpm));
      at += (run ? run : 1) / 2;
    }
    t = at;
  }
  r.last_seconds = t;
  if (rnd.OneIn(4)) {
    r.spd.resize(r.spd.size() - std::min<std::size_t>(r.spd.size() - 33, 1 + rnd.Below(3)));
  } else {
    Put32(r.spd, 0xFFFFFFFFu);
  }
  Put32(r.eng, 0xFFFFFFFFu);
  return r;
}

class CodecReferenceTest : public ExpansionTest {
 protected:
  // Decodes with the real decoder once for each width of its vector
  // passes this machine offers (sixteen lanes with AVX-512, eight with AVX2,
  // and four) and checks every byte against the reference.
  static void Compare(const std::string& what, const std::vector<std::uint8_t>& spd,
                      const std::vector<std::uint8_t>& eng, std::uint32_t sel_start,
                      std::uint32_t sel_end, MVRA_RANGE_TIME range, bool skip) {
    static Reference* ref = new Reference;  // 21 MB, kept for the whole run
    *ref = Reference{};
    const Status want = ref->Decode(spd, eng, sel_start, sel_end, range, skip);
#ifdef MVRA_WIDE_RUNS
    const std::uint32_t widest = codec_internal::SupportedRunLanes();
    for (const std::uint32_t lanes : {16u, 8u, 4u}) {
      if (lanes > widest) continue;
      codec_internal::SetRunLanes(lanes);
      CompareDecode(lanes == widest ? what : what + ", " + std::to_string(lanes) + " lanes", spd,
                    eng, sel_start, sel_end, range, skip, want, *ref);
    }
    codec_internal::SetRunLanes(16);
#else
    CompareDecode(what, spd, eng, sel_start, sel_end, range, skip, want, *ref);
#endif
  }

  // Ends both streams, then compares their whole decode and the decode
  // clipped to `clip`.
  static void CompareWholeAndClipped(const std::string& what, std::vector<std::uint8_t> spd,
                                     std::vector<std::uint8_t> eng, MVRA_RANGE_TIME clip) {
    Put32(spd, 0xFFFFFFFFu);
    Put32(eng, 0xFFFFFFFFu);
    Compare(what + ", whole", spd, eng, 0, 0x7FFFFFFF, {}, false);
    Compare(what + ", clipped", spd, eng, 0, 0x7FFFFFFF, clip, false);
  }

  static void CompareDecode(const std::string& what, const std::vector<std::uint8_t>& spd,
                            const std::vector<std::uint8_t>& eng, std::uint32_t sel_start,
                            std::uint32_t sel_end, MVRA_RANGE_TIME range, bool skip, Status want,
                            const Reference& r) {
    const Reference* ref = &r;
    // Whatever an earlier expansion left must not show through.
    std::memset(S(), 0xA5, kWorkBufferSize);
    State().expand.in_use = SeriesExtent::Whole();
    std::memset(&State().expand.Distribution(), 0x5A, sizeof(DistributionTable));
    std::memset(&X(), 0x3C, sizeof(ExpansionState));
    const std::uint32_t option[2] = {0, skip ? 1u : 0u};
    const Status got =
        fnDataExpand(State().expand, Bytes(spd.data(), spd.size()), Bytes(eng.data(), eng.size()),
                     sel_start, sel_end, range, option);
    ASSERT_EQ(got, want) << what;
    const ExpansionState& x = X();
    EXPECT_EQ(x.start_position, ref->x.start_position) << what;
    EXPECT_EQ(x.end_position, ref->x.end_position) << what;
    EXPECT_EQ(x.sample_count, ref->x.sample_count) << what;
    EXPECT_EQ(x.base_position, ref->x.base_position) << what;
    EXPECT_EQ(x.running_distance, ref->x.running_distance) << what;
    EXPECT_EQ(x.distance_remainder, ref->x.distance_remainder) << what;
    EXPECT_EQ(x.previous_speed, ref->x.previous_speed) << what;
    EXPECT_EQ(x.previous_engine, ref->x.previous_engine) << what;
    EXPECT_EQ(x.serial, ref->x.serial) << what;
    ExpectSeries(ref->s, what);
    EXPECT_EQ(std::memcmp(&State().expand.Distribution(), ref->table.data(),
                          sizeof(DistributionTable)), 0)
        << what << ": distribution";
  }
};

MVRA_RANGE_TIME Range(std::uint32_t from, std::uint32_t to, bool half_from = false,
                      bool half_to = false) {
  return {static_cast<std::int32_t>(from), half_from ? 1 : 0, static_cast<std::int32_t>(to),
          half_to ? 1 : 0};
}

TEST_F(CodecReferenceTest, SimulatedRecordingsAgreeWholeSelectedAndClipped) {
  const test::SimulatedCase shapes[] = {
      test::kWithGaps,
      test::kHalfSecondStarts,
      test::kOverMidnight,
      {"fifteen days", {.operations = 26, .start_seconds = 19675u * 86400u + 60,
                        .drive_minutes = 700, .pause_minutes = 45}},
  };
  for (const test::SimulatedCase& sh : shapes) {
    const sim::Profile profile = sim::MakeProfile(sh.shape);
    ASSERT_EQ(sim::CheckProfile(profile), "") << sh.what;
    const sim::ByteVector spd = sim::EncodeSpeedStream(profile);
    const sim::ByteVector eng = sim::EncodeEngineStream(profile);
    const std::uint32_t a = profile.operations.front().start_seconds;
    const std::uint32_t z = profile.operations.back().EndPosition() / 2;
    const std::uint32_t mid = a + (z - a) / 3;
    const std::string w = sh.what;
    Compare(w + ", whole", spd, eng, 0, 0x7FFFFFFF, {}, false);
    Compare(w + ", middle third selected", spd, eng, mid, mid + (z - a) / 3, {}, false);
    Compare(w + ", clipped to the middle", spd, eng, 0, 0x7FFFFFFF,
            Range(mid, mid + 5000, true, false), false);
    Compare(w + ", range from the day before", spd, eng, a, z, Range(a - 86400, z - 100), false);
    Compare(w + ", range past the end", spd, eng, mid, z, Range(mid + 1, z + 9000, false, true),
            false);
  }
}

// Blocks whose samples meet the end of the series, where a block's day-end
// fill, the next block's gap and a distance mark on the last sample meet.
TEST_F(CodecReferenceTest, BlocksAtTheSeriesEndAgree) {
  using test::SpeedStream;
  using test::Tv;
  constexpr std::uint32_t kT = 19000u * 86400u + 36000;  // 10:00 of a day
  constexpr std::uint32_t kLastDay = kT + 14 * 86400;
  struct Case {
    const char* what;
    SpeedStream spd;
    MVRA_RANGE_TIME range;
  } cases[] = {
      {"a block from before the base after one on the last day",
       SpeedStream().Header(Tv(kT)).Run(3, 200, 720).Stamp(Tv(kLastDay)).Run(2, 100, 500)
           .Header(Tv(kT - 2 * 86400)).Item(10, 300, true).End(),
       {}},
      {"a gap to the series' end after a block on the last day",
       SpeedStream().Header(Tv(kT)).Run(3, 200, 720).Stamp(Tv(kLastDay)).Run(2, 100, 500)
           .Header(Tv(kT + 15 * 86400)).Item(10, 300, true).End(),
       {}},
      {"a block that holds nothing after one on the last day",
       SpeedStream().Header(Tv(kT)).Stamp(Tv(kLastDay)).Run(2, 100, 500)
           .Header(Tv(kLastDay + 400)).Header(Tv(kLastDay + 900)).Item(3, 100).End(),
       {}},
      {"clipped blocks after the range end, then an empty one past the series' end",
       SpeedStream().Header(Tv(kT)).Run(40, 200, 720).Item(1, 720, true)
           .Header(Tv(kT + 20000)).Run(5, 200, 900).Item(1, 900, true)
           .Header(Tv(kT + 15 * 86400)).End(),
       {static_cast<std::int32_t>(kT - 86400), 0, static_cast<std::int32_t>(kT + 3000), 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes(c.spd.span().begin(), c.spd.span().end());
    Compare(c.what, bytes, {}, 0, 0x7FFFFFFF, c.range, false);
  }
}

TEST_F(CodecReferenceTest, RandomStreamsAgree) {
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    const RandomStreams r = MakeRandom(seed);
    sim::Random pick(seed * 977);
    const std::uint32_t a = r.first_seconds, z = r.last_seconds + 1;
    const std::uint32_t in = a + pick.Below(z - a + 1);
    const std::string w = "seed " + std::to_string(seed);
    Compare(w + ", whole", r.spd, r.eng, 0, 0x7FFFFFFF, {}, false);
    Compare(w + ", whole, skipping overlaps", r.spd, r.eng, 0, 0x7FFFFFFF, {}, true);
    Compare(w + ", selected from inside", r.spd, r.eng, in, 0x7FFFFFFF, {}, pick.OneIn(2));
    Compare(w + ", clipped", r.spd, r.eng, 0, 0x7FFFFFFF,
            Range(in, in + pick.Below(20000), pick.OneIn(2), pick.OneIn(2)), pick.OneIn(2));
    Compare(w + ", range from an earlier day", r.spd, r.eng, a, z,
            Range(a - 86400 - pick.Below(86400), in), false);
  }
}

// Recordings of a vehicle that drives: every speed item a ramp of 1 to 40
// samples, engine ramps of 1 to 32, around the clock and in fleet days.
TEST_F(CodecReferenceTest, DrivingRecordingsAgree) {
  const sim::DrivingShape fleet = sim::FleetDays();
  sim::DrivingShape short_days;
  short_days.days = 3;
  short_days.trips_per_day = 2;
  short_days.trip_minutes = 300;
  short_days.max_speed_run = 7;  // runs of every length below a group of four and past it
  short_days.max_engine_run = 6;
  short_days.seed = 9;
  const struct {
    const char* what;
    sim::DrivingShape shape;
  } shapes[] = {{"around the clock", {}}, {"fleet days", fleet}, {"short runs", short_days}};
  for (const auto& sh : shapes) {
    const sim::DrivingStreams d = sim::EncodeDriving(sh.shape);
    const std::uint32_t a = d.first_seconds, z = d.last_seconds;
    const std::uint32_t mid = a + (z - a) / 3;
    const std::string w = sh.what;
    Compare(w + ", whole", d.speed, d.engine, 0, 0x7FFFFFFF, {}, false);
    Compare(w + ", middle third selected", d.speed, d.engine, mid, mid + (z - a) / 3, {}, true);
    Compare(w + ", clipped to the middle", d.speed, d.engine, 0, 0x7FFFFFFF,
            Range(mid, mid + 5000, true, false), false);
    Compare(w + ", range from the day before", d.speed, d.engine, a, z,
            Range(a - 86400, z - 100, false, true), false);
  }
}

TEST_F(CodecReferenceTest, RandomShortRampsAgree) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const RandomStreams r = MakeRandom(seed, true);
    sim::Random pick(seed * 131);
    const std::uint32_t a = r.first_seconds, z = r.last_seconds + 1;
    const std::uint32_t in = a + pick.Below(z - a + 1);
    const std::string w = "short ramps, seed " + std::to_string(seed);
    Compare(w + ", whole", r.spd, r.eng, 0, 0x7FFFFFFF, {}, false);
    Compare(w + ", whole, skipping overlaps", r.spd, r.eng, 0, 0x7FFFFFFF, {}, true);
    Compare(w + ", selected from inside", r.spd, r.eng, in, 0x7FFFFFFF, {}, pick.OneIn(2));
    Compare(w + ", clipped", r.spd, r.eng, 0, 0x7FFFFFFF,
            Range(in, in + pick.Below(20000), pick.OneIn(2), pick.OneIn(2)), pick.OneIn(2));
    Compare(w + ", range from an earlier day", r.spd, r.eng, a, z,
            Range(a - 86400 - pick.Below(86400), in), false);
  }
}

// Short ramps in both streams that run into the end of the series, where
// a group of four no longer fits and the last samples are dropped; then a
// block that goes back in time over them.
TEST_F(CodecReferenceTest, ShortRampsAtTheSeriesEndAgree) {
  constexpr std::uint32_t kT = 19000u * 86400u + 36000;  // 10:00 of a day
  const std::uint32_t series_end = (kT - kT % 86400) + 15 * 86400;  // seconds
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    sim::Random rnd(seed);
    std::vector<std::uint8_t> spd, eng;
    Header(spd, kT, 1);
    Header(eng, kT, 1);
    Record(spd, 0, 3, 500);
    Record(eng, 0x10, 3, 900);
    // The last block starts a few seconds before the series' end, at a
    // half-second now and then.
    const std::uint32_t last = series_end - 2 - rnd.Below(12);
    const bool half = rnd.OneIn(2);
    Header(spd, last | (half ? 0x80000000u : 0u), 2);
    Header(eng, last | (rnd.OneIn(2) ? 0x80000000u : 0u), 2);
    // Every third seed creeps at about 1 km/h, the edge between counted
    // and not counted.
    const bool creeping = seed % 3 == 0;
    // Enough items that the sixteen-lane speed pass takes a block of them
    // across the end.
    for (int i = 0; i < 24; ++i) {
      const std::uint32_t v = creeping ? rnd.Below(30) : rnd.Below(1600);
      Record(spd, 0, static_cast<std::uint8_t>(1 + rnd.Below(9)),
             static_cast<std::uint16_t>(v | (rnd.OneIn(5) ? 0x8000u : 0u)));
      Record(eng, 0x10, static_cast<std::uint8_t>(1 + rnd.Below(9)),
             static_cast<std::uint16_t>(rnd.Below(9000)));
    }
    std::vector<std::uint8_t> back = spd;
    Header(back, last - 20 - rnd.Below(20), 3);  // over the samples just written
    for (int i = 0; i < 6; ++i) {
      Record(back, 0, static_cast<std::uint8_t>(1 + rnd.Below(9)),
             static_cast<std::uint16_t>(rnd.Below(1600)));
    }
    Put32(spd, 0xFFFFFFFFu);
    Put32(back, 0xFFFFFFFFu);
    Put32(eng, 0xFFFFFFFFu);
    const std::string w = "seed " + std::to_string(seed);
    Compare(w + ", to the end", spd, eng, 0, 0x7FFFFFFF, {}, false);
    Compare(w + ", a block back over the end", back, eng, 0, 0x7FFFFFFF, {}, false);
  }
}

// Long engine runs at one value over speeds that each hold for 1 to 48
// samples (now and then under 1 km/h, and now and then back at the speed
// before the last), so that a stretch of one speed ends, and a single
// sample interrupts it, at every place in a group of sixteen and of four.
TEST_F(CodecReferenceTest, ConstantEngineRunsOverSpeedStretchesAgree) {
  constexpr std::uint32_t kT = 19000u * 86400u + 600;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    sim::Random rnd(seed);
    std::vector<std::uint8_t> spd, eng;
    Header(spd, kT, 1);
    Header(eng, kT, 1);
    std::uint32_t samples = 0;
    std::uint16_t last = 0, before = 0;
    for (int i = 0; i < 4000; ++i) {
      // One sample to the new speed, the rest of the stretch at it.
      const auto v = static_cast<std::uint16_t>(rnd.OneIn(3)   ? before
                                                : rnd.OneIn(6) ? rnd.Below(10)
                                                               : rnd.Below(1600));
      before = last;
      last = v;
      const std::uint32_t stretch = rnd.OneIn(4) ? 1 : 1 + rnd.Below(48);
      Record(spd, 0, 1, v);
      if (stretch > 1) Record(spd, 0, static_cast<std::uint8_t>(stretch - 1), v);
      samples += stretch;
    }
    for (std::uint32_t at = 0; at < samples;) {
      const auto rpm = static_cast<std::uint16_t>(600 + rnd.Below(3000));
      const std::uint32_t run = 100 + rnd.Below(156);
      Record(eng, 0x10, 1, rpm);
      Record(eng, 0x10, static_cast<std::uint8_t>(run), rpm);
      at += 1 + run;
    }
    CompareWholeAndClipped("seed " + std::to_string(seed), spd, eng,
                           Range(kT + 1000, kT + 20000, true, false));
  }
}

// An engine stream in thousands of short pieces, each placed by its own
// time stamp a little after the last one ended (in its first 1,500 far
// more separate stretches of engine values than the decode notes at
// once), and in its last thousand now and then back over samples it has
// already given values (which count once for every value stored), over
// a vehicle that drives.
TEST_F(CodecReferenceTest, EngineDataInManyPiecesAndSteppingBackAgree) {
  constexpr std::uint32_t kT = 19000u * 86400u + 600;
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    sim::Random rnd(seed);
    std::vector<std::uint8_t> spd, eng;
    Header(spd, kT, 1);
    std::uint32_t samples = 0;
    while (samples < 150000) {
      const auto n = static_cast<std::uint8_t>(1 + rnd.Below(40));
      Record(spd, 0, n, static_cast<std::uint16_t>(rnd.OneIn(8) ? rnd.Below(10) : rnd.Below(1600)));
      samples += n;
    }
    Header(eng, kT, 1);
    std::uint32_t at = 0;  // half-seconds after kT
    for (int piece = 0; piece < 3000; ++piece) {
      const bool back = piece == 1500 || (piece > 2000 && rnd.OneIn(12));
      at = back ? at - std::min(at, 1 + rnd.Below(300)) : at + 2 + rnd.Below(20);
      StampAt(eng, kT + at / 2, at % 2 != 0);
      for (std::uint32_t k = 1 + rnd.Below(3); k > 0; --k) {
        const auto n = static_cast<std::uint8_t>(rnd.OneIn(5) ? 1 : 1 + rnd.Below(32));
        Record(eng, 0x10, n, static_cast<std::uint16_t>(600 + rnd.Below(3000)));
        at += n;
      }
    }
    CompareWholeAndClipped("seed " + std::to_string(seed), spd, eng,
                           Range(kT + 2000, kT + 25000, false, true));
  }
}

// Ramps at the top speeds with no distance mark for hundreds of items:
// the distance waits at 99 while the remainder runs on, across ramps, a
// few marks and constant runs.
TEST_F(CodecReferenceTest, LongHeldRampsAgree) {
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    sim::Random rnd(seed);
    std::vector<std::uint8_t> spd;
    Header(spd, 19000u * 86400u + 600, 1);
    for (int i = 0; i < 1200; ++i) {
      const bool mark = i % 500 == 499;
      const auto v = static_cast<std::uint16_t>(0x7FFF - rnd.Below(3000));
      const auto run = static_cast<std::uint8_t>(rnd.OneIn(9) ? 2 + rnd.Below(6) : 200 + rnd.Below(56));
      Record(spd, 0, run, static_cast<std::uint16_t>(v | (mark ? 0x8000u : 0u)));
      if (rnd.OneIn(200)) Record(spd, 0, 50, v);  // a constant run in between
    }
    Put32(spd, 0xFFFFFFFFu);
    Compare("held ramps, seed " + std::to_string(seed), spd, {}, 0, 0x7FFFFFFF, {}, false);
  }
}

// Distance marks on most items, each of a few samples: far more marks
// than driving gives, so that several fall in one group of sixteen
// samples, on every lane, and more are gathered than the sixteen-lane
// speed pass holds at once.
TEST_F(CodecReferenceTest, DenseDistanceMarksAgree) {
  constexpr std::uint32_t kT = 19000u * 86400u + 600;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    sim::Random rnd(seed);
    std::vector<std::uint8_t> spd, eng;
    Header(spd, kT, 1);
    Header(eng, kT, 1);
    for (int i = 0; i < 3000; ++i) {
      const bool mark = seed == 1 || !rnd.OneIn(3);  // the first seed: every item
      const std::uint32_t v = rnd.OneIn(10) ? 0x7FFF - rnd.Below(100) : rnd.Below(1600);
      const auto run = static_cast<std::uint8_t>(rnd.Below(5));  // 0 and 1: one sample
      Record(spd, 0, run, static_cast<std::uint16_t>(v | (mark ? 0x8000u : 0u)));
      Record(eng, 0x10, run, static_cast<std::uint16_t>(rnd.Below(9000)));
    }
    CompareWholeAndClipped("dense marks, seed " + std::to_string(seed), spd, eng,
                           Range(kT + 700, kT + 2500, true, false));
  }
}

// Stray record bytes written over the streams (headers, stamps, items and
// end marks where they do not belong) and engine streams cut inside a
// record: both decoders end blocks and streams at the same records.
TEST_F(CodecReferenceTest, StreamsWithStrayRecordBytesAgree) {
  const std::uint8_t stray[] = {0xF0, 0x00, 0xE0, 0x10, 0xFF, 0x80, 0x30};
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    RandomStreams r = MakeRandom(seed);
    sim::Random pick(seed * 31 + 7);
    for (std::uint32_t k = 0, m = 1 + pick.Below(8); k < m; ++k) {
      if (r.spd.size() > 40) r.spd[32 + pick.Below(r.spd.size() - 32)] = stray[pick.Below(7)];
      if (r.eng.size() > 8) r.eng[pick.Below(r.eng.size())] = stray[pick.Below(7)];
    }
    if (pick.OneIn(3) && r.eng.size() > 5) r.eng.resize(r.eng.size() - 1 - pick.Below(5));
    const std::uint32_t a = r.first_seconds, z = r.last_seconds + 1;
    const std::uint32_t in = a + pick.Below(z - a + 1);
    const std::string w = "seed " + std::to_string(seed) + " with stray bytes";
    Compare(w + ", whole", r.spd, r.eng, 0, 0x7FFFFFFF, {}, pick.OneIn(2));
    Compare(w + ", clipped", r.spd, r.eng, 0, 0x7FFFFFFF,
            Range(in, in + pick.Below(20000), pick.OneIn(2), pick.OneIn(2)), pick.OneIn(2));
    Compare(w + ", range from an earlier day", r.spd, r.eng, a, z,
            Range(a - 86400 - pick.Below(86400), in), false);
  }
}

#ifdef MVRA_WIDE_RUNS
// The step the wide passes take is the exact 16.16 step for every span of
// two engine values (or speeds) and every run length.
TEST(RampStepByInverseTest, AgreesWithTheExactStepEverywhere) {
  for (std::uint32_t n = 1; n < 256; ++n) {
    for (std::uint32_t span = 0; span < 0x10000; ++span) {
      ASSERT_EQ(codec_internal::RampStepByInverse(span, n), codec_internal::RampStep16(span, n))
          << "span " << span << ", n " << n;
    }
  }
}

// The sixteen-lane forms: for runs of up to 32 samples, as the engine
// gathering takes it, and of up to 48, as the speed items' blocks do;
// sixteen spans at a time, each lane a different length.
template <std::uint32_t kLongest>
MVRA_TARGET_AVX512 void Steps16(const std::uint32_t* span, const std::uint32_t* n,
                                std::uint32_t* out) {
  _mm512_storeu_si512(out, codec_internal::RampSteps16<kLongest>(_mm512_loadu_si512(span),
                                                                 _mm512_loadu_si512(n)));
}

// The eight-lane form of the AVX2 gatherings.
MVRA_TARGET_AVX2 void Steps8(const std::uint32_t* span, const std::uint32_t* n, std::uint32_t* out) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      codec_internal::RampSteps8(
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(span)),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(n))));
}

TEST(RampStepByInverseTest, EightLanesAgreeWithTheExactStep) {
  if (codec_internal::SupportedRunLanes() < 8) GTEST_SKIP() << "no AVX2 here";
  // Runs of up to 48 samples, as the eight-lane speed pass takes them.
  std::uint32_t span[8], n[8], got[8];
  for (std::uint32_t base = 0; base < 0x10000; base += 8) {
    for (std::uint32_t shift = 0; shift < 48; ++shift) {
      for (std::uint32_t k = 0; k < 8; ++k) {
        span[k] = base + k;
        n[k] = 1 + (k * 6 + shift) % 48;
      }
      Steps8(span, n, got);
      for (std::uint32_t k = 0; k < 8; ++k)
        ASSERT_EQ(got[k], codec_internal::RampStep16(span[k], n[k]))
            << "span " << span[k] << ", n " << n[k];
    }
  }
}

TEST(RampStepByInverseTest, SixteenLanesAgreeWithTheExactStep) {
  if (codec_internal::SupportedRunLanes() < 16) GTEST_SKIP() << "no AVX-512 here";
  std::uint32_t span[16], n[16], got32[16], got48[16];
  for (std::uint32_t base = 0; base < 0x10000; base += 16) {
    for (std::uint32_t shift = 0; shift < 48; ++shift) {
      for (std::uint32_t k = 0; k < 16; ++k) {
        span[k] = base + k;
        n[k] = 1 + (k * 3 + shift) % 48;
      }
      Steps16<48>(span, n, got48);
      for (std::uint32_t k = 0; k < 16; ++k)
        ASSERT_EQ(got48[k], codec_internal::RampStep16(span[k], n[k]))
            << "span " << span[k] << ", n " << n[k] << " of up to 48";
      for (std::uint32_t k = 0; k < 16; ++k) n[k] = 1 + (k + shift) % 32;
      Steps16<32>(span, n, got32);
      for (std::uint32_t k = 0; k < 16; ++k)
        ASSERT_EQ(got32[k], codec_internal::RampStep16(span[k], n[k]))
            << "span " << span[k] << ", n " << n[k] << " of up to 32";
    }
  }
}
#endif

}  // namespace
}  // namespace mvra
