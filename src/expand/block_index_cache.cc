/*
 * Keeps the block index and the measured block ends of one speed stream, so that repeated decodes
 * need not scan it again. The constructor notes only the stream's address and size; the first
 * successful IndexSpeedStream call on it fills the cache, and later calls copy the index back into
 * the expansion state.
 */
#include "expand/block_index_cache.h"

#include <algorithm>
#include <cstring>

#include "base/time_value.h"
#include "expand/codec.h"
#include "expand/codec_steps.h"
#include "expand/expand_state.h"
#include "expand/record_scan.h"

namespace mvra {

using namespace codec_internal;

FrozenSpeedStream::FrozenSpeedStream(ExpandState& x, Bytes stream) : x_(x) {
  HeapPtr<BlockIndexCache>& cache = x_.index_cache;
  // Without room for the copy every decode simply builds its own index.
  cache = AllocateZeroed<BlockIndexCache>();
  if (!cache) return;
  cache->data = stream.data();
  cache->size = stream.size();
}

// Dropping the cache also ends the life of the block_end pointers handed out, and keeps a later
// buffer at the same address from matching.
FrozenSpeedStream::~FrozenSpeedStream() { x_.index_cache.reset(); }

std::uint32_t MeasureBlockEnd(Bytes spd, const std::uint32_t* entry) {
  const std::uint8_t* p = spd.data();
  const std::size_t size = spd.size();
  const std::uint32_t start = TimeValuePosition(entry[kBlockStartTime]);
  // Positions are half seconds. `at` is the last stamp or the start, `run` the item lengths since
  // then, and `sum` the whole length. From start 100, items of 10, a stamp at 130 and items of 6
  // give 10 + 20 + 6 = 36, so the end is 136 / 2 = 68.
  std::uint32_t at = start;
  std::uint32_t run = 0;
  std::uint32_t sum = 0;
  std::size_t off = std::size_t{entry[kBlockOffset]} + kBlockHeaderSize;
  while (off < size) {
    std::uint32_t lengths = 0;
    const std::size_t next = SkipItems(p, off, size, &lengths);
    sum += lengths;
    run += lengths;
    off = next;
    if (off == size) break;
    const std::uint8_t* r = p + off;
    const std::size_t left = size - off;
    if (IsTimeStamp(r, left)) {
      if (left < kTimeStampSize) break;
      const std::uint32_t t = TimeValuePosition(LoadBe32(r + 4));
      // A stamp at or before the position reached adds nothing, but later jumps are still measured
      // from it.
      if (t > at + run) sum += t - at - run;
      at = t;
      run = 0;
      off += kTimeStampSize;
    } else if ((r[0] & 0xF0) != 0 || left < kItemSize) {
      break;
    } else {
      sum += r[1];
      run += r[1];
      off += kItemSize;
    }
  }
  return (start + sum) / 2u;
}

Status IndexSpeedStream(ExpandState& x, Bytes spd, const std::uint32_t** block_end) {
  *block_end = nullptr;
  BlockIndexCache* cache = x.index_cache.get();
  const bool frozen = cache != nullptr && cache->data == spd.data() && cache->size == spd.size();
  if (frozen && cache->filled) {
    // The state's index may have been rebuilt for another stream since, so it is restored on every
    // hit.
    BlockIndex* index = x.AcquireBlockIndex();
    if (index == nullptr) return kNoMemory;
    std::memcpy(index, &cache->index, sizeof *index);
    *block_end = cache->block_end;
    return kOk;
  }
  const Status st = fnSpdBlockIndex(x, spd);
  // A failed scan is not kept, so the next decode tries again.
  if (st != kOk || !frozen) return st;
  const BlockIndex& index = *x.block_index;
  std::memcpy(&cache->index, &index, sizeof index);
  const std::uint32_t count = std::min<std::uint32_t>(index.count, kBlockIndexCapacity);
  for (std::uint32_t i = 0; i < count; ++i) {
    cache->block_end[i] = MeasureBlockEnd(spd, index.entry[i]);
  }
  // Set last, once the index and all its ends are in place.
  cache->filled = true;
  *block_end = cache->block_end;
  return kOk;
}

}  // namespace mvra
