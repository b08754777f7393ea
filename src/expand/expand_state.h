// Expansion state kept across calls: the expansion itself, the block
// index object, the distribution table, the basic-info copy, the raw
// section buffers of MVRA_DataExpand and the event list.
#ifndef MVRA_EXPAND_EXPAND_STATE_H_
#define MVRA_EXPAND_EXPAND_STATE_H_

#include <cstdint>
#include <cstring>

#include "base/memory.h"
#include "base/path.h"
#include "expand/block_index_cache.h"
#include "expand/distribution.h"
#include "expand/series.h"

namespace mvra {

struct EventList {
  ByteBuffer records;  // 16-byte event records
  std::uint32_t count;
  char path[kMaxPathLength];  // record file the list was loaded from; empty: none

  // Empties the list and forgets its path.
  void Clear() {
    records.Reset();
    count = 0;
    std::memset(path, 0, sizeof path);
  }
};

struct ExpandState {
  ByteBuffer gpWorkBuf;  // the series, 20,736,000 bytes
  // What of the series may be other than zero. Whatever writes the series
  // outside a decode (a test that fills it) widens it.
  SeriesExtent in_use;
  ExpansionState expansion;
  HeapPtr<BlockIndex> block_index;
  // Held only while an import keeps its speed stream frozen.
  HeapPtr<BlockIndexCache> index_cache;
  // The distribution table, and the stretches of the series whose counts
  // the last decode left to its first reader: read it through
  // Distribution().
  DistributionTable distribution_counted;
  UncountedStretches uncounted;
  std::uint8_t basic_info_copy[356];  // big-endian, as read from a record file
  // Raw section buffers of MVRA_DataExpand.
  ByteBuffer raw_speed;
  ByteBuffer raw_engine;
  ByteBuffer raw_24h;
  EventList events;

  // The series in the work buffer; null while no work buffer is held.
  Sample* Series() { return gpWorkBuf ? reinterpret_cast<Sample*>(gpWorkBuf.data()) : nullptr; }
  const Sample* Series() const {
    return gpWorkBuf ? reinterpret_cast<const Sample*>(gpWorkBuf.data()) : nullptr;
  }

  // The series when the work buffer is held at its full size, else null.
  bool HoldsFullSeries() const { return gpWorkBuf && gpWorkBuf.size() >= kWorkBufferSize; }
  Sample* FullSeries() { return HoldsFullSeries() ? Series() : nullptr; }
  const Sample* FullSeries() const { return HoldsFullSeries() ? Series() : nullptr; }

  // The distribution table of the expansion, every count taken.
  DistributionTable& Distribution() {
    const Sample* series = Series();
    if (series != nullptr) {
      CountUncounted(series, uncounted, distribution_counted);
    } else {
      uncounted.count = 0;
    }
    return distribution_counted;
  }
  // What a decode starts from: no count, none pending.
  void ClearDistribution() {
    std::memset(&distribution_counted, 0, sizeof distribution_counted);
    uncounted.count = 0;
  }
  // The series is about to be written over as scratch, and the expansion
  // is emptied: the counts still pending belong to nothing any more (the
  // table is read again only after a decode, which clears it first).
  void DropUncounted() { uncounted.count = 0; }

  // The block index object, allocated zero-filled on first use and kept
  // until the library reset. Null when it cannot be allocated.
  BlockIndex* AcquireBlockIndex() {
    if (!block_index) block_index = AllocateZeroed<BlockIndex>();
    return block_index.get();
  }

  // The reset of an open: the expansion, the event list with its path, the
  // block index object and the work buffer released.
  void Clear() {
    expansion = ExpansionState{};
    DropUncounted();
    events.Clear();
    block_index.reset();
    gpWorkBuf.Reset();
    in_use = SeriesExtent{};
  }

  // The work buffer of an open, zero-filled; false when it cannot be had.
  // Its pages are not written here: a decode touches only those it needs.
  [[nodiscard]] bool AllocateWorkBuffer() {
    in_use = SeriesExtent{};
    return gpWorkBuf.Allocate(kWorkBufferSize, 0);
  }

  // What a close releases: the work buffer and the event list (its path
  // stays). The counts still pending go with the series: nothing reads
  // the table again before the next decode clears it (open resets the
  // expansion).
  void ReleaseAtClose() {
    DropUncounted();
    gpWorkBuf.Reset();
    in_use = SeriesExtent{};
    events.records.Reset();
    events.count = 0;
  }
};

}  // namespace mvra

#endif  // MVRA_EXPAND_EXPAND_STATE_H_
