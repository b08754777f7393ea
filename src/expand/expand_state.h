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
  ExpansionState expansion;
  HeapPtr<BlockIndex> block_index;
  // Held only while an import keeps its speed stream frozen.
  HeapPtr<BlockIndexCache> index_cache;
  DistributionTable distribution;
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
    events.Clear();
    block_index.reset();
    gpWorkBuf.Reset();
  }

  // The work buffer of an open, zero-filled; false when it cannot be had.
  [[nodiscard]] bool AllocateWorkBuffer() { return gpWorkBuf.Allocate(kWorkBufferSize, 0); }

  // What a close releases: the work buffer and the event list (its path
  // stays).
  void ReleaseAtClose() {
    gpWorkBuf.Reset();
    events.records.Reset();
    events.count = 0;
  }
};

}  // namespace mvra

#endif  // MVRA_EXPAND_EXPAND_STATE_H_
