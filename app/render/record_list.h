// What list prints: a table of record files with their figures, a table
// of totals per driver, car or day, or either as one JSON document.
#ifndef MVRA_APP_RENDER_RECORD_LIST_H_
#define MVRA_APP_RENDER_RECORD_LIST_H_

#include <cstdio>
#include <span>
#include <string>

#include "app/catalog/catalog.h"
#include "app/catalog/listing.h"
#include "app/session/current_masters.h"
#include "app/session/master_names.h"
#include "app/session/record_set.h"

namespace mvra::app {

// With day records among them (`kinds`), a column tells the two kinds
// apart.
// With `offices` (one per row) the first column is the office.
void PrintRecordRows(std::FILE* out, const NoMatchTexts& no_match, std::span<const CatalogEntry* const> rows, bool kinds,
                     std::span<const std::string> offices = {});

// With `offices` (one per total) the first column is the office.
void PrintRecordTotals(std::FILE* out, const NoMatchTexts& no_match, const std::string& by, std::span<const RecordTotal> totals,
                       std::span<const std::string> offices = {});

// The records (`by` empty) or their totals by `by`, with what was left out.
// With `ids` (one per row), each record begins with its "id". Names from
// `current` where it has the code, else as the records hold them. With
// `offices` (one per row, the rows by office: a fleet's listing) each
// record and each total has its "office", and the totals are each
// office's own.
std::string RecordListJson(const std::string& folder, const std::string& by,
                           std::span<const CatalogEntry* const> rows, const LeftOut& left_out,
                           std::span<const std::string> ids = {},
                           const CurrentMasters* current = nullptr,
                           std::span<const std::string> offices = {});

// A record's driver or car name as the listing gives it (code page 932):
// `current`'s where it has the code, else `held`, as the record holds it.
std::string ListedName(const CurrentMasters* current, Master master, std::int32_t code,
                       std::string held);

// The same rows as RecordListJson, as CSV (csv.h): a record's driver and
// car are driver_code, driver_name, car_code and car_name; a null is an
// empty field. With `offices`, as for RecordListJson, a last column
// "office".
std::string RecordListCsv(const std::string& by, std::span<const CatalogEntry* const> rows,
                          const CurrentMasters* current = nullptr,
                          std::span<const std::string> offices = {});

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_RECORD_LIST_H_
