// Speed and engine stream codec: the block index, the decoder into the
// expanded series, and the block summary used by the import.
#ifndef MVRA_EXPAND_CODEC_H_
#define MVRA_EXPAND_CODEC_H_

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/status.h"
#include "mvra.h"

namespace mvra {

// Builds the block index over a speed stream. Returns 0, 3501 (empty or no
// block header) or 9030.
Status fnSpdBlockIndex(Bytes stream);

// Decodes the blocks of `spd` selected by [selStart, selEnd] (whole
// seconds) and then the whole engine stream `eng` (empty: none) into the
// series, clipped to `range`. option[1] != 0 skips a block that does not
// start after the data already decoded. Returns 0, 3501 or 9030.
Status fnDataExpand(Bytes spd, Bytes eng, std::uint32_t selStart, std::uint32_t selEnd,
                    const MVRA_RANGE_TIME& range, const std::uint32_t option[2]);

struct BlockSummary {
  std::uint32_t start_seconds;
  std::uint32_t end_seconds;
  std::uint32_t end_distance;
  std::uint32_t driver_code;
  std::uint32_t car_code;
  std::uint32_t bytes_walked;  // from the header to where the walk stopped
};

// Summarises the block whose header is at `header` in `stream`, walking no
// record that begins after `block_last` (offsets into stream). Returns 0,
// or 3501 when `header` is not a block header.
Status fnSpdBlockSummary(Bytes stream, std::size_t header, std::size_t block_last,
                         BlockSummary* summary);

}  // namespace mvra

#endif  // MVRA_EXPAND_CODEC_H_
