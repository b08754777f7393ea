// The expanded series: one sample every half-second, 15 days long, held in
// the work buffer allocated at open; the expansion state that says where it
// starts and ends; the speed x engine distribution table.
#ifndef MVRA_EXPAND_SERIES_H_
#define MVRA_EXPAND_SERIES_H_

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace mvra {

inline constexpr std::uint32_t kSeriesSamples = 2592000;   // 15 days at 0.5 s
inline constexpr std::uint32_t kPositionsPerDay = 172800;  // half-seconds per day
inline constexpr std::uint32_t kWorkBufferSize = kSeriesSamples * 8;  // 20,736,000

struct Sample {
  std::uint16_t speed;     // 0.1 km/h
  std::uint16_t engine;    // revolutions per minute
  std::uint32_t distance;  // units of 10 m since the start of the data or range
};
static_assert(sizeof(Sample) == 8);

// The samples of the series that may be other than zero: every sample
// outside [begin, end) is zero. A decode clears only what an earlier one
// left here, so that it never touches the pages it does not need.
struct SeriesExtent {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;

  static SeriesExtent Whole() { return {0, kSeriesSamples}; }
  bool Empty() const { return begin >= end; }
  // Takes in [from, to) as well.
  void Add(std::uint32_t from, std::uint32_t to) {
    if (from >= to) return;
    if (Empty()) {
      begin = from;
      end = to;
      return;
    }
    begin = std::min(begin, from);
    end = std::max(end, to);
  }
  void Add(const SeriesExtent& e) { Add(e.begin, e.end); }
};

// Zeroes the samples of [from, to) that `in_use` says may be other than
// zero.
inline void ClearInUse(Sample* series, const SeriesExtent& in_use, std::uint32_t from,
                       std::uint32_t to) {
  const std::uint32_t lo = std::max(from, in_use.begin);
  const std::uint32_t hi = std::min(to, in_use.end);
  if (lo < hi) std::memset(series + lo, 0, std::size_t{hi - lo} * sizeof(Sample));
}

// Cleared together at open, at the start of every decode and around every
// block summary. A start position of 0 means nothing is expanded.
struct ExpansionState {
  std::uint32_t start_position;
  std::uint32_t end_position;
  std::uint32_t sample_count;  // next index to write
  std::uint32_t base_position; // position of sample [0]: a day start
  std::uint32_t running_distance;
  std::uint32_t distance_remainder;  // thousandths of a unit, 0-999
  std::uint16_t previous_speed;
  std::uint16_t previous_engine;
  std::uint32_t serial;  // serial of the last selected speed block
};

inline constexpr int kDistRows = 800;     // engine value div 10 (799: and above)
inline constexpr int kDistColumns = 140;  // speed div 10, minus 1 (139: and above)

struct DistributionTable {
  std::uint32_t cell[kDistRows][kDistColumns];
};

// The stretches of samples whose engine values a decode stored and whose
// distribution counts it left to the first reader of the table
// (expand/distribution.h), in series order: stretch k is [begin[k],
// end[k]).
inline constexpr std::uint32_t kUncountedStretches = 1024;
struct UncountedStretches {
  std::uint32_t count;
  std::uint32_t begin[kUncountedStretches];
  std::uint32_t end[kUncountedStretches];
};

// The block index object: a table of the blocks of a speed stream, or of
// the day entries of a 24-hour stream. Allocated on first use, kept until
// the library reset.
inline constexpr int kBlockIndexCapacity = 1024;

// Block index entry words.
enum BlockWord : int {
  kBlockTagWord = 0,    // header bytes 0-3 (F000tttt); day table: marker number
  kBlockOffset = 1,     // offset of the header (start marker) in the stream
  kBlockLength = 2,     // bytes to the next header or the end of the scan
  kBlockStartTime = 3,  // time value (day table: seconds)
  kBlockDriverCode = 4,
  kBlockCarCode = 5,
  kBlockSerial = 6,     // day table: the last value record
  kBlockWords = 7,      // words per entry
};

struct BlockIndex {
  std::uint32_t count;
  std::uint32_t entry[kBlockIndexCapacity][kBlockWords];
};

// Ratio of a sample: revolutions per unit of 1 km/h, 150 when the vehicle
// stands (speed under 1 km/h) or the engine value is 0.
inline std::uint32_t SampleRatio(const Sample& s) {
  const std::uint32_t kmh = s.speed / 10u;
  return (kmh >= 1 && s.engine != 0) ? s.engine / kmh : 150u;
}

// Class 1-28 of a ratio: 1 for 150 and above, 28 below 8.
std::int32_t RatioClass(std::uint32_t ratio);

}  // namespace mvra

#endif  // MVRA_EXPAND_SERIES_H_
