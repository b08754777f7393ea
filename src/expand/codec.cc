// The decoder of speed and engine streams into the expanded series.
#include "expand/codec.h"

#include <algorithm>
#include <cstring>

#include "base/time_value.h"
#include "expand/block_index_cache.h"
#include "expand/codec_steps.h"
#include "expand/engine_decode.h"
#include "expand/expand_state.h"
#include "expand/speed_items_wide.h"

namespace mvra {

using namespace codec_internal;

namespace {

constexpr std::uint32_t kMax = kSeriesSamples;

// The caller's range in positions. lStart 0: no range.
struct Range {
  bool on;
  std::uint32_t start_seconds;
  std::uint32_t start;  // position
  std::uint32_t end;    // position
};

Range MakeRange(const MVRA_RANGE_TIME& r) {
  Range out;
  out.on = r.lStart != 0;
  out.start_seconds = static_cast<std::uint32_t>(r.lStart);
  out.start = static_cast<std::uint32_t>(r.lStart) * 2u + static_cast<std::uint32_t>(r.lStart_05sec);
  out.end = static_cast<std::uint32_t>(r.lEnd) * 2u + static_cast<std::uint32_t>(r.lEnd_05sec);
  return out;
}

Window MakeWindow(const Range& r, std::uint32_t base) {
  return Window{r.on, r.start - base, r.end - base};
}

// Block selection: a block is decoded when it starts no later than the
// selection end second and its measured end (the start plus its items'
// runs and the forward jumps of its time stamps) lies after the selection
// start second. `block_end`: the measured end when known, else null.
bool Selected(Bytes spd, const std::uint32_t* entry, const std::uint32_t* block_end,
              std::uint32_t sel_start, std::uint32_t sel_end) {
  const std::uint32_t tv = entry[kBlockStartTime];
  const std::uint32_t s = TimeValueSeconds(tv);
  if (s > sel_end || (s == sel_end && TimeValueHalf(tv))) return false;
  const std::uint32_t end = block_end != nullptr ? *block_end : MeasureBlockEnd(spd, entry);
  return sel_start < end;
}

// The distance a block carries on to the end of its day, [from, to), not
// yet written: the next block mostly writes over it (its gap fill and its
// samples start where this block ended), so only what no later block
// reaches is ever written.
struct PendingFill {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::uint32_t distance = 0;

  // Writes the part from `at_least` on (what nothing has written over)
  // and forgets the fill.
  void Settle(SeriesFront& front, std::uint32_t at_least) {
    front.HoldDistance(std::max(from, at_least), to, distance);
    from = to = 0;
  }
};

// Clips the samples of the block just decoded (first index f) to the
// range: nothing before lo or after hi keeps a value, and the distance is
// made to count from the range start.
void ClipBlock(SeriesFront& front, ExpansionState& x, const Range& range, std::uint32_t f) {
  Sample* series = front.series;
  const std::uint32_t lo = range.start - x.base_position;
  const std::uint32_t hi = std::min(range.end - x.base_position, kMax - 1);
  std::uint32_t d0 = 0;
  if (f < lo) {
    const std::uint32_t stop = std::min(lo, kMax);
    if (f < stop) {
      front.ClearTo(stop);
      d0 = series[stop - 1].distance;
      std::memset(series + f, 0, std::size_t{stop - f} * sizeof(Sample));
    }
  }
  // Only the samples this decode holds are moved; those past the sample
  // count carry no distance of this block.
  if (d0 != 0 && lo <= hi && x.sample_count != 0) {
    const std::uint32_t last = std::min(hi, x.sample_count - 1);
    for (std::uint32_t i = lo; i <= last; ++i) series[i].distance -= d0;
  }
  if (hi + 1 <= x.sample_count) {
    const std::uint32_t last = std::min(x.sample_count, kMax - 1);
    std::memset(series + hi + 1, 0, std::size_t{last - hi} * sizeof(Sample));
  }
  if (f < lo) x.start_position = range.start;
  if (hi < x.sample_count) x.sample_count = hi;
  x.end_position = x.base_position + x.sample_count;
  if (range.end < x.end_position) x.end_position = range.end;
}

// How the engine decode keeps up with the speed blocks: no later selected
// block starts before `later_start` (a position), and a block writes no
// speed before its own start (a block before the series base may, when
// clipped, start anywhere).
struct EngineSync {
  EngineDecoder* engine;  // null: no engine stream
  std::uint32_t later_start;

  // The engine may decode every sample below this index, given that the
  // current block has reached `count`.
  std::uint64_t Frontier(std::uint32_t base, std::uint32_t count) const {
    const std::uint32_t later = later_start >= base ? later_start - base : 0u;
    return std::min(count, later);
  }
};

// Places a block starting at position `b` in the series: the first block
// sets the series base (on the range's day when the range starts on an
// earlier one); a gap before a later block stands still at the running
// distance; a block that overlaps the data before it writes over it from
// its own start. Leaves the sample count at the block's first sample.
// Returns false when the block overlaps and `skip_overlap` asks to skip it.
bool PlaceBlock(SeriesFront& front, ExpansionState& x, std::uint32_t tv, const Range& range,
                bool skip_overlap, PendingFill& pending) {
  const std::uint32_t b = TimeValuePosition(tv);
  if (x.start_position == 0) {
    std::uint32_t start = b;
    if (range.on && TimeValueSeconds(range.start_seconds) / 86400u < TimeValueSeconds(tv) / 86400u)
      start = range.start;
    x.start_position = start;
    x.base_position = start - start % kPositionsPerDay;
    x.sample_count = start % kPositionsPerDay;
  } else if (x.end_position < b) {
    const std::uint64_t wanted = std::uint64_t{x.sample_count} + (b - x.end_position);
    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, kMax));
    front.HoldDistance(x.sample_count, count, x.running_distance);
    if (count == kMax) pending = PendingFill{};  // written over to the series' end
    x.sample_count = count;
  } else {
    if (skip_overlap) return false;
    x.sample_count = std::min(x.sample_count - x.end_position + b, kMax);
  }
  return true;
}

// The item step of the walk one sample at a time: the running values
// stay in the cursor.
struct PlainSpeedItems {
  static constexpr bool kBlocks = false;  // no Block
  void Enter(const Cursor&) {}
  void Leave(SeriesFront&, Cursor&) {}
  void Settle(SeriesFront&) {}
  void Step(SeriesFront& front, Cursor& c, const std::uint8_t* item, Window w) {
    SpeedItemStep(front, c, item, w);
  }
};

// Walks the records from `off`: speed items, each of which may follow one
// time stamp, up to the first record that is neither or is cut short.
// The engine decode follows every kEngineStep samples. Returns whether
// any record was read.
template <class Items>
[[gnu::always_inline]] inline bool WalkRecords(SeriesFront& front, Cursor& c, Bytes spd,
                                               std::size_t off, std::uint32_t base, Window w,
                                               EngineDecoder* engine, const EngineSync& sync,
                                               Items& items) {
  const std::uint8_t* p = spd.data();
  const std::size_t size = spd.size();
  bool consumed = false;
  constexpr std::uint32_t kEngineStep = 16384;
  std::uint32_t next_step = c.count + kEngineStep;
  items.Enter(c);
  while (off < size) {
    const std::uint8_t* r = p + off;
    std::uint32_t taken = 0;  // items
    if constexpr (Items::kBlocks) {
      // Several records at a time while they are short items.
      if (size - off >= Items::kBlockRecords * kItemSize && items.Starts(r))
        taken = items.Block(front, c, r, w);
    }
    if (taken == 0) {
      if (IsTimeStamp(r, size - off)) {
        if (size - off < kTimeStampSize) break;
        items.Settle(front);
        TimeStampStep(front, c, base, TimeValuePosition(LoadBe32(r + 4)));
        consumed = true;
        off += kTimeStampSize;
        if (off >= size) break;
        r = p + off;  // only an item may follow a stamp within the block
      }
      if ((r[0] & 0xF0) != 0 || size - off < kItemSize) break;
      items.Step(front, c, r, w);
      taken = 1;
    }
    consumed = true;
    off += taken * kItemSize;
    if (engine != nullptr && c.count >= next_step) {
      items.Settle(front);
      engine->Run(sync.Frontier(base, c.count));
      next_step = c.count + kEngineStep;
    }
  }
  items.Leave(front, c);
  return consumed;
}

bool WalkRecordsPlain(SeriesFront& front, Cursor& c, Bytes spd, std::size_t off,
                      std::uint32_t base, Window w, EngineDecoder* engine, const EngineSync& sync) {
  PlainSpeedItems items;
  return WalkRecords(front, c, spd, off, base, w, engine, sync, items);
}

#ifdef MVRA_WIDE_RUNS
// The walk with the items gathered in vector lanes, each width built for
// its own target.
template <class Items>
[[gnu::always_inline]] inline bool WalkRecordsGathered(SeriesFront& front, Cursor& c, Bytes spd,
                                                       std::size_t off, std::uint32_t base,
                                                       Window w, EngineDecoder* engine,
                                                       const EngineSync& sync) {
  typename Items::Entries entries;
  Items items(entries);
  // The running values in registers for the walk.
  Cursor local = c;
  const bool consumed = WalkRecords(front, local, spd, off, base, w, engine, sync, items);
  c = local;
  return consumed;
}

MVRA_TARGET_AVX512 __attribute__((flatten)) bool WalkRecordsWide(SeriesFront& front, Cursor& c,
                                                                 Bytes spd, std::size_t off,
                                                                 std::uint32_t base, Window w,
                                                                 EngineDecoder* engine,
                                                                 const EngineSync& sync) {
  return WalkRecordsGathered<WideSpeedItems>(front, c, spd, off, base, w, engine, sync);
}

MVRA_TARGET_AVX2 __attribute__((flatten)) bool WalkRecordsEight(SeriesFront& front, Cursor& c,
                                                                Bytes spd, std::size_t off,
                                                                std::uint32_t base, Window w,
                                                                EngineDecoder* engine,
                                                                const EngineSync& sync) {
  return WalkRecordsGathered<EightLaneSpeedItems>(front, c, spd, off, base, w, engine, sync);
}
#endif

// Walks the records after the block header at `header`, writing the
// samples from the sample count on, and stores the running values back
// in the expansion state. Returns whether any record was read.
bool WalkBlock(SeriesFront& front, ExpansionState& x, Bytes spd, std::size_t header,
               const Range& range, const EngineSync& sync) {
  Cursor c{x.sample_count, x.running_distance, x.distance_remainder, 0};
  const Window w = MakeWindow(range, x.base_position);
  const std::uint32_t base = x.base_position;
  EngineDecoder* engine = sync.engine;
  if (engine != nullptr && x.start_position != 0) engine->Begin(base);
  if (engine != nullptr && !engine->begun()) engine = nullptr;
  const std::size_t off = header + kBlockHeaderSize;
#ifdef MVRA_WIDE_RUNS
  const std::uint32_t lanes = RunLanes();
  const bool consumed = lanes >= 16  ? WalkRecordsWide(front, c, spd, off, base, w, engine, sync)
                        : lanes >= 8 ? WalkRecordsEight(front, c, spd, off, base, w, engine, sync)
                                     : WalkRecordsPlain(front, c, spd, off, base, w, engine, sync);
#else
  const bool consumed = WalkRecordsPlain(front, c, spd, off, base, w, engine, sync);
#endif
  x.sample_count = c.count;
  x.running_distance = c.distance;
  x.distance_remainder = c.remainder;
  x.previous_speed = static_cast<std::uint16_t>(c.previous);
  x.end_position = x.base_position + x.sample_count;
  return consumed;
}

// Closes a block whose walk began at sample `f` and read records: clips
// it to the range, then leaves the distance to carry on to the end of the
// day the data ends in as the new pending fill. The gap fill and the walk
// have written over the old pending fill up to the sample count; what of
// it lies beyond is written here (what lies beyond that day end stays).
void FinishBlock(SeriesFront& front, ExpansionState& x, const Range& range, std::uint32_t f,
                 PendingFill& pending) {
  if (range.on) {
    // Clipping reads and clears samples anywhere before the range end.
    pending.Settle(front, x.sample_count);
    ClipBlock(front, x, range, f);
  }
  if (x.sample_count % kPositionsPerDay != 0) {
    const std::uint32_t day_end = (x.sample_count / kPositionsPerDay + 1) * kPositionsPerDay;
    pending.Settle(front, std::max(x.sample_count, day_end));
    pending = PendingFill{x.sample_count, day_end, front.series[x.sample_count - 1].distance};
  } else {
    pending.Settle(front, x.sample_count);
  }
}

// Decodes the block whose header is at `header`: places it, walks it and
// closes it. Returns 0, or 3501 when the block holds no record after its
// header. `pending` is the fill the previous block left to the day end;
// it starts where that block ended, at the sample count.
Status DecodeBlock(SeriesFront& front, ExpansionState& x, Bytes spd, std::size_t header,
                   const Range& range, bool skip_overlap, PendingFill& pending,
                   const EngineSync& sync) {
  const std::uint32_t tv = LoadBe32(spd.data() + header + 4);
  if (!PlaceBlock(front, x, tv, range, skip_overlap, pending)) return kOk;

  const std::uint32_t f = x.sample_count;
  front.Writes(std::min(f, kMax - 1));
  // The walk writes the samples from f on, and no earlier one unless the
  // series is full before it starts (a distance mark then lands on the
  // last sample): the pending fill is written first in that case, which
  // only an overlapping block can leave.
  if (f >= kMax) pending.Settle(front, 0);
  front.ClearTo(f);  // the day before the first sample, or a full series
  if (!WalkBlock(front, x, spd, header, range, sync)) {
    pending.Settle(front, x.sample_count);
    return kNoData;
  }
  FinishBlock(front, x, range, f, pending);
  return kOk;
}

}  // namespace

Status fnDataExpand(ExpandState& state, Bytes spd, Bytes eng, std::uint32_t selStart,
                    std::uint32_t selEnd, const MVRA_RANGE_TIME& range,
                    const std::uint32_t option[2]) {
  BlockIndex* index = state.AcquireBlockIndex();
  Sample* series = state.FullSeries();
  if (index == nullptr || series == nullptr) return kNoMemory;
  // The series is cleared as the decode goes; everything else now.
  state.expansion = ExpansionState{};
  state.ClearDistribution();
  const std::uint32_t* block_end = nullptr;
  const Status st = IndexSpeedStream(state, spd, &block_end);
  SeriesFront front{series, 0, state.in_use};
  if (st != kOk) {
    front.ClearTo(kMax);
    state.in_use = SeriesExtent{};
    return st;
  }

  const Range r = MakeRange(range);
  const bool skip_overlap = option[1] != 0;
  ExpansionState& x = state.expansion;
  // The selected blocks, and for each the earliest start of a later one.
  std::uint16_t selected[kBlockIndexCapacity];
  std::uint32_t later_start[kBlockIndexCapacity];
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < index->count; ++i) {
    if (Selected(spd, index->entry[i], block_end ? block_end + i : nullptr, selStart, selEnd))
      selected[count++] = static_cast<std::uint16_t>(i);
  }
  for (std::uint32_t k = count, earliest = UINT32_MAX; k-- > 0;) {
    later_start[k] = earliest;
    // The start as the block decode reads it, from the header itself.
    const std::size_t header = index->entry[selected[k]][kBlockOffset];
    earliest = std::min(earliest, TimeValuePosition(LoadBe32(spd.data() + header + 4)));
  }

  PendingCounts counts(series, state.uncounted, state.distribution_counted);
  EngineDecoder engine(series, eng, r.on, r.start, r.end, counts);
  Status result = kNoData;
  PendingFill pending;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t* entry = index->entry[selected[k]];
    const EngineSync sync{eng.empty() ? nullptr : &engine, later_start[k]};
    result = DecodeBlock(front, x, spd, entry[kBlockOffset], r, skip_overlap, pending, sync);
    x.serial = entry[kBlockSerial];
  }
  pending.Settle(front, 0);
  SeriesExtent written = front.Written();
  front.ClearTo(kMax);
  if (!eng.empty()) {
    engine.Begin(x.base_position);
    x.previous_engine = engine.Finish();
  }
  written.Add(counts.Noted());
  state.in_use = written;
  return result;
}

}  // namespace mvra
