// What import prints: every record file written, then the older copies
// of the same operations it replaced (removed) and those it kept because a
// person edited them; as lines or as one JSON object with the status.
#ifndef MVRA_APP_RENDER_IMPORT_LIST_H_
#define MVRA_APP_RENDER_IMPORT_LIST_H_

#include <cstdint>

#include "app/output/io.h"
#include "app/session/import_outcome.h"

namespace mvra::app {

void PrintImportOutcome(const Output& io, const ImportOutcome& o, std::int32_t status,
                        bool as_json);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_IMPORT_LIST_H_
