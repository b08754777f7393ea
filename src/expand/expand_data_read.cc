// The figures of a stretch of the expanded series.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "expand/queries.h"
#include "expand/series.h"

namespace mvra {

// Summarizes a run of samples in one pass: the extremes of speed, engine and ratio, plus the
// distance at both ends. The result is cleared first, so a start outside the series yields all
// zeros. The limit is the full series length rather than a decoded count, so the caller must
// supply kSeriesSamples readable samples.
void ReadStretch(const Sample* series, std::int32_t lSerNum, std::int32_t lScope,
                 MVRA_EXPAND_DATA* out) {
  std::memset(out, 0, sizeof *out);
  if (lSerNum < 0 || static_cast<std::uint32_t>(lSerNum) >= kSeriesSamples) return;

  // The stretch ends at the series' end however far the scope reaches.
  const auto first = static_cast<std::uint32_t>(lSerNum);
  // A scope of 1, 0 or less reads a single sample.
  const std::uint32_t scope = lScope > 1 ? static_cast<std::uint32_t>(lScope) : 1u;
  // Limiting the step before adding it keeps the sum from overflowing. Starting two samples before
  // the series' end with scope 10 gives min(9, 1) = 1, so two samples are read.
  const std::uint32_t last = first + std::min(scope - 1, kSeriesSamples - 1 - first);

  const Sample& s0 = series[first];
  std::uint32_t spd_min = s0.speed, spd_max = s0.speed;
  std::uint32_t eng_min = s0.engine, eng_max = s0.engine;
  // Ratios are compared sample by sample, because the lowest speed and lowest engine value may
  // come from different samples; only the two extremes are turned into classes.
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
  out->lSpdMin = static_cast<int32_t>(spd_min);
  out->lSpdMax = static_cast<int32_t>(spd_max);
  out->lEngMin = static_cast<int32_t>(eng_min);
  out->lEngMax = static_cast<int32_t>(eng_max);
  out->lRatioMinClass = RatioClass(ratio_min);
  out->lRatioMaxClass = RatioClass(ratio_max);
  out->lDistStart = static_cast<int32_t>(s0.distance);
  out->lDistEnd = static_cast<int32_t>(series[last].distance);
}

}  // namespace mvra
