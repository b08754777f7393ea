// Running time, maximum speed, the first movement, the serial and the
// distribution rows of the expanded series. All of them only read.
#include "expand/queries.h"

#include <algorithm>
#include <cstring>

#include "expand/series.h"
#include "expand/vector_runs.h"
#include "frame/log.h"
#include "frame/state.h"

namespace mvra {
namespace {

const ExpansionState& Expansion() { return State().expand.expansion; }

// The sample count, never past the end of the work buffer.
std::uint32_t SampleCount() { return std::min(Expansion().sample_count, kSeriesSamples); }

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

Status QueryReady() {
  if (State().frame.glOpen != 1 || Series() == nullptr) return kNotOpen;
  if (Expansion().start_position == 0) return kNoData;
  return kOk;
}

Window SearchWindow(std::int32_t search_start, std::int32_t search_end) {
  const std::uint64_t base = Expansion().base_position;
  const std::uint64_t count = SampleCount();
  const std::uint64_t a = SecondsToPosition(search_start);
  const std::uint64_t b = SecondsToPosition(search_end);
  const std::uint64_t first = a < base ? 0 : a - base;
  const std::uint64_t end = b < base ? count : std::min(b - base, count);
  // `first` is kept even past the data: an empty window still reports
  // where it began.
  return {static_cast<std::uint32_t>(std::min<std::uint64_t>(first, UINT32_MAX)),
          static_cast<std::uint32_t>(end)};
}

std::int32_t RunTimeIn(Window w) {
  const Sample* s = Series();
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

Status RunTime(std::int32_t lSearchStart, std::int32_t lSearchEnd, std::int32_t* run_time) {
  if (const Status rc = QueryReady(); rc != kOk) return rc;
  *run_time = RunTimeIn(SearchWindow(lSearchStart, lSearchEnd));
  return kOk;
}

void MaxSpeedIn(Window w, MVRA_MAX_SPEED* out) {
  const Sample* s = Series();
  std::uint16_t max = 0;
  std::uint32_t at = w.first;
  for (std::uint32_t k = w.first; k < w.end; ++k) {
    if (s[k].speed > max) {  // ties keep the earliest sample
      max = s[k].speed;
      at = k;
    }
  }
  const std::uint64_t pos = static_cast<std::uint64_t>(Expansion().base_position) + at;
  out->lMaxSpd = max;
  out->lMaxSpdTime = static_cast<std::int32_t>(pos / 2);
  out->lMaxSpdTime05sec = static_cast<std::int32_t>(pos % 2);
}

Status MaxSpeed(std::int32_t lSearchStart, std::int32_t lSearchEnd, MVRA_MAX_SPEED* max_speed) {
  if (const Status rc = QueryReady(); rc != kOk) return rc;
  if (max_speed == nullptr) return kBadArgument;
  MaxSpeedIn(SearchWindow(lSearchStart, lSearchEnd), max_speed);
  return kOk;
}

void LogMaxSpeedFailure(Status rc, std::int32_t lSearchStart, std::int32_t lSearchEnd) {
  const char* step = rc == kNotOpen       ? "MVRA_GetMaxSpeed(1)"
                     : rc == kBadArgument ? "MVRA_GetMaxSpeed(3)"
                                          : "MVRA_GetMaxSpeed(2)";
  LogF("MVRA_GetMaxSpeed,%s,rc=%d,lSearchStart=%d:lSearchEnd=%d,NULL", step, rc, lSearchStart,
       lSearchEnd);
}

Status fnGetRunStartTime(std::uint32_t* position) {
  if (const Status rc = QueryReady(); rc != kOk) return rc;
  const ExpansionState& e = Expansion();
  const std::uint32_t count = SampleCount();
  *position = 0;
  if (e.start_position < e.base_position) return kOk;
  const std::uint32_t i = e.start_position - e.base_position;
  if (i >= count) return kOk;
  const std::uint32_t m = NextMoving(Series(), i, count);
  if (m < count) *position = e.base_position + m;
  return kOk;
}

}  // namespace mvra

using namespace mvra;

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetRunTime(int32_t lSearchStart, int32_t lSearchEnd,
                                                         int32_t* plRunTime) {
  const Status rc = QueryReady();
  if (rc == kNotOpen) {
    LogF("MVRA_GetRunTime,MVRA_GetRunTime(1),rc=%d,lSearchStart=%d:lSearchEnd=%d,NULL", rc,
         lSearchStart, lSearchEnd);
    return rc;
  }
  if (rc != kOk) {
    LogF("MVRA_GetRunTime,MVRA_GetRunTime(2),rc=%d,lSearchStart=%d:lSearchEnd=%d,NULL", rc,
         lSearchStart, lSearchEnd);
    return rc;
  }
  if (plRunTime == nullptr) {
    LogF("MVRA_GetRunTime,MVRA_GetRunTime(3),rc=%d,lSearchStart=%d:lSearchEnd=%d,NULL",
         kBadArgument, lSearchStart, lSearchEnd);
    return kBadArgument;
  }
  return RunTime(lSearchStart, lSearchEnd, plRunTime);
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetMaxSpeed(int32_t lSearchStart, int32_t lSearchEnd,
                                                          MVRA_MAX_SPEED* pstMaxSpeed) {
  const Status rc = MaxSpeed(lSearchStart, lSearchEnd, pstMaxSpeed);
  if (rc != kOk) LogMaxSpeedFailure(rc, lSearchStart, lSearchEnd);
  return rc;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetExpandDataSerial(int32_t* plSerial) {
  const Status rc = QueryReady();
  if (rc == kNotOpen) {
    LogF("MVRA_GetExpandDataInfo,MVRA_GetExpandDataInfo(1),rc=%d,NULL,NULL", rc);
    return rc;
  }
  if (rc != kOk) {
    LogF("MVRA_GetExpandDataInfo,MVRA_GetExpandDataInfo(2),rc=%d,NULL,NULL", rc);
    return rc;
  }
  if (plSerial == nullptr) {
    LogF("MVRA_GetExpandDataSerial,MVRA_GetExpandDataSerial(3),rc=%d,NULL,NULL", kBadArgument);
    return kBadArgument;
  }
  *plSerial = static_cast<int32_t>(State().expand.expansion.serial);
  return kOk;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetSpdEngDistData(int32_t lEngNum,
                                                                uint32_t* plDistData) {
  const Status rc = QueryReady();
  if (rc == kNotOpen) {
    LogF("MVRA_GetSpdEngDistData,MVRA_GetSpdEngDistData(1),rc=%d,lEngNum=%d,NULL", rc, lEngNum);
    return rc;
  }
  if (rc != kOk) {
    LogF("MVRA_GetSpdEngDistData,MVRA_GetSpdEngDistData(2),rc=%d,lEngNum=%d,NULL", rc, lEngNum);
    return rc;
  }
  if (lEngNum < 1 || lEngNum > kDistRows || plDistData == nullptr) {
    LogF("MVRA_GetSpdEngDistData,MVRA_GetSpdEngDistData(3),rc=%d,lEngNum=%d,NULL", kBadArgument,
         lEngNum);
    return kBadArgument;
  }
  std::memcpy(plDistData, State().expand.distribution.cell[lEngNum - 1],
              sizeof(std::uint32_t) * kDistColumns);
  return kOk;
}
