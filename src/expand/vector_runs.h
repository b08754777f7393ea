// Interpolated runs written four samples at a time: a speed ramp with its
// distance, an engine ramp (and, in
// engine_batch.h and speed_items_wide.h, short engine ramps and speed
// items laid end to end and stored in one pass, in wider lanes where the
// processor has them), and the switch that picks the width. Built where
// the compiler offers SSE2 (every x86-64 target, and 32-bit x86 built with
// it) unless MVRA_NO_VECTOR_RUNS is defined; elsewhere the plain paths
// (RampEngineRunPlain here, StoreRun in codec_steps.h) give the same
// results one sample at a time.
//
// Every figure is exact: the quotients of the interpolation come from a
// reciprocal table (or a rounded-up 16.16 step, RampStep16), and the two
// divisions of the distance rule (by 72/100 and by 1,000) are taken in
// single precision only where the operands are small enough that the
// rounding can never cross an integer.
#ifndef MVRA_EXPAND_VECTOR_RUNS_H_
#define MVRA_EXPAND_VECTOR_RUNS_H_

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "expand/series.h"

// The decoder's hot loops write the series through one pointer and read
// the stream or the table through others that never alias it.
#define MVRA_RESTRICT __restrict

#if defined(__SSE2__) && !defined(MVRA_NO_VECTOR_RUNS)
#include <emmintrin.h>
#define MVRA_VECTOR_RUNS 1
// On x86 the passes also come in eight lanes for processors with AVX2
// and in sixteen for those with AVX-512, chosen when the decode runs (the
// 32-bit DLL too: the check asks the processor and the system, so a system
// that does not keep the wider registers for a 32-bit process is served
// by the SSE2 passes).
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// g++ 12 takes the undefined first operand of some AVX-512 intrinsics for
// an uninitialised variable once they are inlined.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define MVRA_WIDE_RUNS 1
#define MVRA_TARGET_AVX2 __attribute__((target("avx2")))
#endif
#endif

namespace mvra::codec_internal {

// ceil(2^32 / n) for run lengths n = 2..255. For every x below 2^24,
// floor(x / n) = (x * kReciprocal[n]) >> 32: with ceil(2^32 / n) =
// (2^32 + e) / n and e < n < 2^8, the excess x * e / (n * 2^32) stays
// below 1 / n, less than the distance of x / n to the next integer.
struct Reciprocals {
  std::uint32_t of[256];
};
constexpr Reciprocals MakeReciprocals() {
  Reciprocals r{};
  for (std::uint64_t n = 2; n < 256; ++n)
    r.of[n] = static_cast<std::uint32_t>(((std::uint64_t{1} << 32) + n - 1) / n);
  return r;
}
inline constexpr Reciprocals kReciprocals = MakeReciprocals();

// floor(i * span / n), the i-th step of a ramp of n samples over `span`
// (span < 2^16, 1 <= i <= n <= 255, so i * span < 2^24).
inline std::uint32_t RampStep(std::uint32_t i, std::uint32_t span, std::uint32_t recip) {
  return static_cast<std::uint32_t>((std::uint64_t{i * span} * recip) >> 32);
}

// The engine pass over a ramp of n samples (2 <= n <= 255) from `from` to
// `to`, wholly inside the series and the window, one sample at a time:
// the engine value of each sample.
inline void RampEngineRunPlain(Sample* MVRA_RESTRICT s, std::uint32_t n, std::uint32_t from,
                               std::uint32_t to) {
  const bool down = to < from;
  const std::uint32_t span = down ? from - to : to - from;
  const std::uint32_t recip = kReciprocals.of[n];
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t q = RampStep(i + 1, span, recip);
    s[i].engine = static_cast<std::uint16_t>(down ? from - q : from + q);
  }
}

#ifdef MVRA_VECTOR_RUNS

#ifdef MVRA_WIDE_RUNS
#define MVRA_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))
// The widest lanes the passes take: 16 where the processor has AVX-512
// (with its byte and word instructions), 8 where it has AVX2, else 4;
// `SetRunLanes` holds them to fewer, which lets the tests check every
// width this machine offers.
inline std::uint32_t SupportedRunLanes() {
  static const std::uint32_t lanes =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
              __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq")
          ? 16u
      : __builtin_cpu_supports("avx2") ? 8u
                                       : 4u;
  return lanes;
}
inline std::uint32_t& RunLanesAllowed() {
  static std::uint32_t allowed = 16;
  return allowed;
}
inline std::uint32_t RunLanes() { return std::min(SupportedRunLanes(), RunLanesAllowed()); }
inline void SetRunLanes(std::uint32_t lanes) { RunLanesAllowed() = lanes; }

// Running sums of eight 32-bit lanes: each lane the sum of the lanes up
// to it.
MVRA_TARGET_AVX2 inline __m256i PrefixSum8(__m256i a) {
  a = _mm256_add_epi32(a, _mm256_slli_si256(a, 4));
  a = _mm256_add_epi32(a, _mm256_slli_si256(a, 8));
  // The upper four take the last of the lower four.
  const __m256i last = _mm256_shuffle_epi32(a, 0xFF);
  return _mm256_add_epi32(a, _mm256_permute2x128_si256(last, last, 0x08));
}
MVRA_TARGET_AVX2 inline __m256i Broadcast7(__m256i a) {
  return _mm256_permutevar8x32_epi32(a, _mm256_set1_epi32(7));
}

// The fields of eight 4-byte records of a stream, a lane each: the length
// byte (byte 1), the run length it gives (0 counts as one sample) and the
// value word (bytes 2 and 3, big-endian).
struct RecordLanes8 {
  __m256i stored, n, word;
};
MVRA_TARGET_AVX2 inline RecordLanes8 RecordFields8(__m256i r) {
  const __m256i stored = _mm256_and_si256(_mm256_srli_epi32(r, 8), _mm256_set1_epi32(0xFF));
  return {stored, _mm256_max_epu32(stored, _mm256_set1_epi32(1)),
          _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(r, 8), _mm256_set1_epi32(0xFF00)),
                          _mm256_srli_epi32(r, 24))};
}
#endif

// The values of a ramp from `from` over `span` (down when `down`), two
// samples per 64-bit lane in fixed point with 32 fraction bits: sample i
// is from + floor(i * span * recip / 2^32) going up, and from - that
// quotient going down (from the top of the unit below `from`, so that the
// integer part still truncates the quotient). Four samples step on by one
// addition per pair of lanes; the samples are the lanes' upper halves.
class RampLanes {
 public:
  RampLanes(std::uint32_t from, std::uint32_t span, std::uint32_t recip, bool down) {
    const std::uint64_t unit = std::uint64_t{span} * recip;  // one sample's step
    const std::uint64_t origin =
        down ? (std::uint64_t{from} << 32) + 0xFFFFFFFFu : std::uint64_t{from} << 32;
    auto at = [&](std::uint64_t i) { return down ? origin - i * unit : origin + i * unit; };
    first_ = _mm_set_epi64x(static_cast<long long>(at(2)), static_cast<long long>(at(1)));
    second_ = _mm_set_epi64x(static_cast<long long>(at(4)), static_cast<long long>(at(3)));
    const std::uint64_t four = down ? 0 - 4 * unit : 4 * unit;
    step_ = _mm_set1_epi64x(static_cast<long long>(four));
  }
  // The next four samples, one per 32-bit lane.
  __m128i Next() {
    const __m128i v = _mm_castps_si128(_mm_shuffle_ps(
        _mm_castsi128_ps(first_), _mm_castsi128_ps(second_), _MM_SHUFFLE(3, 1, 3, 1)));
    first_ = _mm_add_epi64(first_, step_);
    second_ = _mm_add_epi64(second_, step_);
    return v;
  }

 private:
  __m128i first_, second_, step_;  // samples i, i + 1 and i + 2, i + 3
};

// The distance rule's two divisions in single precision, as the vector
// passes take them (the bounds that make them exact are given at
// RampSpeedRun): t = s * 100 / 72 is floor(s * per_speed + speed_round),
// and the whole units of a sum of thousandths below 10^5 are floor(sum *
// per_thousandth + thousandth_round).
struct DistanceRule {
  float per_speed = 25.0f / 18.0f;
  float speed_round = 1.0f / 36.0f;
  float per_thousandth = 0.001f;
  float thousandth_round = 0.0005f;
};
inline constexpr DistanceRule kDistanceRule{};

// The speed pass over samples i = 1..m of a ramp of n samples (2 <= n <=
// 255, m <= n) from `from` to `to`, wholly inside the window: the speed
// of every sample and its distance under the rule of the hold at 99,
// taken on prefix sums as StoreRun does. `distance` and `remainder` are
// the running distance and its thousandths, carried on. `room`: the
// samples from `out` on that may be written (m when those after the run
// hold data of this decode).
//
// Per sample t = s * 100 / 72 is floor(s * (25/18) + 1/36) in single
// precision: s < 2^15, so the product is off by less than 0.006 and the
// exact quotient lies at least 1/18 from the integer above it. The
// distance adds floor(min(sum, cap) / 1000) with sum < 2^24 (exact as a
// float) and cap below 10^5, whose error stays under 10^-4 against a
// margin of 1/2000. (The sixteen-lane speed items take the same
// constants, kDistanceRule.)
inline void RampSpeedRun(Sample* MVRA_RESTRICT out, std::uint32_t m, std::uint32_t room,
                         std::uint32_t from, std::uint32_t to, std::uint32_t n,
                         std::uint32_t& distance, std::uint32_t& remainder) {
  const bool down = to < from;
  const std::uint32_t span = down ? from - to : to - from;
  const std::uint32_t recip = kReciprocals.of[n];
  const std::uint32_t frac0 = distance % 100u;
  const std::uint32_t hundreds = distance - frac0;
  const std::uint32_t cap = (99u - frac0) * 1000u;
  std::uint32_t sum = remainder;
  std::uint32_t i = 0;
  // Whole groups of four, then the last one to four samples through a
  // mask, which reads and writes back the samples after the run; where
  // the series ends too soon for that, the last ones go one by one.
  // Groups of four; the last group may write past the run when `room`
  // allows (its lanes there are garbage for the next item to write over),
  // else the last samples go one by one.
  const std::uint32_t vector_end = room >= ((m + 3) & ~3u) ? m : m & ~3u;
  if (vector_end != 0) {
    RampLanes ramp(from, span, recip, down);
    const __m128i start = _mm_set1_epi32(static_cast<int>(distance));
    const __m128 factor = _mm_set1_ps(kDistanceRule.per_speed);
    const __m128 half18 = _mm_set1_ps(kDistanceRule.speed_round);
    const __m128 vcap = _mm_set1_ps(static_cast<float>(cap));
    const __m128 thousandth = _mm_set1_ps(kDistanceRule.per_thousandth);
    const __m128 half1000 = _mm_set1_ps(kDistanceRule.thousandth_round);
    __m128i sums = _mm_set1_epi32(static_cast<int>(sum));
    for (; i < vector_end; i += 4) {
      const __m128i v = ramp.Next();
      __m128i t = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(v), factor), half18));
      t = _mm_add_epi32(t, _mm_slli_si128(t, 4));
      t = _mm_add_epi32(t, _mm_slli_si128(t, 8));
      sums = _mm_add_epi32(t, _mm_shuffle_epi32(sums, 0xFF));
      const __m128 held = _mm_min_ps(_mm_cvtepi32_ps(sums), vcap);
      const __m128i d = _mm_add_epi32(
          start, _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(held, thousandth), half1000)));
      __m128i* p = reinterpret_cast<__m128i*>(out + i);
      _mm_storeu_si128(p, _mm_unpacklo_epi32(v, d));
      _mm_storeu_si128(p + 1, _mm_unpackhi_epi32(v, d));
    }
    alignas(16) std::uint32_t last[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), sums);
    sum = last[(vector_end - 1) & 3u];
    i = vector_end;
  }
  for (; i < m; ++i) {
    const std::uint32_t q = RampStep(i + 1, span, recip);
    const std::uint32_t s = down ? from - q : from + q;
    sum += s * 100u / 72u;
    out[i] = Sample{static_cast<std::uint16_t>(s), 0,
                    hundreds + std::min(frac0 + sum / 1000u, 99u)};
  }
  distance = hundreds + std::min(frac0 + sum / 1000u, 99u);
  remainder = sum % 1000u;
}

// The lanes of a group of four samples of which the first k belong to a
// run (k = 1..4): the 32-bit lanes, and the engine words of samples 0-1
// and 2-3.
constexpr std::uint32_t kEngineWord = 0xFFFF0000u;  // of a sample's first 32-bit word
struct alignas(16) GroupMask {
  std::uint32_t lanes[4];
  std::uint32_t engine_a[4];  // samples 0 and 1
  std::uint32_t engine_b[4];  // samples 2 and 3
};
inline constexpr GroupMask kGroupMasks[5] = {
    {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {{~0u, 0, 0, 0}, {kEngineWord, 0, 0, 0}, {0, 0, 0, 0}},
    {{~0u, ~0u, 0, 0}, {kEngineWord, 0, kEngineWord, 0}, {0, 0, 0, 0}},
    {{~0u, ~0u, ~0u, 0}, {kEngineWord, 0, kEngineWord, 0}, {kEngineWord, 0, 0, 0}},
    {{~0u, ~0u, ~0u, ~0u}, {kEngineWord, 0, kEngineWord, 0}, {kEngineWord, 0, kEngineWord, 0}},
};
inline __m128i Load(const std::uint32_t (&w)[4]) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(w));
}

// Four samples from `s` on, of which the lanes of `g` belong to a run:
// their engine values `values` (one per 32-bit lane, below 2^16) stored.
// The other lanes are read and written back as they are.
inline void StoreEngineGroup(Sample* MVRA_RESTRICT s, __m128i values, const GroupMask& g) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i shifted = _mm_slli_epi32(_mm_and_si128(values, Load(g.lanes)), 16);
  const __m128i set_a = Load(g.engine_a);
  const __m128i set_b = Load(g.engine_b);
  __m128i* p = reinterpret_cast<__m128i*>(s);
  const __m128i a = _mm_loadu_si128(p);
  const __m128i b = _mm_loadu_si128(p + 1);
  _mm_storeu_si128(p, _mm_or_si128(_mm_andnot_si128(set_a, a), _mm_unpacklo_epi32(shifted, zero)));
  _mm_storeu_si128(p + 1,
                   _mm_or_si128(_mm_andnot_si128(set_b, b), _mm_unpackhi_epi32(shifted, zero)));
}

// The engine pass over a ramp of n samples (2 <= n <= 255) from `from` to
// `to`, wholly inside the series and the window: the engine value of each
// sample. `room`: the samples from s on that lie in the series.
inline void RampEngineRun(Sample* MVRA_RESTRICT s, std::uint32_t n, std::uint32_t room,
                          std::uint32_t from, std::uint32_t to) {
  const bool down = to < from;
  const std::uint32_t span = down ? from - to : to - from;
  const std::uint32_t recip = kReciprocals.of[n];
  // Groups of four, the last one through a mask; where the series ends
  // too soon for a whole group, the last samples go one by one.
  const std::uint32_t vector_end = room >= ((n + 3) & ~3u) ? n : n & ~3u;
  std::uint32_t i = 0;
  if (vector_end != 0) {
    RampLanes ramp(from, span, recip, down);
    for (; i < vector_end; i += 4)
      StoreEngineGroup(s + i, ramp.Next(), kGroupMasks[std::min(n - i, 4u)]);
  }
  for (i = vector_end; i < n; ++i) {
    const std::uint32_t q = RampStep(i + 1, span, recip);
    s[i].engine = static_cast<std::uint16_t>(down ? from - q : from + q);
  }
}

// The step of a ramp of n samples (1 <= n <= 255) over `span` (< 2^16)
// in fixed point with 16 fraction bits, rounded up: ceil(span * 2^16 / n).
// floor(i * step / 2^16) is then floor(i * span / n) for i = 1..n: with
// step = (span * 2^16 + e) / n and e < n, i * step exceeds i * span * 2^16
// / n by i * e / n < n, so the quotient's excess stays below n / 2^16 <
// 1 / n (n * n < 2^16), less than the distance of i * span / n to the
// next integer. Both parts
// are divided through the reciprocal table, each below 2^24; a run of one
// sample steps by the whole span.
inline std::uint32_t RampStep16(std::uint32_t span, std::uint32_t n) {
  const std::uint32_t recip = kReciprocals.of[n];
  const auto q = static_cast<std::uint32_t>((std::uint64_t{span} * recip) >> 32);
  const std::uint32_t r = span - q * n;
  const auto f = static_cast<std::uint32_t>((std::uint64_t{(r << 16) + n - 1} * recip) >> 32);
  return n > 1 ? (q << 16) + f : span << 16;
}

// 1 / n in double precision, n = 1..255.
struct Inverses {
  double of[256];
};
constexpr Inverses MakeInverses() {
  Inverses r{};
  for (int n = 1; n < 256; ++n) r.of[n] = 1.0 / n;
  return r;
}
inline constexpr Inverses kInverses = MakeInverses();

// RampStep16 in fewer steps where the target rounds doubles up in one
// instruction (the AVX2 and AVX-512 passes): ceil(x / n) for x = span *
// 2^16 < 2^32 as ceil(x * (1 / n) - 2^-19) in double precision. The
// product and the subtraction are off by less than 2^-20 + 2^-22 from x /
// n - 2^-19; where x / n is an integer k that leaves the result within
// (k - 1, k), and otherwise x / n lies at least 1 / n >= 1/255 above the
// integer below it, far more than the error, and below the one above.
inline std::uint32_t RampStepByInverse(std::uint32_t span, std::uint32_t n) {
  return static_cast<std::uint32_t>(
      __builtin_ceil(static_cast<double>(span << 16) * kInverses.of[n] - 1.0 / (1 << 19)));
}

#ifdef MVRA_WIDE_RUNS
// RampSteps16's half of eight lanes: x = span << 16, `index` = n - 1
// (0..kLongest - 1), and the inverses of 1..kLongest in registers, sixteen
// to a pair.
template <std::uint32_t kLongest>
MVRA_TARGET_AVX512 inline __m256i RampStepsHalf(__m256i x, __m256i index,
                                                const __m512d (&inv)[kLongest / 8]) {
  const __m512i at = _mm512_cvtepu32_epi64(index);
  __m512d inverse = _mm512_permutex2var_pd(inv[0], at, inv[1]);
  for (std::uint32_t pair = 1; pair < kLongest / 16; ++pair) {
    const __mmask8 here = _mm512_cmpge_epu64_mask(at, _mm512_set1_epi64(16 * pair));
    inverse = _mm512_mask_blend_pd(here, inverse,
                                   _mm512_permutex2var_pd(inv[2 * pair], at, inv[2 * pair + 1]));
  }
  const __m512d q = _mm512_sub_pd(_mm512_mul_pd(_mm512_cvtepu32_pd(x), inverse),
                                  _mm512_set1_pd(1.0 / (1 << 19)));
  return _mm512_cvttpd_epu32(_mm512_roundscale_pd(q, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
}

// Running sums of sixteen 32-bit lanes, as PrefixSum8 takes eight.
MVRA_TARGET_AVX512 inline __m512i PrefixSum16(__m512i a) {
  const __m512i zero = _mm512_setzero_si512();
  a = _mm512_add_epi32(a, _mm512_alignr_epi32(a, zero, 15));
  a = _mm512_add_epi32(a, _mm512_alignr_epi32(a, zero, 14));
  a = _mm512_add_epi32(a, _mm512_alignr_epi32(a, zero, 12));
  return _mm512_add_epi32(a, _mm512_alignr_epi32(a, zero, 8));
}

// RecordFields8 in sixteen lanes.
struct RecordLanes16 {
  __m512i stored, n, word;
};
MVRA_TARGET_AVX512 inline RecordLanes16 RecordFields16(__m512i r) {
  const __m512i stored = _mm512_and_si512(_mm512_srli_epi32(r, 8), _mm512_set1_epi32(0xFF));
  return {stored, _mm512_max_epu32(stored, _mm512_set1_epi32(1)),
          _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(r, 8), _mm512_set1_epi32(0xFF00)),
                          _mm512_srli_epi32(r, 24))};
}

// RampStepByInverse in sixteen lanes, for run lengths n = 1..kLongest
// (32 or 48; the inverses taken from registers rather than the table).
// Whether the product and the subtraction are rounded once or twice, the
// error stays within the bound above; a test holds it equal to
// RampStep16 for every span and length.
template <std::uint32_t kLongest = 32>
MVRA_TARGET_AVX512 inline __m512i RampSteps16(__m512i span, __m512i n) {
  static_assert(kLongest == 32 || kLongest == 48);
  const double* of = kInverses.of;
  __m512d inv[kLongest / 8];
  for (std::uint32_t k = 0; k < kLongest / 8; ++k) inv[k] = _mm512_loadu_pd(of + 1 + 8 * k);
  const __m512i index = _mm512_sub_epi32(n, _mm512_set1_epi32(1));
  const __m512i x = _mm512_slli_epi32(span, 16);
  const __m256i lower = RampStepsHalf<kLongest>(_mm512_castsi512_si256(x),
                                                _mm512_castsi512_si256(index), inv);
  const __m256i upper = RampStepsHalf<kLongest>(_mm512_extracti64x4_epi64(x, 1),
                                                _mm512_extracti64x4_epi64(index, 1), inv);
  return _mm512_inserti64x4(_mm512_castsi256_si512(lower), upper, 1);
}

// RampStepByInverse in eight lanes with AVX2, for run lengths n = 1..255:
// the inverse is the quotient 1 / n, rounded as the table's is, and the
// step is taken 2^31 below itself through the signed conversion. A test
// holds it equal to RampStep16 for every span and every length up to 32.
MVRA_TARGET_AVX2 inline __m128i RampStepsQuarter(__m128i x, __m128i n) {
  const __m256d inverse = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_cvtepi32_pd(n));
  // x < 2^32 as a double: its signed value, plus 2^32 where negative.
  __m256d xd = _mm256_cvtepi32_pd(x);
  xd = _mm256_add_pd(xd, _mm256_and_pd(_mm256_cmp_pd(xd, _mm256_setzero_pd(), _CMP_LT_OQ),
                                       _mm256_set1_pd(4294967296.0)));
  const __m256d q = _mm256_sub_pd(_mm256_mul_pd(xd, inverse), _mm256_set1_pd(1.0 / (1 << 19)));
  const __m256d up = _mm256_round_pd(q, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
  return _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_sub_pd(up, _mm256_set1_pd(2147483648.0))),
                       _mm_set1_epi32(INT32_MIN));
}
MVRA_TARGET_AVX2 inline __m256i RampSteps8(__m256i span, __m256i n) {
  const __m256i x = _mm256_slli_epi32(span, 16);
  const __m128i lower = RampStepsQuarter(_mm256_castsi256_si128(x), _mm256_castsi256_si128(n));
  const __m128i upper =
      RampStepsQuarter(_mm256_extracti128_si256(x, 1), _mm256_extracti128_si256(n, 1));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lower), upper, 1);
}
#endif

#endif  // MVRA_VECTOR_RUNS

}  // namespace mvra::codec_internal

#endif  // MVRA_EXPAND_VECTOR_RUNS_H_
