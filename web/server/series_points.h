// A record's series cut down for a chart: at most N points per series,
// each bucket of consecutive samples giving its lowest and its highest
// value at the positions they occur, so a spike (or a drop) survives any
// reduction.
#ifndef MVRA_WEB_SERVER_SERIES_POINTS_H_
#define MVRA_WEB_SERVER_SERIES_POINTS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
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
// `max_points` is at least 2.
std::vector<SeriesPoint> ReduceMinMax(std::size_t count, std::size_t max_points,
                                      const std::function<std::uint32_t(std::size_t)>& value_at);

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_SERIES_POINTS_H_
