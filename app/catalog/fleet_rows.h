// What head office reads of the catalog server: every office's catalogued
// records (basic info, figures, rule data and the findings of each record
// alone), listed, totalled and checked as list and check do it over the
// local catalog. Nothing here opens a file: a path the server gives names
// a file in the office that has it, for people to read, and is never
// opened, statted or decoded.
#ifndef MVRA_APP_CATALOG_FLEET_ROWS_H_
#define MVRA_APP_CATALOG_FLEET_ROWS_H_

#include <map>
#include <string>
#include <vector>

#include "app/catalog/catalog.h"
#include "app/catalog/listing.h"
#include "app/rules/record_check.h"
#include "app/session/record_set.h"

namespace mvra::app {

struct FleetRows {
  // By office name (UTF-8, as the server holds it): the office's rows.
  std::map<std::string, std::vector<CatalogEntry>> offices;
};

// Whether `name` may name an office in a filter: 1 to 64 bytes of letters,
// digits, '-', '_' and '.'. What the server holds is shown whatever it is;
// this only bounds what a request may ask for.
bool IsOfficeName(const std::string& name);

struct FleetListing {
  std::vector<const CatalogEntry*> rows;  // into the FleetRows given: by office, then start
  std::vector<std::string> offices;       // the office of each row
  LeftOut left_out;  // rows of one operation held twice by an office; unreadable files
};

// The rows `filter` takes of `office` ("" for every office), each
// operation once per office: of an office's rows with the same start,
// driver, car and end, the first by path.
FleetListing ListFleet(const FleetRows& fleet, const ListFilter& filter, const std::string& office);

struct OfficeTotals {
  std::string office;
  std::vector<RecordTotal> totals;
};
// TotalsBy of each office's rows of `listing`, by office.
std::vector<OfficeTotals> FleetTotalsBy(const std::string& by, const FleetListing& listing);

// One office's check.
struct OfficeCheck {
  std::string office;
  std::vector<RecordCheck> checked;
  int day_files = 0;  // 24-hour day files, left out of the check
  CheckOutcome outcome;
};
// Checks each office's rows of `listing` from the rule data the server
// holds: the rules over several records with `limits`, the findings of
// each record alone as its office made them. Those depend on the limits
// for a record alone, and remaking them needs the file: false with
// `error` (saying which limits to take) when `limits` differ there from a
// row's. A row without rule data (or with findings this mvra cannot
// read) is left out, in listing.left_out.unreadable with what to do.
bool CheckFleet(FleetListing& listing, const rules::Thresholds& limits,
                std::vector<OfficeCheck>* out, std::string* error);

// The findings of `checks` in order, with the office of each.
void FleetFindings(const std::vector<OfficeCheck>& checks, std::vector<FindingRow>* findings,
                   std::vector<std::string>* offices);

}  // namespace mvra::app

#endif  // MVRA_APP_CATALOG_FLEET_ROWS_H_
