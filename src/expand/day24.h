// 24-hour data: a stream of 2-byte speed samples in groups that carry a
// time, a driver and a car.
#ifndef MVRA_EXPAND_DAY24_H_
#define MVRA_EXPAND_DAY24_H_

#include "base/bytes.h"
#include "base/status.h"

namespace mvra {

// Decodes a 24-hour stream that begins with a start marker into the
// series; with `with_table`, builds the day table over it first. Returns
// 0, 2500, 3501 or 9030.
Status fn24HDataExpand(Bytes stream, bool with_table);

// Splits a 24-hour stream into day entries in the block index object.
// Returns 0, 2500, 3501 or 9030.
Status fn24HDayTable(Bytes stream);

}  // namespace mvra

#endif  // MVRA_EXPAND_DAY24_H_
