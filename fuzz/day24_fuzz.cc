// Feeds outside bytes to the 24-hour day table and decoder, whole and per
// day entry as the import cuts the stream.
#include <cstddef>
#include <cstdint>

#include "expand/day24.h"
#include "expand/series.h"
#include "exports/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mvra;
  if (!State().expand.gpWorkBuf && !State().expand.gpWorkBuf.Allocate(kWorkBufferSize)) return 0;
  const Bytes stream(data, size);
  (void)fn24HDataExpand(State().expand, stream, true);
  if (fn24HDayTable(State().expand, stream) == kOk) {
    const BlockIndex& index = *State().expand.block_index;
    const std::uint32_t count = index.count;
    for (std::uint32_t i = 0; i < count && i < 8; ++i) {
      const std::uint32_t* e = index.entry[i];
      if (e[kBlockOffset] > size || e[kBlockLength] > size - e[kBlockOffset]) __builtin_trap();
      (void)fn24HDataExpand(State().expand, stream.subspan(e[kBlockOffset], e[kBlockLength]),
                            false);
    }
  }
  return 0;
}
