// What list shows of the catalog's rows of a folder: each operation once,
// the rows the filter takes, and totals per driver, car or day.
#ifndef MVRA_APP_CATALOG_LISTING_H_
#define MVRA_APP_CATALOG_LISTING_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/catalog/catalog.h"
#include "app/options/record_filter.h"
#include "app/output/io.h"
#include "app/session/record_set.h"

namespace mvra::app {

struct ListFilter {
  RecordFilter records;      // driver, car and window (over the decoded data)
  bool day_records = false;  // 24-hour day records too (--24h)
};

// RecordFilter's options, --by driver|car|day and --24h. False with
// `error` for a bad value.
bool ParseListFilter(const ParsedArgs& parsed, ListFilter* filter, std::string* error);

// Whether `filter` takes the readable row `e` (its basic info and
// extent; no file is looked at).
bool ListTakes(const ListFilter& filter, const CatalogEntry& e);

struct Listing {
  std::vector<const CatalogEntry*> rows;  // into the entries given
  LeftOut left_out;
};

// Of `entries`, one row per operation that `filter` takes. An unreadable
// row is left out and said on err for `command`.
Listing ListEntries(const Output& io, const char* command,
                    const std::vector<CatalogEntry>& entries, const ListFilter& filter);

struct RecordTotal {
  std::string key;   // code or date
  std::string name;  // code page 932, of the latest record
  std::size_t records = 0;
  std::int64_t distance = 0;
  std::int64_t running_time = 0;  // half-seconds
  std::int32_t max_speed = 0;
  std::int32_t longest_driving = 0;  // half-seconds
  std::uint32_t first = 0xFFFFFFFFu;
  std::uint32_t last = 0;
};

// Totals of `rows` by "driver", "car" or "day", in key order.
std::vector<RecordTotal> TotalsBy(const std::string& by,
                                  std::span<const CatalogEntry* const> rows);

}  // namespace mvra::app

#endif  // MVRA_APP_CATALOG_LISTING_H_
