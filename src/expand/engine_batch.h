// Short engine runs gathered end to end and then stored in one pass: four samples at a time, eight where an x86-64 processor has
// AVX2, sixteen where it has AVX-512. Built with the other vector runs
// (vector_runs.h); elsewhere the engine decoder takes every run on its
// own.
#ifndef MVRA_EXPAND_ENGINE_BATCH_H_
#define MVRA_EXPAND_ENGINE_BATCH_H_

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/bytes.h"
#include "expand/series.h"
#include "expand/vector_runs.h"

namespace mvra::codec_internal {

#ifdef MVRA_VECTOR_RUNS

// Engine runs of up to kRun samples each, laid end to end, gathered and
// then stored in one pass: each run only writes its fixed-point step into
// a scratch array (one sample's step per entry, the first entry of a run
// also taking it from where the previous run ended to its own origin, so
// that the running sum of the entries, modulo 2^32, is every sample's
// value in fixed point with 16 fraction bits), and the pass sums the
// entries across the runs' boundaries and stores the values.
// Neither the gathering nor the pass has a loop whose length changes with
// the run. The lane width of the pass is taken when the batch is made.
class EngineBatch {
 public:
  static constexpr std::uint32_t kRun = 32;        // longest run gathered
  static constexpr std::uint32_t kSamples = 4096;  // samples per pass

#ifdef MVRA_WIDE_RUNS
  EngineBatch() : lanes_(RunLanes()) {}
#endif

  // The lane width of the pass: 16, 8 or 4.
  std::uint32_t lanes() const { return lanes_; }
  bool empty() const { return count_ == 0; }
  std::uint32_t start() const { return start_; }
  // The series index after the runs gathered.
  std::uint32_t next() const { return start_ + count_; }
  // Whether a run of n samples at series index `at` may be added.
  bool Fits(std::uint32_t at, std::uint32_t n) const {
    return count_ == 0 || (at == start_ + count_ && count_ + n <= kSamples);
  }

  // Adds a run of n samples (1 <= n <= kRun) at series index `at` (the end
  // of the runs gathered, or anywhere when none is) ramping from `from` to
  // `to`, or at `to` throughout when not `ramp`.
  void Add(std::uint32_t at, std::uint32_t n, std::uint32_t from, std::uint32_t to, bool ramp) {
    if (count_ == 0) {
      start_ = at;
      end_ = 0;
    }
    end_ = PutRun(step_ + count_, n, ramp ? from : to, to, end_);
    count_ += n;
  }

  // Adds the runs of the engine items at `items` (`records` whole 4-byte
  // records) that follow the runs gathered, for as long as each is an item
  // (first byte 0x10) of at most kRun samples that ends at or before
  // series index `limit` and fits into the batch. The caller makes sure
  // that every index from the end of the runs gathered up to `limit`
  // (at most the series' size) lies in the series and the window.
  // `previous`: the value before the first item, carried on to the last
  // one gathered; `ramp`: whether that one is a ramp. Returns the items
  // gathered.
  std::uint32_t Gather(const std::uint8_t* items, std::uint32_t records, std::uint32_t limit,
                       std::uint32_t& previous, bool& ramp) {
#ifdef MVRA_WIDE_RUNS
    if (lanes_ >= 16) return Gather16(items, records, limit, previous, ramp);
    if (lanes_ >= 8) return Gather8(items, records, limit, previous, ramp);
#endif
    return GatherItems(items, records, limit, previous, ramp);
  }

  // Stores the runs gathered into `series` and forgets them. `room`: the
  // samples from the first run's start on that lie in the series.
  void Store(Sample* MVRA_RESTRICT series, std::uint32_t room) {
    Sample* MVRA_RESTRICT s = series + start_;
    const std::uint32_t n = count_;
    count_ = 0;
#ifdef MVRA_WIDE_RUNS
    if (lanes_ >= 16) {
      Store16(s, n);
      return;
    }
#endif
    std::memset(step_ + n, 0, 4 * sizeof step_[0]);
    // The last group reads and writes back the samples past the runs, so
    // it is taken whole only where the series has them.
    const std::uint32_t vector_end = room >= ((n + 3) & ~3u) ? n : n & ~3u;
    __m128i carry = _mm_setzero_si128();
    // The next four values: the running sum through each of four entries.
    auto next = [&](std::uint32_t i) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step_ + i));
      a = _mm_add_epi32(a, _mm_slli_si128(a, 4));
      a = _mm_add_epi32(a, _mm_slli_si128(a, 8));
      a = _mm_add_epi32(a, carry);
      carry = _mm_shuffle_epi32(a, 0xFF);
      return _mm_srli_epi32(a, 16);
    };
    std::uint32_t i = 0;
#ifdef MVRA_WIDE_RUNS
    if (lanes_ >= 8) i = StoreWide(s, n & ~7u, carry);
#endif
    for (; i + 4 <= vector_end; i += 4) StoreEngineGroup(s + i, next(i), kGroupMasks[4]);
    if (i < vector_end) {
      StoreEngineGroup(s + i, next(i), kGroupMasks[n - i]);
      i = vector_end;
    }
    auto acc = static_cast<std::uint32_t>(_mm_cvtsi128_si32(carry));
    for (; i < n; ++i) {
      acc += step_[i];
      s[i].engine = static_cast<std::uint16_t>(acc >> 16);
    }
  }

 private:
  // Writes the entries of a run of n samples (1 <= n <= kRun) from `from`
  // to `to` at `d`, after runs whose running sum ends at `end`; returns
  // the running sum at the run's end. A run at one value is a ramp over a
  // span of 0, and one of a single sample reaches `to` at once. Going
  // down, the value is taken from the top of the unit below `from`, so
  // that its integer part still truncates the quotient; a run never
  // reaches below to << 16. Every run writes kRun entries: the next one
  // writes over those past its predecessor's end, and the pass reads none
  // past the last run.
  // kInverse: the step from RampStepByInverse, for the wide targets.
  template <bool kInverse = false>
  [[gnu::always_inline]] static std::uint32_t PutRun(std::uint32_t* MVRA_RESTRICT d,
                                                     std::uint32_t n, std::uint32_t from,
                                                     std::uint32_t to, std::uint32_t end) {
    // Written without a branch on the direction, which goes either way
    // as often in a recording.
    const std::uint32_t down = 0u - static_cast<std::uint32_t>(to < from);  // all ones or 0
    const std::uint32_t span = ((to - from) ^ down) - down;
    const std::uint32_t step = kInverse ? RampStepByInverse(span, n) : RampStep16(span, n);
    const std::uint32_t origin = (from << 16) + (down & 0xFFFFu);
    const std::uint32_t unit = (step ^ down) - down;
    // A vector of kRun entries, stored in the widest registers the
    // caller's target offers.
    using Entries = std::uint32_t __attribute__((vector_size(4 * kRun)));
    const Entries units = Entries{} + unit;
    std::memcpy(d, &units, sizeof units);
    d[0] = origin + unit - end;
    return origin + n * unit;
  }

  // The sample count, from the batch's start, at or before which the runs
  // gathered next end: `limit`, and the batch's room.
  std::uint32_t Bound(std::uint32_t limit) const {
    const std::uint32_t reach = std::min(limit, start_ + kSamples);
    return reach > start_ + count_ ? reach - start_ : count_;
  }

  // The loop of Gather, with the batch's figures in locals (the entries
  // it writes are of their type).
  template <bool kInverse = false>
  [[gnu::always_inline]] std::uint32_t GatherItems(const std::uint8_t* items,
                                                   std::uint32_t records, std::uint32_t limit,
                                                   std::uint32_t& previous, bool& ramp) {
    const std::uint32_t bound = Bound(limit);
    std::uint32_t count = count_;
    std::uint32_t end = end_;
    std::uint32_t from = previous;
    bool last_ramp = ramp;
    std::uint32_t k = 0;
    for (; k < records; ++k) {
      const std::uint8_t* r = items + 4 * k;
      const std::uint32_t stored = r[1];
      const std::uint32_t n = stored ? stored : 1u;
      if (r[0] != 0x10 || n > kRun || n > bound - count) break;
      const std::uint32_t to = LoadBe16(r + 2);
      end = PutRun<kInverse>(step_ + count, n, from, to, end);
      last_ramp = stored >= 2 && to != from;
      count += n;
      from = to;
    }
    count_ = count;
    end_ = end;
    previous = from;
    ramp = last_ramp;
    return k;
  }

#ifdef MVRA_WIDE_RUNS
  // The gathering eight records at a time with AVX2, as Gather16 takes
  // sixteen; fewer than eight at the end one at a time. The entries are
  // stored in 256-bit registers, at sixteen lanes too: 512-bit stores of
  // them, which mostly cross a cache line, measured slower.
  MVRA_TARGET_AVX2 std::uint32_t Gather8(const std::uint8_t* items, std::uint32_t records,
                                          std::uint32_t limit, std::uint32_t& previous,
                                          bool& ramp) {
    const std::uint32_t bound = Bound(limit);
    const __m256i low8 = _mm256_set1_epi32(0xFF);
    // Lane i takes lane i - 1; lane 0 is then set to the value before.
    const __m256i back = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
    Block<8> b;
    std::uint32_t k = 0;
    while (records - k >= 8) {
      const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(items + 4 * k));
      const __m256i kind = _mm256_and_si256(r, low8);
      const RecordLanes8 fields = RecordFields8(r);
      const __m256i n_stored = fields.stored, n = fields.n, v = fields.word;
      // The batch's sample count after each run (below 2^31, as the
      // signed comparisons take it).
      const __m256i a = _mm256_add_epi32(PrefixSum8(n), _mm256_set1_epi32(static_cast<int>(count_)));
      const __m256i fails = _mm256_or_si256(
          _mm256_or_si256(
              _mm256_xor_si256(_mm256_cmpeq_epi32(kind, _mm256_set1_epi32(0x10)),
                               _mm256_set1_epi32(-1)),
              _mm256_cmpgt_epi32(n, _mm256_set1_epi32(kRun))),
          _mm256_cmpgt_epi32(a, _mm256_set1_epi32(static_cast<int>(bound))));
      const auto failed = static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(fails)));
      const auto taken = static_cast<std::uint32_t>(__builtin_ctz(failed | 0x100u));
      if (taken == 0) break;
      // Each run from the value before it, as PutRun takes it.
      const __m256i f = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(v, back),
                                           _mm256_set1_epi32(static_cast<int>(previous)), 1);
      const __m256i down = _mm256_cmpgt_epi32(f, v);  // all ones going down
      const __m256i span = _mm256_abs_epi32(_mm256_sub_epi32(v, f));
      const __m256i step = RampSteps8(span, n);
      const __m256i origin = _mm256_add_epi32(_mm256_slli_epi32(f, 16),
                                              _mm256_and_si256(down, _mm256_set1_epi32(0xFFFF)));
      const __m256i u = _mm256_sub_epi32(_mm256_xor_si256(step, down), down);
      const __m256i e = _mm256_add_epi32(origin, _mm256_mullo_epi32(n, u));
      const __m256i before = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(e, back),
                                                _mm256_set1_epi32(static_cast<int>(end_)), 1);
      _mm256_store_si256(reinterpret_cast<__m256i*>(b.at), _mm256_sub_epi32(a, n));
      _mm256_store_si256(reinterpret_cast<__m256i*>(b.unit), u);
      _mm256_store_si256(reinterpret_cast<__m256i*>(b.first),
                         _mm256_sub_epi32(_mm256_add_epi32(origin, u), before));
      _mm256_store_si256(reinterpret_cast<__m256i*>(b.after), a);
      _mm256_store_si256(reinterpret_cast<__m256i*>(b.ends), e);
      _mm256_store_si256(reinterpret_cast<__m256i*>(b.to), v);
      _mm256_store_si256(reinterpret_cast<__m256i*>(b.from), f);
      _mm256_store_si256(reinterpret_cast<__m256i*>(b.stored), n_stored);
      Take(b, taken, previous, ramp);
      k += taken;
      if (taken < 8) return k;
    }
    return k + GatherItems<true>(items + 4 * k, records - k, limit, previous, ramp);
  }

  // The figures of a block of records, a lane each, as the vector
  // gatherings take them in one pass over the block.
  template <int kLanes>
  struct alignas(64) Block {
    std::uint32_t at[kLanes];      // where the run's entries start
    std::uint32_t unit[kLanes];    // its step
    std::uint32_t first[kLanes];   // its first entry
    std::uint32_t after[kLanes];   // the batch's sample count after it
    std::uint32_t ends[kLanes];    // the running sum at its end
    std::uint32_t to[kLanes];      // its value
    std::uint32_t from[kLanes];    // the value before it
    std::uint32_t stored[kLanes];  // its record's length byte
  };

  // Writes the entries of the block's first `taken` runs in order (each
  // writes over what its predecessor left past its end) and carries the
  // batch on to the last of them, as GatherItems does.
  template <int kLanes>
  MVRA_TARGET_AVX2 void Take(const Block<kLanes>& b, std::uint32_t taken,
                             std::uint32_t& previous, bool& ramp) {
    for (std::uint32_t i = 0; i < taken; ++i) PutUnits(step_ + b.at[i], b.unit[i], b.first[i]);
    const std::uint32_t last = taken - 1;
    count_ = b.after[last];
    end_ = b.ends[last];
    previous = b.to[last];
    ramp = b.stored[last] >= 2 && b.to[last] != b.from[last];
  }

  // A run's entries at `d` as PutRun leaves them: kRun of `unit`, the
  // first `first`.
  MVRA_TARGET_AVX2 static void PutUnits(std::uint32_t* MVRA_RESTRICT d, std::uint32_t unit,
                                        std::uint32_t first) {
    const __m256i units = _mm256_set1_epi32(static_cast<int>(unit));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), units);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 8), units);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 16), units);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 24), units);
    d[0] = first;
  }

  // The gathering sixteen records at a time: their lengths, places,
  // directions, steps and ends in one pass over the sixteen, then only
  // each run's entries written one after the other (in order: each writes
  // over what its predecessor left past its end). The records of a block
  // are taken up to the first that is no such item or does not fit; fewer
  // than sixteen at the end go through the loop of Gather8.
  MVRA_TARGET_AVX512 std::uint32_t Gather16(const std::uint8_t* items, std::uint32_t records,
                                            std::uint32_t limit, std::uint32_t& previous,
                                            bool& ramp) {
    const std::uint32_t bound = Bound(limit);
    const __m512i low8 = _mm512_set1_epi32(0xFF);
    const __m512i zero = _mm512_setzero_si512();
    Block<16> b;
    std::uint32_t k = 0;
    while (records - k >= 16) {
      const __m512i r = _mm512_loadu_si512(items + 4 * k);
      const __m512i kind = _mm512_and_si512(r, low8);
      const RecordLanes16 fields = RecordFields16(r);
      const __m512i n_stored = fields.stored, n = fields.n, v = fields.word;
      // The batch's sample count after each run.
      const __m512i a =
          _mm512_add_epi32(PrefixSum16(n), _mm512_set1_epi32(static_cast<int>(count_)));
      const __mmask16 fits =
          _mm512_cmpeq_epi32_mask(kind, _mm512_set1_epi32(0x10)) &
          _mm512_cmple_epu32_mask(n, _mm512_set1_epi32(kRun)) &
          _mm512_cmple_epu32_mask(a, _mm512_set1_epi32(static_cast<int>(bound)));
      const auto taken = static_cast<std::uint32_t>(__builtin_ctz(~static_cast<std::uint32_t>(fits)));
      if (taken == 0) break;
      // Each run from the value before it, as PutRun takes it.
      const __m512i f = _mm512_alignr_epi32(v, _mm512_set1_epi32(static_cast<int>(previous)), 15);
      const __mmask16 down = _mm512_cmplt_epu32_mask(v, f);
      const __m512i difference = _mm512_sub_epi32(v, f);
      const __m512i span = _mm512_mask_sub_epi32(difference, down, zero, difference);
      const __m512i step = RampSteps16(span, n);
      const __m512i origin = _mm512_mask_add_epi32(_mm512_slli_epi32(f, 16), down,
                                                   _mm512_slli_epi32(f, 16),
                                                   _mm512_set1_epi32(0xFFFF));
      const __m512i u = _mm512_mask_sub_epi32(step, down, zero, step);
      const __m512i e = _mm512_add_epi32(origin, _mm512_mullo_epi32(n, u));
      const __m512i before = _mm512_alignr_epi32(e, _mm512_set1_epi32(static_cast<int>(end_)), 15);
      _mm512_store_si512(b.at, _mm512_sub_epi32(a, n));
      _mm512_store_si512(b.unit, u);
      _mm512_store_si512(b.first, _mm512_sub_epi32(_mm512_add_epi32(origin, u), before));
      _mm512_store_si512(b.after, a);
      _mm512_store_si512(b.ends, e);
      _mm512_store_si512(b.to, v);
      _mm512_store_si512(b.from, f);
      _mm512_store_si512(b.stored, n_stored);
      Take(b, taken, previous, ramp);
      k += taken;
      if (taken < 16) return k;
    }
    return k + GatherItems<true>(items + 4 * k, records - k, limit, previous, ramp);
  }
#endif

  std::uint32_t lanes_ = 4;  // of the pass: 16, 8 or 4
  std::uint32_t start_ = 0;  // series index of the first run
  std::uint32_t count_ = 0;  // samples gathered
  std::uint32_t end_ = 0;    // the running sum at the end of the last run
  // The last group of a pass in four lanes may read three entries past
  // the runs: Store makes them 0 first, so the array needs no clearing.
  alignas(64) std::uint32_t step_[kSamples + kRun + 4];

#ifdef MVRA_WIDE_RUNS
  // The first `whole` samples (a multiple of eight), eight at a time as
  // StoreEngineGroup takes four; returns `whole` and leaves the running
  // sum through them in every lane of `carry`.
  MVRA_TARGET_AVX2 std::uint32_t StoreWide(Sample* MVRA_RESTRICT s, std::uint32_t whole,
                                           __m128i& carry) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i engine_word = _mm256_set1_epi64x(kEngineWord);
    // Samples 0-1 and 4-5 in the lower lanes, 2-3 and 6-7 in the upper,
    // as the samples come in two loads of four.
    const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    __m256i sum = _mm256_setzero_si256();
    for (std::uint32_t i = 0; i < whole; i += 8) {
      const __m256i a = PrefixSum8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(step_ + i)));
      const __m256i values = _mm256_add_epi32(a, sum);
      sum = Broadcast7(values);
      const __m256i e = _mm256_permutevar8x32_epi32(_mm256_srli_epi32(values, 16), order);
      __m256i* p = reinterpret_cast<__m256i*>(s + i);
      const __m256i x = _mm256_loadu_si256(p);
      const __m256i y = _mm256_loadu_si256(p + 1);
      const __m256i shifted = _mm256_slli_epi32(e, 16);
      _mm256_storeu_si256(p, _mm256_or_si256(_mm256_andnot_si256(engine_word, x),
                                             _mm256_unpacklo_epi32(shifted, zero)));
      _mm256_storeu_si256(p + 1, _mm256_or_si256(_mm256_andnot_si256(engine_word, y),
                                                 _mm256_unpackhi_epi32(shifted, zero)));
    }
    carry = _mm256_castsi256_si128(sum);
    return whole;
  }

  // All n samples, sixteen at a time, a first group up to a cache line
  // and the last one through masks: nothing past the batch is read or
  // written.
  MVRA_TARGET_AVX512 void Store16(Sample* MVRA_RESTRICT s, std::uint32_t n) {
    __m512i carry = _mm512_setzero_si512();
    // A first part group up to a 64-byte boundary of the series, so that
    // the whole groups after it do not cross cache lines.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(s);
    std::uint32_t i = std::min(n, static_cast<std::uint32_t>((0 - address) % 64 / sizeof(Sample)));
    if (i != 0) Group16<true>(s, step_, i, carry);
    for (; i + 16 <= n; i += 16) Group16<false>(s + i, step_ + i, 16, carry);
    if (i < n) Group16<true>(s + i, step_ + i, n - i, carry);
  }

  // Samples s[0..m-1] (m = 16 unless `kPart`) from the entries at `d`
  // on, after a running sum of `carry` in every lane, which is left as
  // the sum through them. A whole group is read and written back with its
  // engine words in place; only a part one goes through masks (masked
  // stores in every group made the pass take twice as long).
  template <bool kPart>
  MVRA_TARGET_AVX512 __attribute__((always_inline)) inline void Group16(
      Sample* MVRA_RESTRICT s, const std::uint32_t* MVRA_RESTRICT d, std::uint32_t m,
      __m512i& carry) {
    constexpr __mmask16 kAll = 0xFFFF;
    const __m512i last_lane = _mm512_set1_epi32(15);
    // Each value of samples 0-7, and of 8-15, in the first 32-bit word of
    // its sample, whose upper half is the sample's engine word.
    const __m512i lower = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const __m512i upper =
        _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    constexpr __mmask32 kEngineWords = 0x22222222u;  // of eight samples' 16-bit words

    const __mmask16 in = kPart ? static_cast<__mmask16>((1u << m) - 1) : kAll;
    (void)m;
    const auto in_lower = static_cast<__mmask8>(in);
    const auto in_upper = static_cast<__mmask8>(in >> 8);
    // The running sum through each entry.
    const __m512i a =
        PrefixSum16(kPart ? _mm512_maskz_loadu_epi32(in, d) : _mm512_loadu_si512(d));
    // The group's total is taken before the groups before it are added:
    // the next group then waits on one addition only.
    const __m512i total = _mm512_permutexvar_epi32(last_lane, a);
    const __m512i values = _mm512_add_epi32(a, carry);
    carry = _mm512_add_epi32(carry, total);

    const __m512i x = kPart ? _mm512_maskz_loadu_epi64(in_lower, s) : _mm512_loadu_si512(s);
    const __m512i y = kPart ? _mm512_maskz_loadu_epi64(in_upper, s + 8) : _mm512_loadu_si512(s + 8);
    const __m512i x_out = _mm512_mask_blend_epi16(kEngineWords, x,
                                                  _mm512_permutexvar_epi32(lower, values));
    const __m512i y_out = _mm512_mask_blend_epi16(kEngineWords, y,
                                                  _mm512_permutexvar_epi32(upper, values));
    if (kPart) {
      _mm512_mask_storeu_epi64(s, in_lower, x_out);
      _mm512_mask_storeu_epi64(s + 8, in_upper, y_out);
    } else {
      _mm512_storeu_si512(s, x_out);
      _mm512_storeu_si512(s + 8, y_out);
    }
  }
#endif
};

#endif  // MVRA_VECTOR_RUNS

}  // namespace mvra::codec_internal

#endif  // MVRA_EXPAND_ENGINE_BATCH_H_
