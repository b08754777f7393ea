// The rule data the catalog holds, as check takes it: the records of the
// catalog that are the files as they are now stand in for their decode.
#ifndef MVRA_APP_CATALOG_RULE_CACHE_H_
#define MVRA_APP_CATALOG_RULE_CACHE_H_

#include <map>
#include <span>
#include <string>
#include <vector>

#include "app/catalog/catalog.h"
#include "app/options/args.h"
#include "app/options/record_filter.h"
#include "app/output/io.h"
#include "app/rules/record_check.h"
#include "app/session/record_set.h"

namespace mvra::app {

// A catalog entry with rule data; `fresh` when its stamp was found to be
// the file's own during this run.
struct CachedRecord {
  CatalogEntry entry;
  bool fresh = false;
};
// By catalog key.
using CachedRecords = std::map<std::string, CachedRecord>;

// The rule data the catalog holds for the names of the command line, after
// a refresh of the folders among them (which decodes only new or changed
// record files). Nothing when the catalog is not built in, cannot be
// opened, or the check's limits for the findings of a record alone differ
// from those the catalog's findings were made with: then every record is
// decoded.
CachedRecords LoadCachedRules(const Output& io, const char* command, const ParsedArgs& parsed,
                              const rules::Thresholds& limits);

// The catalogued rule data of `path` when it is that of the file as it is
// now; else null.
const CatalogEntry* CachedFor(const CachedRecords& cached, const std::string& path);
// One file per operation of `files`, as OnePerOperation(files) gives it:
// from the catalogued start times when `cached` holds every one of the
// files as it is now, so that only files sharing a start time are looked
// into; else looking into each.
RecordSet OnePerOperation(std::span<const std::string> files, const CachedRecords& cached);

// The window leaves the decoded record whole, so that a decode within it
// is the record's whole decode.
bool LeavesWhole(const CatalogEntry& e, const MVRA_RANGE_TIME& range);

// The records a check takes of `set`, each from the catalog where it holds
// the file as it is now and the window leaves the record whole, else
// decoded; 24-hour day files are counted apart.
struct CheckedRecords {
  std::vector<RecordCheck> checked;
  int day_files = 0;
  std::vector<std::string> day_file_paths;  // the day files counted in day_files
  LeftOut left_out;
};
CheckedRecords GatherChecks(const Output& io, const char* command, const RecordSet& set,
                            const RecordFilter& filter, const rules::Thresholds& limits,
                            const CachedRecords& cached);

// The checks of catalogued `rows` (a listing, its entries read with their
// rule data) with `limits`: from the rule data where it was made with the
// same limits for a record alone, else decoded whole; 24-hour day files
// are counted apart.
CheckedRecords ChecksOfEntries(const Output& io, const char* command,
                               std::span<const CatalogEntry* const> rows,
                               const rules::Thresholds& limits);

}  // namespace mvra::app

#endif  // MVRA_APP_CATALOG_RULE_CACHE_H_
