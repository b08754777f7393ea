// What names --refresh and prune print: a line per record with what
// changes or where it goes, for people to read and scripts to parse.
#ifndef MVRA_APP_RENDER_MAINTENANCE_VIEW_H_
#define MVRA_APP_RENDER_MAINTENANCE_VIEW_H_

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "app/session/name_refresh.h"
#include "app/session/record_archive.h"

namespace mvra::app {

// A path as the catalog keys it ('/' between parts), shown as this system
// spells paths ('\\' on Windows), escaped as ShowPath does.
std::string ShowRecordPath(const std::string& key);

// "FILE" then "  FIELD: BEFORE -> AFTER" for each field and, once written,
// "  kept as BACKUP".
void PrintNameRefresh(std::FILE* out, std::span<const NameRefresh> refreshed);

// "START  FILE" for each record due, then "  with FILE" for each file that
// goes with it; with `moved`, "  -> TARGET" for each file moved.
void PrintDueRecords(std::FILE* out, std::span<const DueRecord> due,
                     std::span<const ArchiveMove> moved);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_MAINTENANCE_VIEW_H_
