// The window of --from and --to, read the one way every command reads it.
#ifndef MVRA_APP_OPTIONS_RANGE_H_
#define MVRA_APP_OPTIONS_RANGE_H_

#include <cstdint>
#include <string>

#include "app/options/args.h"
#include "mvra.h"

namespace mvra::app {

inline constexpr const char* kFromOption = "--from";
inline constexpr const char* kToOption = "--to";

// The window of --from and --to as the library takes it. Each is a time
// as ParseTime reads it, or a date alone (YYYY-MM-DD): as --from the
// start of that day, as --to its end (23:59:59.5), so that
// "--from D --to D" is the whole day D. Without either the range is all
// zero: nothing is clipped. One alone leaves the other end open (1 and
// 2^31 - 1 seconds). False, with what to type in *error, for a value that
// is neither or a --from after --to.
bool ParseRange(const ParsedArgs& parsed, MVRA_RANGE_TIME* range, std::string* error);

// Whether `range` (from ParseRange) leaves nothing out.
inline bool IsWholeRange(const MVRA_RANGE_TIME& range) { return range.lStart == 0; }

// Ends of the range as positions (seconds * 2 + the half-second flag);
// the whole range gives 0 to 2^32 - 1.
std::uint32_t RangeFrom(const MVRA_RANGE_TIME& range);
std::uint32_t RangeTo(const MVRA_RANGE_TIME& range);

// Whether data from position `start` to `end` (both inside it) shares a
// moment with the range.
bool Overlaps(const MVRA_RANGE_TIME& range, std::uint32_t start, std::uint32_t end);
// Overlaps for whole seconds, as a record's basic info gives its start and
// end: the end second counts whole.
bool OverlapsSeconds(const MVRA_RANGE_TIME& range, std::int64_t start, std::int64_t end);

}  // namespace mvra::app

#endif  // MVRA_APP_OPTIONS_RANGE_H_
