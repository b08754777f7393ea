// The speed items of a block in sixteen lanes (x86-64 processors with
// AVX-512): every item that lies wholly inside the series and the window
// is decoded by the same straight sequence, whatever its length, its
// speeds or its distance mark, so that a vehicle that changes speed every
// few samples costs no mispredicted branch per item. Internal to the
// codec; chosen when RunLanes() is 16.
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

class WideSpeedItems {
 public:
  // The running values of `c` in this form, and back.
  void Enter(const Cursor& c) {
    hundreds_ = c.distance - c.distance % 100u;
    sum_ = std::uint64_t{c.distance % 100u} * 1000u + c.remainder;
  }
  void Leave(Cursor& c) const {
    c.distance = hundreds_ + static_cast<std::uint32_t>(std::min<std::uint64_t>(sum_, kHeld)) / 1000u;
    c.remainder = static_cast<std::uint32_t>(sum_ % 1000u);
  }

  // One speed item, as SpeedItemStep decodes it.
  MVRA_TARGET_AVX512 void Step(SeriesFront& front, Cursor& c, const std::uint8_t* item, Window w) {
    const std::uint32_t stored = item[1];
    const std::uint32_t n = stored ? stored : 1u;
    if (c.count > kSeriesSamples - n || (w.ranged && (c.count < w.lo || c.count + (n - 1) > w.hi))) {
      Leave(c);
      SpeedItemStep(front, c, item, w);
      Enter(c);
      return;
    }
    const std::uint32_t word = LoadBe16(item + 2);
    const std::uint32_t v = word & 0x7FFFu;
    const std::uint32_t from = c.previous;
    // A run at one speed, a single sample, and a ramp are one formula:
    // sample i of n is from + i * (v - from) / n, truncated toward from.
    const bool down = v < from;
    const std::uint32_t span = down ? from - v : v - from;
    const std::uint32_t step = n == 1 ? span << 16 : RampStep16(span, n);
    const std::uint32_t origin = down ? (from << 16) + 0xFFFFu : from << 16;
    const std::uint32_t unit = down ? 0u - step : step;
    const std::uint32_t mark = word >> 15;
    Sample* out = front.series + c.count;
    if (n < 4) {
      // A few samples cost less one by one than setting up the lanes.
      for (std::uint32_t i = 1; i <= n; ++i) {
        const std::uint32_t speed = (origin + i * unit) >> 16;
        sum_ += speed * 100u / 72u;
        PutSample(out + i - 1, speed,
                  hundreds_ + static_cast<std::uint32_t>(std::min(sum_, kHeld)) / 1000u);
      }
      front.Wrote(c.count + n);
      if (mark) out[n - 1].distance = hundreds_ + 100u;
    } else {
      Groups(front, c.count, n, origin, unit, mark);
    }
    c.count += n;
    c.previous = v;
    // A mark raises the distance to the next multiple of 100 and starts
    // the thousandths afresh.
    hundreds_ += mark * 100u;
    sum_ = mark ? 0 : sum_;
  }

 private:
  // The samples of an item of n >= 4 samples at series index `at`, in
  // groups of sixteen; adds the item's thousandths to the sum.
  MVRA_TARGET_AVX512 void Groups(SeriesFront& front, std::uint32_t at, std::uint32_t n,
                                 std::uint32_t origin, std::uint32_t unit, std::uint32_t mark) {
    // The group and the lane of the item's last sample, where a mark lands.
    const std::uint32_t mark_group = (n - 1u) / 16u;
    const auto mark_lane = static_cast<__mmask16>(mark << ((n - 1u) % 16u));
    const __m512i vorigin = _mm512_set1_epi32(static_cast<int>(origin));
    const __m512i vunit = _mm512_set1_epi32(static_cast<int>(unit));
    const __m512i vheld = _mm512_set1_epi32(static_cast<int>(std::min<std::uint64_t>(sum_, kHeld)));
    const __m512i vhundreds = _mm512_set1_epi32(static_cast<int>(hundreds_));
    const __m512i vmarked = _mm512_set1_epi32(static_cast<int>(hundreds_ + 100u));
    const __m512 factor = _mm512_set1_ps(25.0f / 18.0f);
    const __m512 half18 = _mm512_set1_ps(1.0f / 36.0f);
    const __m512 cap = _mm512_set1_ps(static_cast<float>(kHeld));
    const __m512 thousandth = _mm512_set1_ps(0.001f);
    const __m512 half1000 = _mm512_set1_ps(0.0005f);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i sixteen = _mm512_set1_epi32(16);
    const __m512i last = _mm512_set1_epi32(15);
    const __m512i low_order = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i high_order =
        _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    __m512i index = _mm512_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    __m512i carry = zero;
    Sample* out = front.series + at;
    const std::uint32_t groups = (n + 15u) / 16u;
    // Past the item the lanes may be stored whole where this decode has
    // written nothing yet: the next item or the clearing writes over them.
    const bool whole = front.ready <= at + n && at + 16u * groups <= kSeriesSamples;
    for (std::uint32_t k = 0; k < groups; ++k) {
      const std::uint32_t left = n > 16u * k ? n - 16u * k : 0u;
      const auto in = static_cast<__mmask16>(left >= 16u ? 0xFFFFu : (1u << left) - 1u);
      const __m512i s =
          _mm512_srli_epi32(_mm512_add_epi32(vorigin, _mm512_mullo_epi32(index, vunit)), 16);
      __m512i t = _mm512_maskz_cvttps_epi32(
          in, _mm512_add_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(s), factor), half18));
      t = _mm512_add_epi32(t, _mm512_alignr_epi32(t, zero, 15));
      t = _mm512_add_epi32(t, _mm512_alignr_epi32(t, zero, 14));
      t = _mm512_add_epi32(t, _mm512_alignr_epi32(t, zero, 12));
      t = _mm512_add_epi32(t, _mm512_alignr_epi32(t, zero, 8));
      const __m512i prefix = _mm512_add_epi32(t, carry);
      carry = _mm512_permutexvar_epi32(last, prefix);
      const __m512 held = _mm512_min_ps(_mm512_cvtepi32_ps(_mm512_add_epi32(prefix, vheld)), cap);
      __m512i d = _mm512_add_epi32(
          vhundreds, _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(held, thousandth), half1000)));
      d = _mm512_mask_mov_epi32(d, k == mark_group ? mark_lane : __mmask16{0}, vmarked);
      __m512i* p = reinterpret_cast<__m512i*>(out + 16 * k);
      const __m512i first = _mm512_permutex2var_epi32(s, low_order, d);
      const __m512i second = _mm512_permutex2var_epi32(s, high_order, d);
      if (whole) {
        _mm512_storeu_si512(p, first);
        _mm512_storeu_si512(p + 1, second);
      } else {
        _mm512_mask_storeu_epi64(p, static_cast<__mmask8>(in), first);
        _mm512_mask_storeu_epi64(p + 1, static_cast<__mmask8>(in >> 8), second);
      }
      index = _mm512_add_epi32(index, sixteen);
    }
    front.Wrote(at + n);
    sum_ += static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(carry)));
  }

  // The sums at and past which the distance waits for a mark.
  static constexpr std::uint64_t kHeld = 99999;

  std::uint32_t hundreds_ = 0;
  std::uint64_t sum_ = 0;
};

}  // namespace mvra::codec_internal

#endif  // MVRA_WIDE_RUNS

#endif  // MVRA_EXPAND_SPEED_ITEMS_WIDE_H_
