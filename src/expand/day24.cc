#include "expand/day24.h"

#include <algorithm>
#include <cstring>

#include "base/time_value.h"
#include "expand/codec.h"
#include "expand/codec_steps.h"
#include "expand/series.h"
#include "expand/expand_state.h"

namespace mvra {

namespace {

constexpr std::uint32_t kMax = kSeriesSamples;

enum class Fit { kNo, kYes, kCut };

// Tests for a record of `size` bytes whose even bytes are the markers
// tag, tag + 1, ... (`markers` of them). kCut: what there is matches but
// the stream ends inside the record.
Fit Match(const std::uint8_t* r, std::size_t left, std::uint8_t tag, std::size_t markers,
          std::size_t size) {
  for (std::size_t k = 0; k < markers; ++k) {
    if (2 * k >= left) return Fit::kCut;
    if (r[2 * k] != static_cast<std::uint8_t>(tag + k)) return Fit::kNo;
  }
  return left >= size ? Fit::kYes : Fit::kCut;
}

Fit Marker(const std::uint8_t* r, std::size_t left) { return Match(r, left, 0x50, 2, 4); }
Fit Extra(const std::uint8_t* r, std::size_t left) { return Match(r, left, 0xA0, 4, 16); }
Fit Word(const std::uint8_t* r, std::size_t left, std::uint8_t tag) {
  return Match(r, left, tag, 4, 8);
}

// The data bytes of a start marker or an eight-byte record.
std::uint32_t MarkerNumber(const std::uint8_t* r) { return (std::uint32_t{r[1]} << 8) | r[3]; }
std::uint32_t WordValue(const std::uint8_t* r) {
  return (std::uint32_t{r[1]} << 24) | (std::uint32_t{r[3]} << 16) | (std::uint32_t{r[5]} << 8) |
         r[7];
}

constexpr std::uint8_t kTimeTag = 0x60;
constexpr std::uint8_t kDriverTag = 0x70;
constexpr std::uint8_t kCarTag = 0x80;
constexpr std::uint8_t kValueTag = 0x90;

// Reads the head of a group at `off`: an optional extra record, then the
// time, driver, car and value words. kYes: read whole, `off` past it;
// kCut: the stream ends inside it; kNo: a record out of place.
template <typename Sink>
Fit GroupHead(const std::uint8_t* p, std::size_t size, std::size_t& off, Sink& sink) {
  Fit fit = Word(p + off, size - off, kTimeTag);
  if (fit == Fit::kNo) {
    fit = Extra(p + off, size - off);
    if (fit != Fit::kYes) return fit;
    off += 16;
  } else if (fit == Fit::kCut) {
    return fit;
  }
  fit = Word(p + off, size - off, kTimeTag);
  if (fit != Fit::kYes) return fit;
  sink.OnGroupTime(WordValue(p + off));
  off += 8;
  fit = Word(p + off, size - off, kDriverTag);
  if (fit != Fit::kYes) return fit;
  sink.driver = WordValue(p + off);
  off += 8;
  fit = Word(p + off, size - off, kCarTag);
  if (fit != Fit::kYes) return fit;
  sink.car = WordValue(p + off);
  off += 8;
  fit = Word(p + off, size - off, kValueTag);
  if (fit != Fit::kYes) return fit;
  sink.value = WordValue(p + off);
  off += 8;
  return Fit::kYes;
}

enum class DataEnd { kStream, kMarker, kBad };

bool IsFill(const std::uint8_t* r) { return r[0] == 0xFF && r[1] == 0xFF; }

// What follows a fill (FF FF pairs) up to the next start marker (`off`
// left on it) or the end of the stream: skipped four bytes at a time.
DataEnd SkipFill(const std::uint8_t* p, std::size_t size, std::size_t& off) {
  while (off < size) {
    const std::uint8_t* r = p + off;
    const std::size_t left = size - off;
    if (left < 2) return DataEnd::kStream;  // a lone byte at the end
    if (!IsFill(r)) {
      const Fit fit = Marker(r, left);
      if (fit == Fit::kYes) return DataEnd::kMarker;
      if (fit == Fit::kCut) return DataEnd::kStream;
    }
    off += 4;
  }
  return DataEnd::kStream;
}

// The end of the stretch of speed samples that starts at `off` (no other
// record starts with a high nibble below 5).
std::size_t StretchEnd(const std::uint8_t* p, std::size_t size, std::size_t off) {
  std::size_t end = off + 2;
  while (size - end >= 2 && (p[end] >> 4) <= 4) end += 2;
  return end;
}

// Reads the data of a group from `off`: stretches of speed samples and
// time words, up to the next start marker (`off` left on it), the end of
// the stream, or a record out of place; a fill ends the data at the next
// start marker. The sink says whether an unknown byte pair is an error or
// a sample.
template <typename Sink>
DataEnd GroupData(const std::uint8_t* p, std::size_t size, std::size_t& off, Sink& sink) {
  while (off < size) {
    const std::uint8_t* r = p + off;
    const std::size_t left = size - off;
    if (left < 2) return DataEnd::kStream;  // a lone byte at the end
    if (IsFill(r)) {
      off += 4;
      return SkipFill(p, size, off);
    }
    if ((r[0] >> 4) <= 4) {
      const std::size_t end = StretchEnd(p, size, off);
      sink.OnSamples(r, static_cast<std::uint32_t>((end - off) / 2));
      off = end;
      continue;
    }
    Fit fit = Word(r, left, kTimeTag);
    if (fit == Fit::kYes) {
      sink.OnDataTime(WordValue(r));
      off += 8;
      continue;
    }
    if (fit == Fit::kNo) {
      fit = Marker(r, left);
      if (fit == Fit::kYes) return DataEnd::kMarker;
    }
    if (fit == Fit::kCut) return DataEnd::kStream;
    if (Sink::kStrict) return DataEnd::kBad;
    sink.OnSamples(r, 1);
    off += 2;
  }
  return DataEnd::kStream;
}

// Walks the grammar of a 24-hour stream from `off` (a start marker, whose
// number the caller has) and hands what it meets to the sink: groups of a
// head and data, each later group after its own start marker. Returns 0
// at the end of the stream, also when the stream ends inside a record,
// and 2500 on a record out of place.
template <typename Sink>
Status Walk(Bytes stream, std::size_t off, Sink& sink) {
  const std::uint8_t* p = stream.data();
  const std::size_t size = stream.size();
  off += 4;
  while (off < size) {
    const Fit head = GroupHead(p, size, off, sink);
    if (head == Fit::kCut) return kOk;
    if (head == Fit::kNo) return kBad24HData;
    const DataEnd end = GroupData(p, size, off, sink);
    if (end == DataEnd::kStream) return kOk;
    if (end == DataEnd::kBad) return kBad24HData;
    sink.OnMarker(MarkerNumber(p + off), off);
    off += 4;
  }
  return kOk;
}

// Fills the series: one sample per half-second from the first group's time.
// Every sample it reaches is written whole (engine 0); those before the
// first one are cleared when the first time is known, the rest when the
// decode ends, each only within what an earlier decode left (`earlier`).
// Every sample below `touched` is written or cleared, none below `begin`
// written.
struct Expander {
  static constexpr bool kStrict = true;
  Sample* series;
  ExpansionState* x;
  SeriesExtent earlier;
  std::uint32_t touched = 0;
  std::uint32_t begin = 0;
  std::uint32_t count = 0, distance = 0, remainder = 0;
  std::uint32_t driver = 0, car = 0, value = 0;

  void OnMarker(std::uint32_t, std::size_t) {}
  void OnGroupTime(std::uint32_t tv) {
    const std::uint32_t t = TimeValuePosition(tv);
    if (x->start_position == 0) {
      x->start_position = t;
      count = t % kPositionsPerDay;
      x->base_position = t - count;
      if (count > touched) {
        if (touched == 0) begin = count;
        ClearInUse(series, earlier, touched, count);
        touched = count;
      }
    } else {
      Gap(t);
    }
  }
  void OnDataTime(std::uint32_t tv) { Gap(TimeValuePosition(tv)); }
  // A time ahead of the data: the missing samples stand still.
  void Gap(std::uint32_t t) {
    if (!(t > x->base_position + count)) return;
    const std::uint32_t to = std::min(t - x->base_position, kMax);
    for (std::uint32_t i = count; i < to; ++i) series[i] = Sample{0, 0, distance};
    count = std::max(count, to);
    touched = std::max(touched, count);
  }
  // `n` samples of two bytes from r. Unlike the speed stream, this
  // distance passes multiples of 100 freely, so the carried thousandths
  // telescope: the distance of each sample is the running sum of the
  // thousandths since the stretch began, divided by 1,000, on top of the
  // distance it began with. Stretches of 65,536 keep the sums in 32 bits.
  void OnSamples(const std::uint8_t* r, std::uint32_t n) {
    n = std::min(n, kMax - count);  // later samples are dropped
    while (n > 0) {
      const std::uint32_t m = std::min(n, 65536u);
      const std::uint32_t start = distance;
      std::uint32_t sum = remainder;  // < 1000 + 65536 * 5687
      Sample* MVRA_RESTRICT out = series + count;
      for (std::uint32_t i = 0; i < m; ++i) {
        const std::uint32_t s = (std::uint32_t{r[2 * i] & 0x0Fu} << 8) | r[2 * i + 1];
        sum += s * 100u / 72u;
        out[i] = Sample{static_cast<std::uint16_t>(s), 0, start + sum / 1000u};
      }
      distance = start + sum / 1000u;
      remainder = sum % 1000u;
      count += m;
      r += 2 * m;
      n -= m;
    }
    touched = std::max(touched, count);
  }
  void Store() {
    x->sample_count = count;
    x->running_distance = distance;
    x->distance_remainder = remainder;
  }
};

// Builds the day entries in the block index object.
struct DayTabler {
  static constexpr bool kStrict = false;
  BlockIndex* index;
  std::uint32_t entries = 1;  // entry 0 opened by the first marker
  bool has_time = false;
  std::uint32_t previous = 0;  // seconds of the group before
  std::uint32_t marker_number = 0;
  std::uint32_t marker_offset = 0;
  std::uint32_t driver = 0, car = 0, value = 0;

  std::uint32_t* Current() { return index->entry[entries - 1]; }
  void OnMarker(std::uint32_t number, std::size_t off) {
    marker_number = number;
    marker_offset = static_cast<std::uint32_t>(off);
  }
  void Finish(std::uint32_t end) {
    std::uint32_t* e = Current();
    e[kBlockDriverCode] = driver;
    e[kBlockCarCode] = car;
    e[kBlockSerial] = value;
    e[kBlockLength] = end - e[kBlockOffset];
  }
  void OnGroupTime(std::uint32_t tv) {
    const std::uint32_t t = TimeValueSeconds(tv);
    if (!has_time) {
      Current()[kBlockStartTime] = t;
      has_time = true;
    } else if (t / 86400u != previous / 86400u || t < previous) {
      // Another calendar date, or back in time on the same date. Past the
      // table's capacity the last entry takes in the rest of the stream.
      if (entries < static_cast<std::uint32_t>(kBlockIndexCapacity)) {
        Finish(marker_offset);
        ++entries;
        std::uint32_t* e = Current();
        e[kBlockTagWord] = marker_number;
        e[kBlockOffset] = marker_offset;
        e[kBlockStartTime] = t;
      }
    }
    previous = t;
  }
  void OnDataTime(std::uint32_t) {}
  void OnSamples(const std::uint8_t*, std::uint32_t) {}
};

// Ends a decode that walked the whole stream: the end lies on the last
// sample, and the rest of its day repeats that sample's speed and
// distance. Returns the index below which the series is now written.
std::uint32_t HoldToDayEnd(Sample* series, ExpansionState& x) {
  x.end_position = x.base_position + x.sample_count - 1;
  if (x.sample_count % kPositionsPerDay == 0) return x.sample_count;
  const Sample last = series[x.sample_count - 1];
  const std::uint32_t day_end = (x.sample_count / kPositionsPerDay + 1) * kPositionsPerDay;
  for (std::uint32_t i = x.sample_count; i < day_end; ++i)
    series[i] = Sample{last.speed, 0, last.distance};
  return day_end;
}

// The offset of the first start marker at an even offset, or `size` when
// there is none.
std::size_t FindStartMarker(const std::uint8_t* p, std::size_t size) {
  std::size_t first = 0;
  while (first + 4 <= size && !(p[first] == 0x50 && p[first + 2] == 0x51)) first += 2;
  return first + 4 <= size ? first : size;
}

// Whether the group after the start marker at `first` opens with its time
// word (an extra record may come first).
bool OpensWithTime(const std::uint8_t* p, std::size_t size, std::size_t first) {
  const std::uint8_t* after = p + first + 4;
  std::size_t left = size - first - 4;
  if (Extra(after, left) == Fit::kYes) {
    after += 16;
    left -= 16;
  }
  return Word(after, left, kTimeTag) == Fit::kYes;
}

}  // namespace

Status fn24HDayTable(ExpandState& x, Bytes stream) {
  BlockIndex* index = x.AcquireBlockIndex();
  if (index == nullptr) return kNoMemory;
  std::memset(index, 0, sizeof *index);

  const std::uint8_t* p = stream.data();
  const std::size_t size = stream.size();
  const std::size_t first = FindStartMarker(p, size);
  if (first == size) return kNoData;
  if (!OpensWithTime(p, size, first)) return kBad24HData;

  DayTabler tabler{index};
  tabler.OnMarker(MarkerNumber(p + first), first);
  index->entry[0][kBlockTagWord] = tabler.marker_number;
  index->entry[0][kBlockOffset] = tabler.marker_offset;
  const Status st = Walk(stream, first, tabler);
  if (st != kOk) return st;
  tabler.Finish(static_cast<std::uint32_t>(size));
  index->count = tabler.entries;
  return kOk;
}

Status fn24HDataExpand(ExpandState& state, Bytes stream, bool with_table) {
  Sample* series = state.FullSeries();
  if (series == nullptr) return kNoMemory;
  // The state and the table now; the series as the decode goes.
  state.expansion = ExpansionState{};
  state.ClearDistribution();
  if (with_table) {
    const Status st = fn24HDayTable(state, stream);
    if (st != kOk) {
      ClearInUse(series, state.in_use, 0, kMax);
      state.in_use = SeriesExtent{};
      return st;
    }
  }
  ExpansionState& x = state.expansion;
  Expander ex{series, &x, state.in_use};
  const Status st = Walk(stream, 0, ex);
  ex.Store();
  std::uint32_t written = ex.touched;
  if (st == kOk) written = std::max(written, HoldToDayEnd(series, x));
  ClearInUse(series, state.in_use, written, kMax);
  state.in_use = ex.begin < written ? SeriesExtent{ex.begin, written} : SeriesExtent{};
  return st;
}

}  // namespace mvra
