// Expansion of one record file of the data folder into the series, and
// the raw section buffers it reads the file's sections into.
#ifndef MVRA_EXPAND_DATA_EXPAND_H_
#define MVRA_EXPAND_DATA_EXPAND_H_

#include <cstdint>

#include "base/status.h"
#include "base/step_status.h"
#include "mvra.h"

namespace mvra {

struct ExpandState;

// Allocates the raw section buffers of `x` of the given sizes in the
// order speed, engine, 24-hour (a size of 0 leaves the buffer absent),
// without filling them: MVRA_DataExpand reads each whole from the record
// file, or puts zeros in the ones it does not.
// Returns 0, or 9030 at the first allocation that fails; buffers already
// allocated stay until fnDataExpand_FreeMem.
[[nodiscard]] Status fnDataExpand_GetMem(ExpandState& x, std::uint32_t speed_size,
                                         std::uint32_t engine_size, std::uint32_t day24_size);

// Releases the raw section buffers that exist.
void fnDataExpand_FreeMem(ExpandState& x);

// Where the speed and 24-hour sections of the file lie (offsets within its
// data part), as its section table gives them; `known` once a section
// table that names either section has been read.
struct SectionPlaces {
  bool known = false;
  std::uint32_t speed_offset = 0;
  std::uint32_t speed_size = 0;
  std::uint32_t day24_offset = 0;
  std::uint32_t day24_size = 0;
};

// Decodes the record file at `path` into the series of `x`: a 24-hour
// record file whole, an operation record file as its own basic info
// selects the blocks, clipped to `range`. The sections are read into the
// raw section buffers (which the caller releases first). Fills *places
// as soon as the section table is read, whatever follows.
StepStatus ExpandRecordFile(ExpandState& x, const char* path, const MVRA_RANGE_TIME& range,
                            SectionPlaces* places);

}  // namespace mvra

#endif  // MVRA_EXPAND_DATA_EXPAND_H_
