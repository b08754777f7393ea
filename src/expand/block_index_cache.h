// The block index of a speed stream that stays the same over many decodes.
//
// A card import decodes the whole speed stream once per operation, each
// time only to find the one block of that operation. Building the block
// index scans every word of the stream, and the selection test measures
// every block; both give the same answer while the stream's bytes stay as
// they are. While a FrozenSpeedStream is held, the first decode of that
// stream keeps the index and every block's measured end, and later
// decodes of the same bytes restore the index from the copy instead of
// scanning again. Without one (or for any other stream) every decode
// builds and measures afresh.
#ifndef MVRA_EXPAND_BLOCK_INDEX_CACHE_H_
#define MVRA_EXPAND_BLOCK_INDEX_CACHE_H_

#include <cstdint>

#include "base/bytes.h"
#include "base/status.h"
#include "expand/series.h"

namespace mvra {

struct ExpandState;

// What the cache holds for the frozen stream (in the expansion state).
struct BlockIndexCache {
  const std::uint8_t* data;  // the frozen stream
  std::size_t size;
  bool filled;               // index and ends describe it
  BlockIndex index;          // as fnSpdBlockIndex built it
  std::uint32_t block_end[kBlockIndexCapacity];  // whole seconds, per entry
};

// Promises that the bytes of `stream` do not change while the object
// lives; the cache, held in `x`, is dropped with it. At most one is held
// at a time.
class FrozenSpeedStream {
 public:
  FrozenSpeedStream(ExpandState& x, Bytes stream);
  ~FrozenSpeedStream();
  FrozenSpeedStream(const FrozenSpeedStream&) = delete;
  FrozenSpeedStream& operator=(const FrozenSpeedStream&) = delete;

 private:
  ExpandState& x_;
};

// The end of the block of index entry `entry` in whole seconds: its start
// position plus its items' runs and the forward jumps of its time stamps,
// halved. The walk reads no record that begins past `spd`.
std::uint32_t MeasureBlockEnd(Bytes spd, const std::uint32_t* entry);

// Builds the block index of `x` over `spd` (fnSpdBlockIndex), or restores
// the one kept for the frozen stream. On success *block_end points to the
// measured end of every entry when the cache holds them, else is null
// (the caller measures). Returns what fnSpdBlockIndex returns.
[[nodiscard]] Status IndexSpeedStream(ExpandState& x, Bytes spd,
                                      const std::uint32_t** block_end);

}  // namespace mvra

#endif  // MVRA_EXPAND_BLOCK_INDEX_CACHE_H_
