// What import prints: the summary of what it brought in (whose card, which
// days, how many operations and day files, what it replaced or set aside,
// the findings), then every record file written, operations apart from
// day files, then the older copies of the same operations it replaced
// (removed) and those it kept because a person edited them; as lines or
// as one JSON object with the status.
#ifndef MVRA_APP_RENDER_IMPORT_LIST_H_
#define MVRA_APP_RENDER_IMPORT_LIST_H_

#include <cstdint>

#include "app/output/io.h"
#include "app/session/import_outcome.h"
#include "app/session/import_summary.h"
#include "app/session/master_names.h"

namespace mvra::app {

// `summary` is SummariseImport's of `o`; null when nothing was saved.
void PrintImportOutcome(const Output& io, const ImportOutcome& o, const ImportSummary* summary,
                        const NoMatchTexts& no_match, std::int32_t status, bool as_json);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_IMPORT_LIST_H_
