// The two scans over a speed stream's records that look at every word of
// it, taken sixteen bytes (four words) at a time where the compiler offers
// SSE2: the search of the block index for its next block mark, and the
// sum of a run of items' lengths with which a block's end is measured.
//
// Each step passes only groups of four words that lie wholly inside the
// stream and stops where the record-by-record walk has to decide (a mark,
// a record that is not an item, or fewer than sixteen bytes left); the
// caller then takes that record itself. Without SSE2 (or with
// MVRA_NO_VECTOR_RUNS) the steps pass nothing and the walk does it all.
#ifndef MVRA_EXPAND_RECORD_SCAN_H_
#define MVRA_EXPAND_RECORD_SCAN_H_

#include <bit>
#include <cstddef>
#include <cstdint>

#include "expand/vector_runs.h"

namespace mvra::codec_internal {

#ifdef MVRA_VECTOR_RUNS

// All ones in each word that is the end mark (FF FF FF FF) or begins
// F0 00 (a block header). Words are loaded little-endian, so the first two
// bytes are the low half.
inline __m128i BlockMarkWords(__m128i v) {
  const __m128i end = _mm_cmpeq_epi32(v, _mm_set1_epi32(-1));
  const __m128i head =
      _mm_cmpeq_epi32(_mm_and_si128(v, _mm_set1_epi32(0xFFFF)), _mm_set1_epi32(0x00F0));
  return _mm_or_si128(end, head);
}

inline __m128i Load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

#endif

// The first of the offsets `at`, `at + 4`, ... whose word is a block mark,
// or the first from which fewer than sixteen bytes are left. Needs
// at <= size; reads only bytes before `size`.
inline std::size_t SkipToBlockMark(const std::uint8_t* p, std::size_t at, std::size_t size) {
#ifdef MVRA_VECTOR_RUNS
  // Long stretches of items go by sixty-four bytes to a test.
  while (size - at >= 64) {
    const __m128i a = BlockMarkWords(Load16(p + at));
    const __m128i b = BlockMarkWords(Load16(p + at + 16));
    const __m128i c = BlockMarkWords(Load16(p + at + 32));
    const __m128i d = BlockMarkWords(Load16(p + at + 48));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
    at += 64;
  }
  while (size - at >= 16) {
    const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(BlockMarkWords(Load16(p + at))));
    if (marks != 0) return at + static_cast<std::size_t>(std::countr_zero(marks));
    at += 16;
  }
#else
  (void)p;
  (void)size;
#endif
  return at;
}

// Passes the items (records whose first byte has a zero high nibble, four
// bytes each) from `at` on and adds the second byte of each, their run
// lengths, to *lengths (modulo 2^32). Returns the offset of the first
// record that is not an item, or the first from which fewer than sixteen
// bytes are left. Needs at <= size; reads only bytes before `size`.
inline std::size_t SkipItems(const std::uint8_t* p, std::size_t at, std::size_t size,
                             std::uint32_t* lengths) {
#ifdef MVRA_VECTOR_RUNS
  const __m128i zero = _mm_setzero_si128();
  const __m128i nibble = _mm_set1_epi32(0xF0);
  const __m128i second = _mm_set1_epi32(0xFF00);
  // Long runs go by sixty-four bytes to a test, their lengths summed in
  // four 32-bit lanes (a lane that wraps still gives the sum modulo 2^32).
  __m128i lanes = zero;
  while (size - at >= 64) {
    const __m128i a = Load16(p + at);
    const __m128i b = Load16(p + at + 16);
    const __m128i c = Load16(p + at + 32);
    const __m128i d = Load16(p + at + 48);
    const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, nibble), zero)) != 0xFFFF) break;
    const __m128i ab = _mm_add_epi32(_mm_and_si128(a, second), _mm_and_si128(b, second));
    const __m128i cd = _mm_add_epi32(_mm_and_si128(c, second), _mm_and_si128(d, second));
    lanes = _mm_add_epi32(lanes, _mm_srli_epi32(_mm_add_epi32(ab, cd), 8));
    at += 64;
  }
  __m128i sum = zero;  // two 64-bit sums of the length bytes
  while (size - at >= 16) {
    const __m128i v = Load16(p + at);
    const unsigned items = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, nibble), zero)));
    __m128i run = _mm_and_si128(v, second);
    if (items != 0xFFFFu) {
      // The items before the first record that is not one.
      const int lead = std::countr_one(items) / 4;
      const __m128i keep = _mm_cmplt_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(lead));
      run = _mm_and_si128(run, keep);
      sum = _mm_add_epi64(sum, _mm_sad_epu8(run, zero));
      at += static_cast<std::size_t>(lead) * 4;
      break;
    }
    sum = _mm_add_epi64(sum, _mm_sad_epu8(run, zero));
    at += 16;
  }
  // The 32-bit lanes folded into the low halves of the two 64-bit sums.
  lanes = _mm_add_epi32(lanes, _mm_srli_epi64(lanes, 32));
  sum = _mm_add_epi32(sum, lanes);
  *lengths += static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum)) +
              static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sum, sum)));
#else
  (void)p;
  (void)size;
  (void)lengths;
#endif
  return at;
}

}  // namespace mvra::codec_internal

#endif  // MVRA_EXPAND_RECORD_SCAN_H_
