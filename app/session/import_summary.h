// What an import brought in, for the clerk: whose card, which days, how
// many operations and day files, what it replaced or set aside, and what
// the rules find in the records it wrote.
#ifndef MVRA_APP_SESSION_IMPORT_SUMMARY_H_
#define MVRA_APP_SESSION_IMPORT_SUMMARY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "app/catalog/rule_cache.h"
#include "app/output/io.h"
#include "app/rules/record_check.h"
#include "app/session/import_outcome.h"
#include "app/session/record_set.h"

namespace mvra::app {

struct CrewName {
  std::int32_t code = 0;
  std::string name;  // code page 932: the current master's, else the record's own
};

struct ImportSummary {
  bool from_card = false;
  CrewName card_driver;                 // from the card's management block (from_card)
  std::vector<CrewName> drivers;        // of the operations written, by code
  std::vector<std::string> days;        // "YYYY-MM-DD" of the date folders written
  std::vector<std::string> operations;  // paths of the operation files written, as listed
  std::vector<std::string> day_files;   // paths of the 24-hour day files written
  std::vector<std::string> replaced;    // older copies removed
  std::vector<std::string> kept;        // older copies left in place (edited by hand)
  std::vector<Duplicate> set_aside;     // files written that another copy stands for
  std::vector<FindingRow> findings;     // of the records written, checked together
  LeftOut left_out;                     // files written that could not be read back
};

// The card driver code of the card in `slot` (reader `rw`) before its
// import; -1 when it cannot be read.
std::int32_t CardDriverCode(std::int32_t rw, std::int32_t slot);

// The summary of an import of `outcome` (the library must be open):
// `card_driver` is CardDriverCode's, or -1 for a saved data file. The
// records are checked with the default limits, each operation once (an
// edited older copy that was kept counts before the copy written now).
// A record in `catalogued` (CatalogRecordsChanged's, of the same files) is
// taken from there as check takes it; the others are decoded.
ImportSummary SummariseImport(const Output& io, const char* command,
                              const ImportOutcome& outcome, std::int32_t card_driver,
                              const CachedRecords& catalogued = {});

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_IMPORT_SUMMARY_H_
