// Reader checks: whether a usable card is in the reader.
#ifndef MVRA_FRAME_READER_H_
#define MVRA_FRAME_READER_H_

#include <cstdint>

#include "base/status.h"

namespace mvra {

struct FrameState;

// True for the two slots a reader/writer has (1 and 2).
inline bool ValidSlot(std::int32_t slot) { return slot == 1 || slot == 2; }

// Checks for a usable card in `lSlot` (1 or 2) of the one reader/writer
// the library drives (`lRWNumber` is not used) and, when the driver can
// choose a slot, chooses it: every card call checks the card first, so the
// calls that follow read and write the slot checked. `frame` tells whether
// the library is open and holds the driver. Returns 0, 9020 (not open),
// 8000 (bad slot), 9010 (no driver), 1000 (no card, or the slot cannot be
// chosen) or 9040 (the driver's device error). Writes no log line.
[[nodiscard]] Status fnCardCheck(const FrameState& frame, std::int32_t lRWNumber,
                                 std::int32_t lSlot);

}  // namespace mvra

#endif  // MVRA_FRAME_READER_H_
