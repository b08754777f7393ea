// The one read of a record by a command over many records (check, the
// HTML report): its basic info first, so that a record the filter does not
// take is never decoded, then its decode in the window, each retried while
// an import beside the command holds the file.
#ifndef MVRA_APP_SESSION_RECORD_READ_H_
#define MVRA_APP_SESSION_RECORD_READ_H_

#include <string>

#include "app/options/record_filter.h"
#include "app/output/io.h"
#include "app/session/expansion.h"
#include "app/session/record_set.h"

namespace mvra::app {

enum class RecordRead {
  kTaken,   // decoded into the data
  kPassed,  // not taken: the filter does not take it, or it was gone when read
  kFailed,  // there but not readable: said on err and noted in the left-out
};

// Reads `path` for `command`: its basic info, passed over when `filter`
// does not take it, else its decode in the filter's window. A file that
// cannot be read is noted in `left_out` (see NoteNotRead).
RecordRead ReadFiltered(const Output& io, const char* command, const std::string& path,
                        const RecordFilter& filter, const DecodeOptions& options,
                        RecordData* data, LeftOut* left_out);

// The decode alone, of a record taken already.
RecordRead ReadInWindow(const Output& io, const char* command, const std::string& path,
                        const MVRA_RANGE_TIME& range, const DecodeOptions& options,
                        RecordData* data, LeftOut* left_out);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_RECORD_READ_H_
