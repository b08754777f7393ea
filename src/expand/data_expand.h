// Expansion of one record file of the data folder into the series, and
// the raw section buffers it reads the file's sections into.
#ifndef MVRA_EXPAND_DATA_EXPAND_H_
#define MVRA_EXPAND_DATA_EXPAND_H_

#include <cstdint>

#include "base/status.h"

namespace mvra {

// Allocates zero-filled raw section buffers of the given sizes in the
// order speed, engine, 24-hour (a size of 0 leaves the buffer absent).
// Returns 0, or 9030 at the first allocation that fails; buffers already
// allocated stay until fnDataExpand_FreeMem.
[[nodiscard]] Status fnDataExpand_GetMem(std::uint32_t speed_size, std::uint32_t engine_size,
                                         std::uint32_t day24_size);

// Releases the raw section buffers that exist.
void fnDataExpand_FreeMem();

}  // namespace mvra

#endif  // MVRA_EXPAND_DATA_EXPAND_H_
