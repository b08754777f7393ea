// Feeds outside bytes to the speed and engine decoder (and the counting of
// its distribution), the block index and the block summary. The first byte picks the range and option; the rest
// is split into a speed stream and an engine stream. Where the processor
// offers wider vector passes, the decode at each narrower width must give
// the same series, state and distribution, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "expand/codec.h"
#include "expand/series.h"
#include "expand/vector_runs.h"
#include "exports/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mvra;
  if (!State().expand.gpWorkBuf && !State().expand.gpWorkBuf.Allocate(kWorkBufferSize)) return 0;
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  Bytes rest(data + 1, size - 1);
  const std::size_t cut = (mode & 0x80) ? rest.size() : rest.size() * 3 / 4;
  const Bytes spd = rest.first(cut);
  const Bytes eng = rest.subspan(cut);
  std::uint32_t t = 0;
  if (spd.size() >= 8) t = LoadBe32(spd.data() + 4) & 0x7FFFFFFFu;
  const MVRA_RANGE_TIME range = (mode & 1) ? MVRA_RANGE_TIME{static_cast<std::int32_t>(t + (mode >> 1 & 7) * 40000), mode >> 4 & 1,
                                                             static_cast<std::int32_t>(t + 90000), 0}
                                           : MVRA_RANGE_TIME{};
  const std::uint32_t option[2] = {0, static_cast<std::uint32_t>(mode >> 5 & 1)};
  ExpandState& x = State().expand;
  const Status status = fnDataExpand(x, spd, eng, (mode & 2) ? t : 0, 0x7FFFFFFF, range, option);
  // The counts the decode left, taken from the series.
  (void)x.Distribution();
#ifdef MVRA_WIDE_RUNS
  const std::uint32_t widest = codec_internal::SupportedRunLanes();
  if (widest > 4) {
    static std::vector<Sample>* series = new std::vector<Sample>(kSeriesSamples);
    static DistributionTable* table = new DistributionTable;
    std::memcpy(series->data(), x.FullSeries(), kWorkBufferSize);
    std::memcpy(table, &x.Distribution(), sizeof *table);
    const ExpansionState state = x.expansion;
    for (const std::uint32_t lanes : {8u, 4u}) {
      if (lanes >= widest) continue;
      codec_internal::SetRunLanes(lanes);
      const Status narrow =
          fnDataExpand(x, spd, eng, (mode & 2) ? t : 0, 0x7FFFFFFF, range, option);
      if (narrow != status || std::memcmp(&x.expansion, &state, sizeof state) != 0 ||
          std::memcmp(x.FullSeries(), series->data(), kWorkBufferSize) != 0 ||
          std::memcmp(&x.Distribution(), table, sizeof *table) != 0)
        __builtin_trap();
    }
    codec_internal::SetRunLanes(16);
  }
#endif
  if (fnSpdBlockIndex(State().expand, spd) == kOk) {
    const BlockIndex& index = *State().expand.block_index;
    for (std::uint32_t i = 0; i < index.count && i < 8; ++i) {
      BlockSummary sum{};
      const std::uint32_t* e = index.entry[i];
      (void)fnSpdBlockSummary(State().expand, spd, e[kBlockOffset],
                              std::size_t{e[kBlockOffset]} + e[kBlockLength] - 1, &sum);
    }
  }
  return 0;
}
