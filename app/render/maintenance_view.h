// What names --refresh and prune print: a line per record with what
// changes or where it goes, for people to read and scripts to parse.
#ifndef MVRA_APP_RENDER_MAINTENANCE_VIEW_H_
#define MVRA_APP_RENDER_MAINTENANCE_VIEW_H_

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "app/session/name_refresh.h"
#include "app/session/record_set.h"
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

// The records due for pruning as a JSON document:
//   {"folder": F, "save_period_days": N, "started_before": "YYYY-MM-DD",
//    "records": [{"file": F, "start": T, "files": [{"file": F, "to": T|null}, ...]}, ...],
//    "left_out": {...}}
// where "files" holds the record first and then the files that go with
// it, each with where it was moved ("to", null when it was not).
// With `archive` (not empty) the document adds "archive": A and
// "archived": [{"from": F, "to": T}, ...] of every file moved.
std::string DueRecordsJson(const std::string& folder, std::int32_t save_period,
                           const std::string& started_before, std::span<const DueRecord> due,
                           const LeftOut& left_out, const std::string& archive,
                           std::span<const ArchiveMove> moved);

// What names --refresh changes (or would, on a dry run) as a JSON document:
//   {"dry_run": B, "checked": N, "records": [{"file": F, "fields":
//    [{"field": NAME, "friendly": NAME, "before": S, "after": S}, ...],
//    "backup": F|null}, ...], "missing_masters": [F, ...]}
std::string NameRefreshJson(bool dry_run, std::size_t checked,
                            std::span<const NameRefresh> refreshed,
                            std::span<const std::string> missing_masters);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_MAINTENANCE_VIEW_H_
