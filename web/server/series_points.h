// A record's series cut down for a chart: at most N points per series,
// each bucket of consecutive samples giving its lowest and its highest
// value at the positions they occur, so a spike (or a drop) survives any
// reduction.
#ifndef MVRA_WEB_SERVER_SERIES_POINTS_H_
#define MVRA_WEB_SERVER_SERIES_POINTS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvra::web {

struct SeriesPoint {
  std::size_t index;     // of the sample
  std::uint32_t value;
};

// The points of the `count` values that `value_at(i)` gives: all of them
// when `count` <= `max_points`; otherwise max_points / 2 buckets of
// consecutive samples, each giving its minimum and its maximum (one point
// when they are the same sample), in the order of the samples.
// `max_points` is at least 2. A template so that the read of a sample is
// inlined: a 15-day record has 2.6 million samples per series.
template <typename ValueAt>
std::vector<SeriesPoint> ReduceMinMax(std::size_t count, std::size_t max_points,
                                      const ValueAt& value_at) {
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

#endif  // MVRA_WEB_SERVER_SERIES_POINTS_H_
