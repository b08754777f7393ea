// Running time, maximum speed and the first movement of the expanded
// series. All of them only read.
#include "expand/queries.h"

#include <algorithm>

#include "expand/expand_state.h"
#include "expand/series.h"
#include "expand/vector_runs.h"

namespace mvra {
namespace {

// The sample count, never past the end of the work buffer.
std::uint32_t SampleCount(const ExpansionState& e) {
  return std::min(e.sample_count, kSeriesSamples);
}

// Whole seconds as a position; negative seconds are taken as the unsigned
// time value they stand for.
std::uint64_t SecondsToPosition(std::int32_t seconds) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(seconds)) * 2;
}

}  // namespace

#ifdef MVRA_VECTOR_RUNS

// Sixteen samples per test: the speed words of eight 16-byte loads.
namespace {

constexpr std::uint32_t kVectorBlock = 16;

// A mask of the speed words that are 0 (two bits per word of the load),
// or not 0, in the 16 samples from b.
template <bool kZero>
int SpeedTest(const Sample* b) {
  const __m128i speed_words = _mm_set_epi32(0, 0xFFFF, 0, 0xFFFF);
  const __m128i zero = _mm_setzero_si128();
  const __m128i* p = reinterpret_cast<const __m128i*>(b);
  __m128i any = zero;
  for (int j = 0; j < 8; ++j) {
    const __m128i v = _mm_and_si128(_mm_loadu_si128(p + j), speed_words);
    if constexpr (kZero) {
      any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi16(v, zero), speed_words));
    } else {
      any = _mm_or_si128(any, v);
    }
  }
  if constexpr (kZero) return _mm_movemask_epi8(any);
  return _mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) ^ 0xFFFF;
}

}  // namespace

std::uint32_t NextMoving(const Sample* s, std::uint32_t k, std::uint32_t end) {
  while (k < end && end - k >= kVectorBlock && SpeedTest<false>(s + k) == 0) k += kVectorBlock;
  while (k < end && s[k].speed == 0) ++k;
  return k;
}

std::uint32_t NextStopped(const Sample* s, std::uint32_t k, std::uint32_t end) {
  while (k < end && end - k >= kVectorBlock && SpeedTest<true>(s + k) == 0) k += kVectorBlock;
  while (k < end && s[k].speed != 0) ++k;
  return k;
}

#else

constexpr std::uint32_t kBlock = 8;

// The block tests are written without branches so that the compiler can
// test the eight speeds side by side.
std::uint32_t NextMoving(const Sample* s, std::uint32_t k, std::uint32_t end) {
  while (k < end && end - k >= kBlock) {
    const Sample* b = s + k;
    const unsigned moving = b[0].speed | b[1].speed | b[2].speed | b[3].speed | b[4].speed |
                            b[5].speed | b[6].speed | b[7].speed;
    if (moving != 0) break;
    k += kBlock;
  }
  while (k < end && s[k].speed == 0) ++k;
  return k;
}

std::uint32_t NextStopped(const Sample* s, std::uint32_t k, std::uint32_t end) {
  while (k < end && end - k >= kBlock) {
    const Sample* b = s + k;
    const bool stopped = (b[0].speed == 0) | (b[1].speed == 0) | (b[2].speed == 0) |
                         (b[3].speed == 0) | (b[4].speed == 0) | (b[5].speed == 0) |
                         (b[6].speed == 0) | (b[7].speed == 0);
    if (stopped) break;
    k += kBlock;
  }
  while (k < end && s[k].speed != 0) ++k;
  return k;
}

#endif

Status QueryReady(const ExpandState& x) {
  if (x.Series() == nullptr) return kNotOpen;
  if (x.expansion.start_position == 0) return kNoData;
  return kOk;
}

Window SearchWindow(const ExpandState& x, std::int32_t search_start, std::int32_t search_end) {
  const std::uint64_t base = x.expansion.base_position;
  const std::uint64_t count = SampleCount(x.expansion);
  const std::uint64_t a = SecondsToPosition(search_start);
  const std::uint64_t b = SecondsToPosition(search_end);
  const std::uint64_t first = a < base ? 0 : a - base;
  const std::uint64_t end = b < base ? count : std::min(b - base, count);
  // `first` is kept even past the data: an empty window still reports
  // where it began.
  return {static_cast<std::uint32_t>(std::min<std::uint64_t>(first, UINT32_MAX)),
          static_cast<std::uint32_t>(end)};
}

std::int32_t RunTimeIn(const ExpandState& x, Window w) {
  const Sample* s = x.Series();
  if (w.first >= w.end) return 0;
  const std::uint32_t m = NextMoving(s, w.first, w.end);
  if (m >= w.end) return 0;
  // From the first movement everything counts but stops of 10 minutes or
  // more and the final stop, whatever its length.
  const std::uint32_t span = w.end - m;
  std::uint32_t breaks = 0;
  std::uint32_t final_stop = 0;
  for (std::uint32_t k = m;;) {
    const std::uint32_t stop = NextStopped(s, k, w.end);
    if (stop >= w.end) break;
    k = NextMoving(s, stop, w.end);
    if (k >= w.end) {
      final_stop = k - stop;
      break;
    }
    if (k - stop >= kRunBreakSamples) breaks += k - stop;
  }
  return static_cast<std::int32_t>(span - breaks - final_stop);
}

void MaxSpeedIn(const ExpandState& x, Window w, MVRA_MAX_SPEED* out) {
  const Sample* s = x.Series();
  std::uint16_t max = 0;
  std::uint32_t at = w.first;
  for (std::uint32_t k = w.first; k < w.end; ++k) {
    if (s[k].speed > max) {  // ties keep the earliest sample
      max = s[k].speed;
      at = k;
    }
  }
  const std::uint64_t pos = static_cast<std::uint64_t>(x.expansion.base_position) + at;
  out->lMaxSpd = max;
  out->lMaxSpdTime = static_cast<std::int32_t>(pos / 2);
  out->lMaxSpdTime05sec = static_cast<std::int32_t>(pos % 2);
}

Status MaxSpeed(bool library_open, const ExpandState& x, std::int32_t lSearchStart,
                std::int32_t lSearchEnd, MVRA_MAX_SPEED* max_speed) {
  if (!library_open) return kNotOpen;
  if (const Status rc = QueryReady(x); rc != kOk) return rc;
  if (max_speed == nullptr) return kBadArgument;
  MaxSpeedIn(x, SearchWindow(x, lSearchStart, lSearchEnd), max_speed);
  return kOk;
}

Status fnGetRunStartTime(const ExpandState& x, std::uint32_t* position) {
  if (const Status rc = QueryReady(x); rc != kOk) return rc;
  const ExpansionState& e = x.expansion;
  const std::uint32_t count = SampleCount(e);
  *position = 0;
  if (e.start_position < e.base_position) return kOk;
  const std::uint32_t i = e.start_position - e.base_position;
  if (i >= count) return kOk;
  const std::uint32_t m = NextMoving(x.Series(), i, count);
  if (m < count) *position = e.base_position + m;
  return kOk;
}

}  // namespace mvra
