// The engine stream decoder: engine values placed by the stream's own
// headers and time stamps over the speeds the speed blocks have decoded,
// each stretch of them noted for the distribution. Internal to the codec.
#ifndef MVRA_EXPAND_ENGINE_DECODE_H_
#define MVRA_EXPAND_ENGINE_DECODE_H_

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "expand/distribution.h"
#include "expand/codec_steps.h"
#include "expand/engine_batch.h"
#include "expand/series.h"

namespace mvra::codec_internal {

// Decodes an engine stream into the series after (or while) the speed
// blocks are decoded. The decode may run in steps: each step decodes the
// items whose samples all lie below a frontier below which the speed
// blocks write no speed any more, so that the engine values land on final
// speeds while those are still in the cache (and the distribution can be
// counted from them later). Stepping gives exactly what one run to the
// end gives.
class EngineDecoder {
 public:
  // Values are stored at the series indices of the caller's range,
  // [range_start, range_end] in positions, or anywhere when not `ranged`.
  // Every stretch of samples given values is noted in `counts` first.
  EngineDecoder(Sample* series, Bytes eng, bool ranged, std::uint32_t range_start,
                std::uint32_t range_end, PendingCounts& counts)
      : series_(series),
        eng_(eng),
        ranged_(ranged),
        range_start_(range_start),
        range_end_(range_end),
        counts_(counts) {}

  bool begun() const { return begun_; }
  // Fixes the series base; positions of the stream count from it. Later
  // calls change nothing.
  void Begin(std::uint32_t base);

  // Decodes on until an item would store a sample at or past `frontier`
  // (a series index); kAll: to the end of the stream.
  static constexpr std::uint64_t kAll = ~std::uint64_t{0};
  void Run(std::uint64_t frontier);

  // Decodes to the end and returns the last item's value.
  std::uint16_t Finish() {
    Run(kAll);
    return static_cast<std::uint16_t>(previous_);
  }

 private:
  bool Below(std::uint32_t n, std::uint64_t frontier) const;
  void Item(std::uint32_t stored, std::uint32_t n, std::uint32_t v);
  // Stores the runs gathered so far.
  void StoreBatch();
#ifdef MVRA_VECTOR_RUNS
  // Gathers the items that follow the batch into it while they lie below
  // the frontier, in the series and in the window.
  void Gather(std::uint64_t frontier);
#endif

  Sample* series_;
  Bytes eng_;
  bool ranged_;
  std::uint32_t range_start_;
  std::uint32_t range_end_;
  PendingCounts& counts_;
  bool begun_ = false;
  std::uint32_t base_ = 0;
  Window w_{};
  std::size_t off_ = 0;
  std::uint32_t pos_ = 0;
  std::uint32_t previous_ = 0;
#ifdef MVRA_VECTOR_RUNS
  EngineBatch batch_;
  bool after_ramp_ = false;  // the item before was a short ramp
#endif
};

}  // namespace mvra::codec_internal

#endif  // MVRA_EXPAND_ENGINE_DECODE_H_
