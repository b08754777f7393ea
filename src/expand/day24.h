// 24-hour data: a stream of 2-byte speed samples in groups that carry a
// time, a driver and a car. Multi-byte records carry a marker in every
// even byte and their data in the odd bytes.
#ifndef MVRA_EXPAND_DAY24_H_
#define MVRA_EXPAND_DAY24_H_

#include "base/bytes.h"
#include "base/status.h"

namespace mvra {

struct ExpandState;

// Decodes a 24-hour stream that begins with a start marker into the
// series of `x`; with `with_table`, builds the day table over it first.
// Returns 0, 2500 (a record the grammar does not allow where it stands),
// 3501 or 9030. A record cut off by the end of the stream ends the stream.
Status fn24HDataExpand(ExpandState& x, Bytes stream, bool with_table);

// Splits a 24-hour stream into day entries in the block index object of
// `x`: a new entry at each group dated another day than the group before
// it, or earlier on the same day. Entries past the table's 1,024 stay in
// the last one. Returns 0, 2500, 3501 (no start marker at an even offset)
// or 9030.
[[nodiscard]] Status fn24HDayTable(ExpandState& x, Bytes stream);

}  // namespace mvra

#endif  // MVRA_EXPAND_DAY24_H_
