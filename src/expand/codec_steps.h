// The record steps shared by the decoder and the block summary: the speed
// item step with its interpolation and distance rule, and the time stamp
// step. Hot loops: locals only, no division per sample.
#ifndef MVRA_EXPAND_CODEC_STEPS_H_
#define MVRA_EXPAND_CODEC_STEPS_H_

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/bytes.h"
#include "base/time_value.h"
#include "expand/series.h"
#include "expand/vector_runs.h"

namespace mvra::codec_internal {

inline bool IsTimeStamp(const std::uint8_t* r, std::size_t left) {
  return left >= 4 && r[0] == 0xE0 && r[1] == 0 && r[2] == 0 && r[3] == 0;
}

inline bool IsBlockHeader(const std::uint8_t* r, std::size_t left) {
  return left >= 2 && r[0] == 0xF0 && r[1] == 0x00;
}

// The decoder's running values, held in locals while a block is walked
// (the expansion state would alias the series' distance words).
struct Cursor {
  std::uint32_t count;      // next sample index
  std::uint32_t distance;   // running distance, 10 m units
  std::uint32_t remainder;  // thousandths of a unit carried, 0-999
  std::uint32_t previous;   // previous item value, start of interpolation
};

// The window of indices in which samples are stored and add distance.
struct Window {
  bool ranged;  // false: every index
  std::uint32_t lo;
  std::uint32_t hi;
  bool Holds(std::uint32_t i) const { return !ranged || (lo <= i && i <= hi); }
};

// Steps through prev + (d * i) / n for i = 1..n, truncating toward zero,
// with one division per item.
class Ramp {
 public:
  Ramp(std::uint32_t from, std::uint32_t to, std::uint32_t n)
      : from_(from), down_(to < from), n_(n) {
    const std::uint32_t span = down_ ? from - to : to - from;
    qstep_ = span / n;
    rstep_ = span % n;
  }
  std::uint32_t Next() {
    q_ += qstep_;
    r_ += rstep_;
    if (r_ >= n_) {
      r_ -= n_;
      ++q_;
    }
    return down_ ? from_ - q_ : from_ + q_;
  }

 private:
  std::uint32_t from_;
  bool down_;
  std::uint32_t n_;
  std::uint32_t qstep_ = 0, rstep_ = 0, q_ = 0, r_ = 0;
};

// One sample inside the window: speed stored and integrated. The running
// distance never passes the next multiple of 100 on its own; it waits at
// 99, 199, ... for a distance mark. `frac` is distance % 100.
inline void Integrate(Sample& s, std::uint32_t v, Cursor& c, std::uint32_t& frac) {
  s.speed = static_cast<std::uint16_t>(v);
  const std::uint32_t t = v * 100u / 72u + c.remainder;
  std::uint32_t inc = t / 1000u;
  c.remainder = t % 1000u;
  if (frac + inc >= 100u) inc = 99u - frac;
  c.distance += inc;
  frac += inc;
}

// One whole sample of the speed pass, written as one store: the speed,
// engine value 0 (the engine stream is decoded after the speed blocks)
// and the distance.
inline void PutSample(Sample* out, std::uint32_t speed, std::uint32_t distance) {
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t word = std::uint64_t{distance} << 32 | speed;
    std::memcpy(out, &word, sizeof word);
  } else {
    *out = Sample{static_cast<std::uint16_t>(speed), 0, distance};
  }
}

// Where the compiler offers 128-bit vectors, runs of samples are written
// two at a time: the words of two consecutive samples side by side.
#if defined(__GNUC__) && (defined(__SSE2__) || defined(__ARM_NEON))
#define MVRA_SAMPLE_PAIRS 1
using SamplePair = std::uint64_t __attribute__((vector_size(16)));
#endif

#ifdef MVRA_WIDE_RUNS
// m samples of one 64-bit word, sixty-four bytes at a time from the first
// cache line boundary on (where the series is aligned to its samples, as
// the work buffer is): a vehicle off between trips fills hours of samples
// this way.
MVRA_TARGET_AVX512 inline void FillWordsWide(Sample* out, std::uint32_t m, std::uint64_t word) {
  const __m512i v = _mm512_set1_epi64(static_cast<long long>(word));
  const auto head = static_cast<std::uint32_t>((0u - reinterpret_cast<std::uintptr_t>(out)) % 64u / 8u);
  _mm512_mask_storeu_epi64(out, static_cast<__mmask8>((1u << head) - 1u), v);
  std::uint32_t i = head;
  for (; m - i >= 8; i += 8) _mm512_storeu_si512(out + i, v);
  _mm512_mask_storeu_epi64(out + i, static_cast<__mmask8>((1u << (m - i)) - 1u), v);
}
#endif

// m samples, each the same word (speed, engine 0, distance).
inline void FillSamples(Sample* MVRA_RESTRICT out, std::uint32_t m, std::uint32_t speed,
                        std::uint32_t distance) {
#ifdef MVRA_WIDE_RUNS
  if (m >= 64 && RunLanes() >= 16 && std::endian::native == std::endian::little) {
    FillWordsWide(out, m, std::uint64_t{distance} << 32 | speed);
    return;
  }
#endif
  std::uint32_t i = 0;
#ifdef MVRA_SAMPLE_PAIRS
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t word = std::uint64_t{distance} << 32 | speed;
    const SamplePair pair = {word, word};
    for (; m - i >= 2; i += 2) std::memcpy(out + i, &pair, sizeof pair);
  }
#endif
  for (; i < m; ++i) PutSample(out + i, speed, distance);
}

// Samples i = 0..m-1 at speed v whose distance stays below the hold: the
// distance of sample i is start + (sum + (i + 1) * t) / 1000, the sums
// staying below 99,000. In fixed point with 32 fraction bits the
// quotient steps by one addition per sample (exact for sums below
// 6,100,999), and the sample's word is the accumulator's upper half over
// the speed.
inline void RunBelowHold(Sample* MVRA_RESTRICT out, std::uint32_t m, std::uint32_t v,
                         std::uint32_t start, std::uint32_t sum, std::uint32_t t) {
  constexpr std::uint64_t kPerThousandth = 4294968;  // ceil(2^32 / 1000)
  constexpr std::uint64_t kUpper = 0xFFFFFFFF00000000u;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t acc = (std::uint64_t{start} << 32) + sum * kPerThousandth;
    const std::uint64_t step = t * kPerThousandth;
    std::uint32_t i = 0;
#ifdef MVRA_SAMPLE_PAIRS
    SamplePair pair = {acc + step, acc + 2 * step};
    const SamplePair step2 = {2 * step, 2 * step};
    const SamplePair upper = {kUpper, kUpper};
    const SamplePair speed = {v, v};
    for (; m - i >= 2; i += 2) {
      const SamplePair words = (pair & upper) | speed;
      std::memcpy(out + i, &words, sizeof words);
      pair += step2;
    }
    acc += i * step;
#endif
    for (; i < m; ++i) {
      acc += step;
      const std::uint64_t word = (acc & kUpper) | v;
      std::memcpy(out + i, &word, sizeof word);
    }
  } else {
    for (std::uint32_t i = 0; i < m; ++i) {
      sum += t;
      PutSample(out + i, v, start + sum / 1000u);
    }
  }
}

// Samples i = 0..m-1 of a run that lies wholly inside the window. The
// distance rule works on sums: the remainder runs on as the sum of the
// samples' thousandths, and a running distance held below the next
// multiple of 100 is that multiple's predecessor at most, so the distance
// of every sample follows from the prefix sum without a carried branch.
template <bool kRamp>
inline void StoreRun(Sample* MVRA_RESTRICT out, std::uint32_t m, std::uint32_t from,
                     std::uint32_t v, std::uint32_t n, Cursor& c) {
  const std::uint32_t frac0 = c.distance % 100u;
  const std::uint32_t hundreds = c.distance - frac0;
  std::uint32_t sum = c.remainder;  // < 1000 + 255 * 45,509
  if constexpr (kRamp) {
    // Each sample's step from the reciprocal of n: no carry to test.
    const bool down = v < from;
    const std::uint32_t span = down ? from - v : v - from;
    const std::uint32_t recip = kReciprocals.of[n];
    for (std::uint32_t i = 0; i < m; ++i) {
      const std::uint32_t q = RampStep(i + 1, span, recip);
      const std::uint32_t s = down ? from - q : from + q;
      sum += s * 100u / 72u;
      PutSample(out + i, s, hundreds + std::min(frac0 + sum / 1000u, 99u));
    }
  } else {
    // One speed: the sums grow by t per sample, so the samples before the
    // distance reaches the hold at 99 and those held there split the run.
    const std::uint32_t t = v * 100u / 72u;
    if (m < 4) {
      // Short runs: one sample at a time costs less than setting up.
      for (std::uint32_t i = 0; i < m; ++i) {
        sum += t;
        PutSample(out + i, v, hundreds + std::min(frac0 + sum / 1000u, 99u));
      }
      c.distance = hundreds + std::min(frac0 + sum / 1000u, 99u);
      c.remainder = sum % 1000u;
      c.count += m;
      return;
    }
    const std::uint32_t room = (99u - frac0) * 1000u;  // sums that stay below the hold
    std::uint32_t below = m;
    if (sum + m * t >= room) below = room > sum ? (room - sum - 1u) / t : 0u;
    RunBelowHold(out, below, v, c.distance, sum, t);
    FillSamples(out + below, m - below, v, hundreds + 99u);
    sum += m * t;
  }
  c.distance = hundreds + std::min(frac0 + sum / 1000u, 99u);
  c.remainder = sum % 1000u;
  c.count += m;
}

// The most samples the last group of a run stores past the run, where
// this decode has written nothing yet (the widest group less one).
inline constexpr std::uint32_t kStoredPastRun = 16;

// The series as a decode finds it. A decode starts from all zeros, but it
// writes most samples whole anyway, so the previous expansion is cleared
// only where the decode has not written when it gets there, and only
// within what it left (`earlier`): every sample below `ready` is cleared
// or written by this decode, those from `ready` on still hold what was
// there before, or what the last group of a run stored past it, up to
// `stored`. The walk's sample count never passes `ready`. `low` is the
// first sample this decode may have made other than zero. The block
// summary, which takes the series as scratch space, starts with
// everything ready.
struct SeriesFront {
  Sample* series;
  std::uint32_t ready;
  SeriesExtent earlier{};
  std::uint32_t stored = 0;
  std::uint32_t low = kSeriesSamples;

  // Clears the samples from `ready` up to `to`.
  void ClearTo(std::uint32_t to) {
    if (to <= ready) return;
    SeriesExtent dirty = earlier;
    dirty.Add(ready, stored);
    ClearInUse(series, dirty, ready, to);
    ready = to;
  }
  // The samples up to `to` have been written whole, or are about to be:
  // the last group may store past them.
  void Wrote(std::uint32_t to) {
    ready = std::max(ready, to);
    stored = std::max(stored, std::min(ready + kStoredPastRun, kSeriesSamples));
  }
  // The samples from `from` on are about to be written.
  void Writes(std::uint32_t from) { low = std::min(low, from); }
  // What of the series this decode may have made other than zero, once
  // everything from `ready` on is cleared.
  SeriesExtent Written() const { return low < ready ? SeriesExtent{low, ready} : SeriesExtent{}; }

  // Samples [from, to) stand still at `distance`: speed 0, the engine
  // value left as it is (0 where nothing was written yet).
  void Hold(std::uint32_t from, std::uint32_t to, std::uint32_t distance) {
    if (from >= to) return;
    ClearTo(from);
    Writes(from);
    const std::uint32_t mid = std::min(ready, to);
    for (std::uint32_t i = from; i < mid; ++i) {
      series[i].speed = 0;
      series[i].distance = distance;
    }
    const std::uint32_t whole = std::max(from, mid);
    FillSamples(series + whole, to - whole, 0, distance);
    Wrote(to);
  }
  // Samples [from, to) take `distance`, speed and engine left as they are.
  void HoldDistance(std::uint32_t from, std::uint32_t to, std::uint32_t distance) {
    if (from >= to) return;
    ClearTo(from);
    Writes(from);
    const std::uint32_t mid = std::min(ready, to);
    for (std::uint32_t i = from; i < mid; ++i) series[i].distance = distance;
    const std::uint32_t whole = std::max(from, mid);
    FillSamples(series + whole, to - whole, 0, distance);
    Wrote(to);
  }
};

// Speed item `item` (4 bytes): run length byte 1 (0 counts as one sample),
// value word bytes 2-3 (bit 15 distance mark, bits 0-14 speed at the end
// of the run). Samples past the series' end are dropped. While the speed
// stream is decoded the series' engine values are all 0 (the engine
// stream comes after), so samples are written whole.
// Kept out of line: the walks of every width call it for their long runs,
// and inlined into the plain walk it made that walk slower.
[[gnu::noinline]] inline void SpeedItemStep(SeriesFront& front, Cursor& c, const std::uint8_t* item,
                                           Window w) {
  Sample* series = front.series;
  const std::uint32_t stored = item[1];
  const std::uint32_t word = LoadBe16(item + 2);
  const std::uint32_t v = word & 0x7FFFu;
  const std::uint32_t n = stored ? stored : 1u;
  const std::uint32_t m = c.count < kSeriesSamples ? std::min(n, kSeriesSamples - c.count) : 0u;
  const bool ramp = stored >= 2 && v != c.previous;
  if (m == 0) {
    // The series is full: the samples are dropped.
  } else if (!w.ranged || (w.lo <= c.count && c.count + (m - 1) <= w.hi)) {
    // The last group of four of a ramp may write past the run where this
    // decode has written nothing yet; after a block that went back in
    // time, or a clip, the samples past the run may hold its data.
    const std::uint32_t room = front.ready <= c.count + m ? kSeriesSamples - c.count : m;
    front.Wrote(c.count + m);
    if (ramp) {
#ifdef MVRA_VECTOR_RUNS
      RampSpeedRun(series + c.count, m, room, c.previous, v, n, c.distance, c.remainder);
      c.count += m;
#else
      (void)room;
      StoreRun<true>(series + c.count, m, c.previous, v, n, c);
#endif
    } else {
      StoreRun<false>(series + c.count, m, c.previous, v, n, c);
    }
  } else {
    // The run crosses the window's edges: only the samples inside it hold
    // a speed and add distance; every sample holds the running distance.
    front.ClearTo(c.count + m);
    std::uint32_t frac = c.distance % 100u;
    Ramp r(c.previous, v, n);
    for (std::uint32_t i = 0; i < m; ++i) {
      const std::uint32_t s = ramp ? r.Next() : v;
      Sample& out = series[c.count];
      if (w.Holds(c.count)) Integrate(out, s, c, frac);
      out.distance = c.distance;
      ++c.count;
    }
  }
  if (word & 0x8000u) {
    // count >= 1 here: either a sample was just written or the series is full.
    c.distance = (c.distance / 100u + 1u) * 100u;
    series[c.count - 1].distance = c.distance;
    c.remainder = 0;
  }
  c.previous = v;
}

// Time stamp at position t: the samples missing up to t stand still (speed
// 0) and hold the distance of the sample before them. A stamp at or before
// the current position changes nothing; engine values are left alone.
inline void TimeStampStep(SeriesFront& front, Cursor& c, std::uint32_t base, std::uint32_t t) {
  if (!(t > base + c.count)) return;
  if (c.count >= kSeriesSamples) return;
  const std::uint32_t missing = t - base - c.count;
  const std::uint32_t end = c.count + std::min(missing, kSeriesSamples - c.count);
  const std::uint32_t held = c.count ? front.series[c.count - 1].distance : 0u;
  front.Hold(c.count, end, held);
  c.count = end;
}

}  // namespace mvra::codec_internal

#endif  // MVRA_EXPAND_CODEC_STEPS_H_
