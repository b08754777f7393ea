// The record file store: for every operation a companion ".org" file and a
// record file, then one record file (and companion) per day of 24-hour
// data, written into dated folders below the data folder and listed.
#ifndef MVRA_IMPORT_STORE_H_
#define MVRA_IMPORT_STORE_H_

#include "base/status.h"
#include "import/recording.h"

namespace mvra {

// Runs over the operation list of ctx.im, then the 24-hour phase: a record
// file for every operation and every day of `rec`. Paths that do not fit
// the saved-path list are kept as unlisted (AddSavedPath). Returns 0, 3000, 3001, 3002, 9030
// or the status of a decode that failed with anything but 3501, from
// either phase. 24-hour data that cannot be taken apart into days sets its
// bit in ImportState::unsaved_files. Every file written is whole and
// flushed, and its folders are flushed, before this returns.
[[nodiscard]] Status StoreRecordFiles(const ImportContext& ctx, const LoadedRecording& rec);

}  // namespace mvra

#endif  // MVRA_IMPORT_STORE_H_
