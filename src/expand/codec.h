// Speed and engine stream codec: the block index, the decoder into the
// expanded series, and the block summary used by the import.
//
// Streams are spans of bytes as read from a card or a record file. No
// function here reads outside its span: a record that begins inside the
// span but ends past it ends the block or the stream.
#ifndef MVRA_EXPAND_CODEC_H_
#define MVRA_EXPAND_CODEC_H_

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/status.h"
#include "expand/series.h"
#include "mvra.h"

namespace mvra {

// Record sizes of the speed and engine streams.
inline constexpr std::size_t kBlockHeaderSize = 32;
inline constexpr std::size_t kTimeStampSize = 16;
inline constexpr std::size_t kItemSize = 4;

struct ExpandState;

// Builds the block index over a speed stream (the whole span) in the block
// index object of `x`. Keeps the 1,024 most recent blocks. Returns 0, 3501
// (empty or no block header) or 9030.
[[nodiscard]] Status fnSpdBlockIndex(ExpandState& x, Bytes stream);

// Decodes, into the series of `x`, the blocks of `spd` selected by [selStart, selEnd] (whole
// seconds) and then the whole engine stream `eng` (empty: none) into the
// series, clipped to `range` (lStart 0: no clipping). option[1] != 0 skips
// a block that does not start after the data already decoded. Returns 0,
// 3501 (nothing selected or the last selected block is empty) or 9030
// (block index object or work buffer missing). Leaves the expansion state
// and the distribution table describing what was decoded.
[[nodiscard]] Status fnDataExpand(ExpandState& x, Bytes spd, Bytes eng, std::uint32_t selStart,
                                  std::uint32_t selEnd, const MVRA_RANGE_TIME& range,
                                  const std::uint32_t option[2]);

struct BlockSummary {
  std::uint32_t start_seconds;
  std::uint32_t end_seconds;
  std::uint32_t end_distance;
  std::uint32_t driver_code;  // of the last block header met
  std::uint32_t car_code;
  std::uint32_t bytes_walked;  // from the header to where the walk stopped
};

// Summarises the block whose header is at `header` in `stream`, walking no
// record that begins after `block_last` (offsets into stream; the block
// index gives offset + length - 1). Uses the series of `x` as scratch
// space and leaves nothing expanded. Returns 0, 3501 when `header` is not
// a block header, or 9030 when the work buffer is missing.
[[nodiscard]] Status fnSpdBlockSummary(ExpandState& x, Bytes stream, std::size_t header,
                                       std::size_t block_last, BlockSummary* summary);

}  // namespace mvra

#endif  // MVRA_EXPAND_CODEC_H_
