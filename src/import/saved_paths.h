// The saved-path list: the record files written by the last import.
#ifndef MVRA_IMPORT_SAVED_PATHS_H_
#define MVRA_IMPORT_SAVED_PATHS_H_

#include <cstdint>
#include <string_view>

#include "base/status.h"
#include "import/import_state.h"

namespace mvra {

// Clears the list and the unlisted paths.
void ClearSavedPaths(ImportState& im);

// Adds a path (cut to 259 bytes). Returns 0, or 1 when the list already
// holds 128 paths: the path is then kept among the unlisted ones.
Status AddSavedPath(ImportState& im, std::string_view path);

// Copies saved path `lNum` (1 to the count) into `pszDataPath` (260
// bytes). Returns 0 for the last path, 11 when more follow, 9020 (the
// library is not open), 10 (no path saved) or 8000 (`lNum` out of range,
// or `pszDataPath` null).
[[nodiscard]] Status fnGetSavedPath(const ImportState& im, bool library_open, std::int32_t lNum,
                                    char* pszDataPath);

// The import time: local clock as seconds since 1970 (no time-zone
// conversion) into ImportState::lReadTime. Keeps the previous value when
// the clock reads 2040 or later (2147516048 seconds and above do not fit
// the record files' time fields).
void TakeImportTime(ImportState& im);

}  // namespace mvra

#endif  // MVRA_IMPORT_SAVED_PATHS_H_
