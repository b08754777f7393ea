#include "web/server/series_points.h"

namespace mvra::web {

std::vector<SeriesPoint> ReduceMinMax(std::size_t count, std::size_t max_points,
                                      const std::function<std::uint32_t(std::size_t)>& value_at) {
  std::vector<SeriesPoint> points;
  if (count <= max_points) {
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) points.push_back({i, value_at(i)});
    return points;
  }
  const std::size_t buckets = max_points < 2 ? 1 : max_points / 2;
  points.reserve(buckets * 2);
  // Bucket b holds samples [b * count / buckets, (b + 1) * count / buckets):
  // sizes differ by one at most and every sample is in one.
  for (std::size_t b = 0; b < buckets; ++b) {
    const std::size_t from = b * count / buckets;
    const std::size_t to = (b + 1) * count / buckets;
    if (from == to) continue;
    SeriesPoint low{from, value_at(from)};
    SeriesPoint high = low;
    for (std::size_t i = from + 1; i < to; ++i) {
      const std::uint32_t v = value_at(i);
      if (v < low.value) low = {i, v};
      if (v > high.value) high = {i, v};
    }
    if (max_points < 2 || low.index == high.index) {
      points.push_back(max_points < 2 ? high : low);
    } else if (low.index < high.index) {
      points.push_back(low);
      points.push_back(high);
    } else {
      points.push_back(high);
      points.push_back(low);
    }
  }
  return points;
}

}  // namespace mvra::web
