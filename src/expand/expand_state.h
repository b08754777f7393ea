// Expansion state kept across calls: the expansion itself, the block
// index object, the distribution table, the basic-info copy, the raw
// section buffers of MVRA_DataExpand and the event list.
#ifndef MVRA_EXPAND_EXPAND_STATE_H_
#define MVRA_EXPAND_EXPAND_STATE_H_

#include <cstdint>

#include "base/memory.h"
#include "base/path.h"
#include "expand/block_index_cache.h"
#include "expand/series.h"

namespace mvra {

struct EventList {
  ByteBuffer records;  // 16-byte event records
  std::uint32_t count;
  char path[kMaxPathLength];  // record file the list was loaded from; empty: none
};

struct ExpandState {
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
};

}  // namespace mvra

#endif  // MVRA_EXPAND_EXPAND_STATE_H_
