// MVRA_ExpandDataRead: figures of a stretch of the expanded series.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "expand/series.h"
#include "frame/lifecycle.h"
#include "frame/log.h"
#include "frame/state.h"
#include "mvra.h"

using namespace mvra;

namespace {

Status LogRead(int step, Status rc, int32_t lSerNum, int32_t lScope) {
  LogF("MVRA_ExpandDataRead,MVRA_ExpandDataRead(%d),rc=%d,lSerNum=%d:lScope=%d,NULL", step, rc,
       lSerNum, lScope);
  return rc;
}

}  // namespace

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_ExpandDataRead(int32_t lSerNum, int32_t lScope,
                                                             MVRA_EXPAND_DATA* pstExpandData) {
  if (!LibraryOpen()) return LogRead(1, kNotOpen, lSerNum, lScope);
  const Sample* series = FullSeries();
  if (State().expand.expansion.start_position == 0 || series == nullptr)
    return LogRead(2, kNoData, lSerNum, lScope);
  if (pstExpandData == nullptr) return LogRead(3, kBadArgument, lSerNum, lScope);

  MVRA_EXPAND_DATA& out = *pstExpandData;
  std::memset(&out, 0, sizeof out);
  if (lSerNum < 0 || static_cast<std::uint32_t>(lSerNum) >= kSeriesSamples) return kOk;

  // The stretch ends at the series' end however far the scope reaches.
  const auto first = static_cast<std::uint32_t>(lSerNum);
  const std::uint32_t scope = lScope > 1 ? static_cast<std::uint32_t>(lScope) : 1u;
  const std::uint32_t last = first + std::min(scope - 1, kSeriesSamples - 1 - first);

  const Sample& s0 = series[first];
  std::uint32_t spd_min = s0.speed, spd_max = s0.speed;
  std::uint32_t eng_min = s0.engine, eng_max = s0.engine;
  std::uint32_t ratio_min = SampleRatio(s0), ratio_max = ratio_min;
  for (std::uint32_t i = first + 1; i <= last; ++i) {
    const Sample& s = series[i];
    spd_min = std::min<std::uint32_t>(spd_min, s.speed);
    spd_max = std::max<std::uint32_t>(spd_max, s.speed);
    eng_min = std::min<std::uint32_t>(eng_min, s.engine);
    eng_max = std::max<std::uint32_t>(eng_max, s.engine);
    const std::uint32_t ratio = SampleRatio(s);
    ratio_min = std::min(ratio_min, ratio);
    ratio_max = std::max(ratio_max, ratio);
  }
  out.lSpdMin = static_cast<int32_t>(spd_min);
  out.lSpdMax = static_cast<int32_t>(spd_max);
  out.lEngMin = static_cast<int32_t>(eng_min);
  out.lEngMax = static_cast<int32_t>(eng_max);
  out.lRatioMinClass = RatioClass(ratio_min);
  out.lRatioMaxClass = RatioClass(ratio_max);
  out.lDistStart = static_cast<int32_t>(s0.distance);
  out.lDistEnd = static_cast<int32_t>(series[last].distance);
  return kOk;
}
