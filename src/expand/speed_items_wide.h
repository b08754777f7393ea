// The speed items of a block in sixteen lanes (x86 processors with
// AVX-512) or eight (AVX2). Items that lie wholly inside the series and the window are
// gathered, sixteen records at a time where they follow one another, each
// by the same straight sequence whatever its length or its speeds, and
// their samples are then decoded in one pass sixteen at a time across the
// items' boundaries: a vehicle that changes speed every few samples costs
// neither a mispredicted branch per item nor half-empty lanes. A distance
// mark does not end the gathering either: it is noted, and the pass takes
// it in its lane. Internal to the codec; chosen when RunLanes() is 16 or
// 8. The bookkeeping is one class over the lanes' steps (Lanes16, Lanes8).
//
// The distance rule is carried as two numbers instead of the running
// distance and its thousandths: `hundreds`, the distance's multiple of 100
// below it, which only a mark raises, and `sum`, the thousandths gathered
// since then (the distance's last two digits times 1,000 plus the
// remainder, plus every sample's s * 100 / 72 since). A sample's distance
// is hundreds + min(sum, 99,999) / 1,000 and the remainder is sum % 1,000:
// the carried quotients of consecutive samples telescope, and the hold at
// 99 is the minimum. The next item then depends on this one through one
// addition, not through a division per item.
#ifndef MVRA_EXPAND_SPEED_ITEMS_WIDE_H_
#define MVRA_EXPAND_SPEED_ITEMS_WIDE_H_

#include <algorithm>
#include <cstdint>

#include "base/bytes.h"
#include "expand/codec_steps.h"
#include "expand/series.h"
#include "expand/vector_runs.h"

#ifdef MVRA_WIDE_RUNS

namespace mvra::codec_internal {

// The longest item gathered, and how many samples a batch holds.
inline constexpr std::uint32_t kGatheredItem = 48;
inline constexpr std::uint32_t kGatheredSamples = 4096;
// The sums at and past which the distance waits for a mark.
inline constexpr std::uint32_t kHeldSum = 99999;

// What a block's scan leaves for its items, a lane each.
template <int kLanes>
struct alignas(64) BlockItems {
  std::uint32_t origin[kLanes];  // the item's first speed, 16.16, before its first step
  std::uint32_t unit[kLanes];    // its step
  std::uint32_t length[kLanes];  // its samples
  std::uint32_t to[kLanes];      // its last speed
};

// The carried state of a batch's pass over its samples: the sum each
// sample adds to its thousandths (`offset`: the sum carried in before the
// first mark, then minus the running sum through the last mark) and the
// hundreds; `through`, the running sum through the batch.
struct BatchSums {
  std::uint32_t offset;
  std::uint32_t hundreds;
  std::uint32_t through;
};

// Sixteen lanes (AVX-512).
struct Lanes16 {
  static constexpr std::uint32_t kRecords = 16;

  // An item's kGatheredItem speeds at `d`: the integer parts of origin + i
  // * unit for i = 1..kGatheredItem, in fixed point with 16 fraction bits.
  MVRA_TARGET_AVX512 static void PutSpeeds(std::uint32_t* MVRA_RESTRICT d, std::uint32_t origin,
                                           std::uint32_t unit) {
    const __m512i units = _mm512_set1_epi32(static_cast<int>(unit));
    const __m512i sixteen = _mm512_set1_epi32(static_cast<int>(16u * unit));
    const __m512i first = _mm512_add_epi32(
        _mm512_set1_epi32(static_cast<int>(origin)),
        _mm512_mullo_epi32(
            units, _mm512_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)));
    const __m512i second = _mm512_add_epi32(first, sixteen);
    _mm512_storeu_si512(d, _mm512_srli_epi32(first, 16));
    _mm512_storeu_si512(d + 16, _mm512_srli_epi32(second, 16));
    _mm512_storeu_si512(d + 32, _mm512_srli_epi32(_mm512_add_epi32(second, sixteen), 16));
  }

  // The sixteen records at `r`: the items among them up to the first that
  // is no item of up to kGatheredItem samples ending inside the series
  // (count: the sample count before the first) and the window. Fills `b`
  // and `marks` (a bit for each item taken with a distance mark); returns
  // the items taken.
  MVRA_TARGET_AVX512 static std::uint32_t Scan(const std::uint8_t* r, std::uint32_t count,
                                               std::uint32_t previous, Window w, BlockItems<16>& b,
                                               std::uint32_t& marks) {
    const __m512i rec = _mm512_loadu_si512(r);
    const __m512i zero = _mm512_setzero_si512();
    const RecordLanes16 fields = RecordFields16(rec);
    const __m512i n = fields.n, word = fields.word;
    const __m512i v = _mm512_and_si512(word, _mm512_set1_epi32(0x7FFF));
    // The sample count after each item.
    const __m512i after =
        _mm512_add_epi32(PrefixSum16(n), _mm512_set1_epi32(static_cast<int>(count)));
    // An item (first byte below 0x10) of up to kGatheredItem samples inside
    // the series, and inside the window when there is one.
    __mmask16 fits = _mm512_testn_epi32_mask(rec, _mm512_set1_epi32(0xF0)) &
                     _mm512_cmple_epu32_mask(n, _mm512_set1_epi32(kGatheredItem)) &
                     _mm512_cmple_epu32_mask(after, _mm512_set1_epi32(kSeriesSamples));
    if (w.ranged) {
      fits &= _mm512_cmpge_epu32_mask(_mm512_sub_epi32(after, n),
                                      _mm512_set1_epi32(static_cast<int>(w.lo))) &
              _mm512_cmple_epu32_mask(_mm512_sub_epi32(after, _mm512_set1_epi32(1)),
                                      _mm512_set1_epi32(static_cast<int>(w.hi)));
    }
    const auto taken = static_cast<std::uint32_t>(__builtin_ctz(~static_cast<std::uint32_t>(fits)));
    if (taken == 0) return 0;
    // Each item from the speed before it, as Step takes it.
    const __m512i from = _mm512_alignr_epi32(v, _mm512_set1_epi32(static_cast<int>(previous)), 15);
    const __mmask16 down = _mm512_cmplt_epu32_mask(v, from);
    const __m512i difference = _mm512_sub_epi32(v, from);
    const __m512i span = _mm512_mask_sub_epi32(difference, down, zero, difference);
    const __m512i step = RampSteps16<kGatheredItem>(span, n);
    const __m512i start = _mm512_slli_epi32(from, 16);
    _mm512_store_si512(b.origin,
                       _mm512_mask_add_epi32(start, down, start, _mm512_set1_epi32(0xFFFF)));
    _mm512_store_si512(b.unit, _mm512_mask_sub_epi32(step, down, zero, step));
    _mm512_store_si512(b.length, n);
    _mm512_store_si512(b.to, v);
    marks = static_cast<std::uint32_t>(_mm512_test_epi32_mask(word, _mm512_set1_epi32(0x8000)) &
                                       ((1u << taken) - 1u));
    return taken;
  }

  // Writes the n samples gathered at `speeds` to `out` with their
  // distances; `marks`: the samples with a distance mark, in order, then
  // one past the batch. `whole`: the last group may store past the
  // samples gathered.
  MVRA_TARGET_AVX512 static void Settle(const std::uint32_t* MVRA_RESTRICT speeds, std::uint32_t n,
                                        const std::uint32_t* marks, Sample* MVRA_RESTRICT out,
                                        bool whole, BatchSums& sums_out) {
    const __m512 factor = _mm512_set1_ps(kDistanceRule.per_speed);
    const __m512 half18 = _mm512_set1_ps(kDistanceRule.speed_round);
    const __m512i cap = _mm512_set1_epi32(static_cast<int>(kHeldSum));
    const __m512 thousandth = _mm512_set1_ps(kDistanceRule.per_thousandth);
    const __m512 half1000 = _mm512_set1_ps(kDistanceRule.thousandth_round);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i last = _mm512_set1_epi32(15);
    const __m512i low_order =
        _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i high_order =
        _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    __m512i sums = zero;  // the running sum through the batch, in every lane
    __m512i offset = _mm512_set1_epi32(static_cast<int>(sums_out.offset));
    __m512i hundreds = _mm512_set1_epi32(static_cast<int>(sums_out.hundreds));
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < n; i += 16) {
      const std::uint32_t left = n - i;
      const auto in = static_cast<__mmask16>(left >= 16u ? 0xFFFFu : (1u << left) - 1u);
      const __m512i s = _mm512_loadu_si512(speeds + i);
      __m512i t = _mm512_maskz_cvttps_epi32(
          in, _mm512_add_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(s), factor), half18));
      t = PrefixSum16(t);
      // The group's total is taken before the groups before it are added:
      // the next group then waits on one addition only.
      const __m512i total = _mm512_permutexvar_epi32(last, t);
      t = _mm512_add_epi32(t, sums);
      sums = _mm512_add_epi32(sums, total);
      __m512i lane_offset = offset;
      __m512i lane_hundreds = hundreds;
      __mmask16 marked = 0;
      while (marks[k] < i + 16) {
        // A mark on lane j: the lanes after it count from it, 100 higher.
        const std::uint32_t j = marks[k++] - i;
        const auto after = static_cast<__mmask16>(0xFFFEu << j);
        offset = _mm512_sub_epi32(
            zero, _mm512_permutexvar_epi32(_mm512_set1_epi32(static_cast<int>(j)), t));
        hundreds = _mm512_add_epi32(hundreds, _mm512_set1_epi32(100));
        lane_offset = _mm512_mask_mov_epi32(lane_offset, after, offset);
        lane_hundreds = _mm512_mask_mov_epi32(lane_hundreds, after, hundreds);
        marked |= static_cast<__mmask16>(1u << j);
      }
      // The sums stay below 2^24 up to the hold, so the float is exact.
      const __m512 held =
          _mm512_cvtepi32_ps(_mm512_min_epu32(_mm512_add_epi32(t, lane_offset), cap));
      __m512i dist = _mm512_add_epi32(
          lane_hundreds,
          _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(held, thousandth), half1000)));
      // A mark's own sample: the next multiple of 100.
      dist = _mm512_mask_add_epi32(dist, marked, lane_hundreds, _mm512_set1_epi32(100));
      __m512i* p = reinterpret_cast<__m512i*>(out + i);
      const __m512i first = _mm512_permutex2var_epi32(s, low_order, dist);
      const __m512i second = _mm512_permutex2var_epi32(s, high_order, dist);
      if (whole) {
        _mm512_storeu_si512(p, first);
        _mm512_storeu_si512(p + 1, second);
      } else {
        _mm512_mask_storeu_epi64(p, static_cast<__mmask8>(in), first);
        _mm512_mask_storeu_epi64(p + 1, static_cast<__mmask8>(in >> 8), second);
      }
    }
    sums_out.through = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(sums)));
    sums_out.offset = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(offset)));
  }
};

// Eight lanes (AVX2), as Lanes16 takes sixteen.
struct Lanes8 {
  static constexpr std::uint32_t kRecords = 8;

  MVRA_TARGET_AVX2 static void PutSpeeds(std::uint32_t* MVRA_RESTRICT d, std::uint32_t origin,
                                         std::uint32_t unit) {
    const __m256i units = _mm256_set1_epi32(static_cast<int>(unit));
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(8u * unit));
    __m256i v =
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(origin)),
                         _mm256_mullo_epi32(units, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8)));
    for (std::uint32_t i = 0; i < kGatheredItem; i += 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_srli_epi32(v, 16));
      v = _mm256_add_epi32(v, eight);
    }
  }

  // a <= b as unsigned 32-bit numbers, all ones or 0 in each lane.
  MVRA_TARGET_AVX2 static __m256i AtMost(__m256i a, __m256i b) {
    return _mm256_cmpeq_epi32(_mm256_min_epu32(a, b), a);
  }

  MVRA_TARGET_AVX2 static std::uint32_t Scan(const std::uint8_t* r, std::uint32_t count,
                                             std::uint32_t previous, Window w, BlockItems<8>& b,
                                             std::uint32_t& marks) {
    const __m256i rec = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r));
    const RecordLanes8 fields = RecordFields8(rec);
    const __m256i n = fields.n, word = fields.word;
    const __m256i v = _mm256_and_si256(word, _mm256_set1_epi32(0x7FFF));
    const __m256i after =
        _mm256_add_epi32(PrefixSum8(n), _mm256_set1_epi32(static_cast<int>(count)));
    __m256i fits = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_and_si256(rec, _mm256_set1_epi32(0xF0)),
                                            _mm256_setzero_si256()),
                         AtMost(n, _mm256_set1_epi32(kGatheredItem))),
        AtMost(after, _mm256_set1_epi32(kSeriesSamples)));
    if (w.ranged) {
      fits = _mm256_and_si256(
          fits, _mm256_and_si256(
                    AtMost(_mm256_set1_epi32(static_cast<int>(w.lo)), _mm256_sub_epi32(after, n)),
                    AtMost(_mm256_sub_epi32(after, _mm256_set1_epi32(1)),
                           _mm256_set1_epi32(static_cast<int>(w.hi)))));
    }
    const auto fit = static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(fits)));
    const auto taken = static_cast<std::uint32_t>(__builtin_ctz(~fit));
    if (taken == 0) return 0;
    // Lane i takes lane i - 1; lane 0 the speed before.
    const __m256i from = _mm256_blend_epi32(
        _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)),
        _mm256_set1_epi32(static_cast<int>(previous)), 1);
    const __m256i down = _mm256_cmpgt_epi32(from, v);  // all ones going down
    const __m256i span = _mm256_abs_epi32(_mm256_sub_epi32(v, from));
    const __m256i step = RampSteps8(span, n);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b.origin),
                       _mm256_add_epi32(_mm256_slli_epi32(from, 16),
                                        _mm256_and_si256(down, _mm256_set1_epi32(0xFFFF))));
    _mm256_store_si256(reinterpret_cast<__m256i*>(b.unit),
                       _mm256_sub_epi32(_mm256_xor_si256(step, down), down));
    _mm256_store_si256(reinterpret_cast<__m256i*>(b.length), n);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b.to), v);
    marks = static_cast<std::uint32_t>(
                _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(word, 16)))) &
            ((1u << taken) - 1u);
    return taken;
  }

  MVRA_TARGET_AVX2 static void Settle(const std::uint32_t* MVRA_RESTRICT speeds, std::uint32_t n,
                                      const std::uint32_t* marks, Sample* MVRA_RESTRICT out,
                                      bool whole, BatchSums& sums_out) {
    const __m256 factor = _mm256_set1_ps(kDistanceRule.per_speed);
    const __m256 half18 = _mm256_set1_ps(kDistanceRule.speed_round);
    const __m256i cap = _mm256_set1_epi32(static_cast<int>(kHeldSum));
    const __m256 thousandth = _mm256_set1_ps(kDistanceRule.per_thousandth);
    const __m256 half1000 = _mm256_set1_ps(kDistanceRule.thousandth_round);
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i hundred = _mm256_set1_epi32(100);
    __m256i sums = _mm256_setzero_si256();
    __m256i offset = _mm256_set1_epi32(static_cast<int>(sums_out.offset));
    __m256i hundreds = _mm256_set1_epi32(static_cast<int>(sums_out.hundreds));
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < n; i += 8) {
      const std::uint32_t left = n - i;
      const __m256i in =
          _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(std::min(left, 8u))), index);
      const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(speeds + i));
      __m256i t = _mm256_and_si256(in, _mm256_cvttps_epi32(_mm256_add_ps(
                                           _mm256_mul_ps(_mm256_cvtepi32_ps(s), factor), half18)));
      t = PrefixSum8(t);
      const __m256i total = Broadcast7(t);
      t = _mm256_add_epi32(t, sums);
      sums = _mm256_add_epi32(sums, total);
      __m256i lane_offset = offset;
      __m256i lane_hundreds = hundreds;
      __m256i marked = _mm256_setzero_si256();
      while (marks[k] < i + 8) {
        const auto j = static_cast<int>(marks[k++] - i);
        const __m256i at = _mm256_set1_epi32(j);
        const __m256i after = _mm256_cmpgt_epi32(index, at);
        offset = _mm256_sub_epi32(_mm256_setzero_si256(), _mm256_permutevar8x32_epi32(t, at));
        hundreds = _mm256_add_epi32(hundreds, hundred);
        lane_offset = _mm256_blendv_epi8(lane_offset, offset, after);
        lane_hundreds = _mm256_blendv_epi8(lane_hundreds, hundreds, after);
        marked = _mm256_or_si256(marked, _mm256_cmpeq_epi32(index, at));
      }
      const __m256 held =
          _mm256_cvtepi32_ps(_mm256_min_epu32(_mm256_add_epi32(t, lane_offset), cap));
      __m256i dist = _mm256_add_epi32(
          lane_hundreds,
          _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(held, thousandth), half1000)));
      dist = _mm256_blendv_epi8(dist, _mm256_add_epi32(lane_hundreds, hundred), marked);
      // Samples 0, 1, 4, 5 and 2, 3, 6, 7 as two 64-bit words each, then
      // in order.
      const __m256i lo = _mm256_unpacklo_epi32(s, dist);
      const __m256i hi = _mm256_unpackhi_epi32(s, dist);
      const __m256i first = _mm256_permute2x128_si256(lo, hi, 0x20);
      const __m256i second = _mm256_permute2x128_si256(lo, hi, 0x31);
      auto* p = reinterpret_cast<long long*>(out + i);
      if (whole || left >= 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 4), second);
      } else {
        const __m256i quad = _mm256_setr_epi64x(0, 1, 2, 3);
        const __m256i l = _mm256_set1_epi64x(static_cast<long long>(left));
        _mm256_maskstore_epi64(p, _mm256_cmpgt_epi64(l, quad), first);
        _mm256_maskstore_epi64(
            p + 4, _mm256_cmpgt_epi64(l, _mm256_add_epi64(quad, _mm256_set1_epi64x(4))), second);
      }
    }
    sums_out.through = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(sums)));
    sums_out.offset = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(offset)));
  }
};

// The members are inlined into the walk of the lanes' target, where the
// lanes' steps, built for that target, can be inlined in turn.
template <class Lanes>
class GatheredSpeedItems {
 public:
  static constexpr bool kBlocks = true;
  static constexpr std::uint32_t kBlockRecords = Lanes::kRecords;
  // Room for the samples of the items gathered.
  struct Entries {
    alignas(64) std::uint32_t speed[kGatheredSamples + kGatheredItem];
  };
  explicit GatheredSpeedItems(Entries& entries) : speed_(entries.speed) {}

  // The running values of `c` in this form, and back once the items
  // gathered are decoded.
  [[gnu::always_inline]] void Enter(const Cursor& c) {
    hundreds_ = c.distance - c.distance % 100u;
    sum_ = std::uint64_t{c.distance % 100u} * 1000u + c.remainder;
  }
  [[gnu::always_inline]] void Leave(SeriesFront& front, Cursor& c) {
    Settle(front);
    c.distance =
        hundreds_ + static_cast<std::uint32_t>(std::min<std::uint64_t>(sum_, kHeldSum)) / 1000u;
    c.remainder = static_cast<std::uint32_t>(sum_ % 1000u);
  }

  // One speed item, as SpeedItemStep decodes it. The samples of the items
  // gathered are written when Settle is called.
  [[gnu::always_inline]] void Step(SeriesFront& front, Cursor& c, const std::uint8_t* item,
                                   Window w) {
    const std::uint32_t stored = item[1];
    const std::uint32_t n = stored ? stored : 1u;
    // Longer runs (the vehicle standing or cruising) cost less through the
    // walk's own steps, which fill them without the distance rule where it
    // cannot change.
    if (n > kGatheredItem || c.count > kSeriesSamples - n ||
        (w.ranged && (c.count < w.lo || c.count + (n - 1) > w.hi))) {
      Leave(front, c);
      SpeedItemStep(front, c, item, w);
      Enter(c);
      return;
    }
    const std::uint32_t word = LoadBe16(item + 2);
    const std::uint32_t v = word & 0x7FFFu;
    const std::uint32_t from = c.previous;
    // A run at one speed, a single sample and a ramp are one formula:
    // sample i of n is from + i * (v - from) / n, truncated toward from,
    // the integer part of from + i * step in fixed point with 16 fraction
    // bits (going down from the top of the unit below from).
    // Without a branch on the direction: up or down is as good as random
    // while the vehicle drives. `down` is all ones going down, else 0.
    const std::uint32_t down =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(v - from) >> 31);
    const std::uint32_t span = ((v - from) ^ down) - down;
    const std::uint32_t step = RampStepByInverse(span, n);
    const std::uint32_t origin = (from << 16) + (down & 0xFFFFu);
    const std::uint32_t unit = (step ^ down) - down;
    if (count_ + n > kGatheredSamples) Settle(front);
    if (count_ == 0) start_ = c.count;
    // The item's speeds, kGatheredItem of them whatever its length: the
    // next item writes over those past its end.
    Lanes::PutSpeeds(speed_ + count_, origin, unit);
    count_ += n;
    c.count += n;
    c.previous = v;
    if (word & 0x8000u) {
      marks_[mark_count_++] = count_ - 1;
      if (mark_count_ > kMarks - kBlockRecords) Settle(front);
    }
  }

  // Whether a block is worth starting at record `r` (kBlockRecords
  // there): its first and its fourth record are items short enough to be
  // gathered. Among a standing vehicle's long runs a block would take a
  // few items at most, which Step takes at less cost. In the 32-bit build,
  // whose eight vector registers make a block of sixteen dearer, its
  // eighth, twelfth and last record as well.
  static bool Starts(const std::uint8_t* r) {
    const bool short_items = ((r[0] | r[12]) & 0xF0) == 0 && std::max(r[1], r[13]) <= kGatheredItem;
    if constexpr (sizeof(void*) >= 8 || kBlockRecords < 16) return short_items;
    return short_items && ((r[28] | r[44] | r[60]) & 0xF0) == 0 &&
           std::max({r[29], r[45], r[61]}) <= kGatheredItem;
  }

  // Up to kBlockRecords records at `r` as Step takes them, for a vehicle
  // that drives: their lengths, speeds, steps and places in one pass over
  // the records, then each item's speeds written in turn. Takes the
  // records up to the first that Step would not gather (a time stamp, a
  // longer run, one at the series' or the window's edge). Returns the
  // records taken, 0 when the first is no such item.
  [[gnu::always_inline]] std::uint32_t Block(SeriesFront& front, Cursor& c, const std::uint8_t* r,
                                             Window w) {
    BlockItems<kBlockRecords> b;
    std::uint32_t marks = 0;
    const std::uint32_t taken = Lanes::Scan(r, c.count, c.previous, w, b, marks);
    if (taken == 0) return 0;
    if (count_ + kBlockRecords * kGatheredItem > kGatheredSamples ||
        mark_count_ > kMarks - kBlockRecords)
      Settle(front);
    if (count_ == 0) start_ = c.count;
    for (std::uint32_t i = 0; i < taken; ++i) {
      Lanes::PutSpeeds(speed_ + count_, b.origin[i], b.unit[i]);
      count_ += b.length[i];
      // Noted whether or not the item carries a mark: no branch to miss.
      marks_[mark_count_] = count_ - 1;
      mark_count_ += marks >> i & 1u;
    }
    c.count = start_ + count_;
    c.previous = b.to[taken - 1];
    return taken;
  }

  // Writes the samples of the items gathered, with the distance marks
  // among them, and carries the distance rule on past them.
  [[gnu::always_inline]] void Settle(SeriesFront& front) {
    const std::uint32_t n = count_;
    if (n == 0) return;
    count_ = 0;
    marks_[mark_count_] = UINT32_MAX;  // past the last
    // The last group may store whole past the samples gathered where this
    // decode has written nothing yet (the next item or the clearing writes
    // over them); else its stores are masked to them.
    static_assert(Lanes::kRecords - 1 <= kStoredPastRun);
    const std::uint32_t groups = (n + Lanes::kRecords - 1) / Lanes::kRecords;
    const bool whole =
        front.ready <= start_ + n && start_ + Lanes::kRecords * groups <= kSeriesSamples;
    BatchSums sums{static_cast<std::uint32_t>(std::min<std::uint64_t>(sum_, kHeldSum)), hundreds_,
                   0};
    Lanes::Settle(speed_, n, marks_, front.series + start_, whole, sums);
    front.Wrote(start_ + n);
    if (mark_count_ != 0) {
      sum_ = sums.through + sums.offset;
      hundreds_ += 100u * mark_count_;
      mark_count_ = 0;
    } else {
      sum_ += sums.through;
    }
  }

 private:
  static constexpr std::uint32_t kMarks = 64;  // distance marks gathered at most

  std::uint32_t hundreds_ = 0;
  std::uint64_t sum_ = 0;
  std::uint32_t start_ = 0;  // series index of the first sample gathered
  std::uint32_t count_ = 0;  // samples gathered
  // The samples gathered that carry a distance mark (their index from
  // start_). Settled when more than kMarks - kBlockRecords are gathered:
  // a block adds up to kBlockRecords, Step one, and Settle puts an end
  // entry after them.
  std::uint32_t mark_count_ = 0;
  std::uint32_t marks_[kMarks + 2];
  // The speed of every sample gathered; an item writes kGatheredItem.
  std::uint32_t* speed_;
};

using WideSpeedItems = GatheredSpeedItems<Lanes16>;
using EightLaneSpeedItems = GatheredSpeedItems<Lanes8>;

}  // namespace mvra::codec_internal

#endif  // MVRA_WIDE_RUNS

#endif  // MVRA_EXPAND_SPEED_ITEMS_WIDE_H_
