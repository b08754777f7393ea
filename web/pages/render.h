// The pages as pure functions from what the core and the API documents
// give to HTML (each the body of PageDocument). The data is gathered by
// the routes (routes.cc); here every figure is only formatted, never
// computed, and every text is escaped.
#ifndef MVRA_WEB_PAGES_RENDER_H_
#define MVRA_WEB_PAGES_RENDER_H_

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/rules/periods.h"
#include "app/rules/record_check.h"
#include "app/session/expansion.h"
#include "app/session/master_names.h"
#include "app/session/record_events.h"

namespace mvra::web {

using Json = nlohmann::json;

// The start page: a tile per page.
std::string RenderStart();

// The login form; `next` is the page to go to after it (a path of this
// server, else "/").
std::string RenderLogin(const std::string& next);

// A card reader slot as GET /api/v1/cards/{slot} answered it.
struct SlotView {
  int slot = 1;
  int status = 0;  // the route's HTTP status
  Json doc;        // its document (the card's directory, or {"error": ...})
};

// This evening: per slot the card (its driver, how many files it holds),
// an Import button with a progress bar, and a place for the result.
std::string RenderEvening(const std::vector<SlotView>& slots, const app::NoMatchTexts& no_match);

// The records page's query: driver and car (a code or part of a name) and
// the window, as the API takes them; the sort column and order.
struct RecordsQuery {
  std::string driver, car, from, to;
  // With a catalog server (`fleet`): "" for this office's own records,
  // "all" or an office's name for what the server holds.
  std::string office;
  bool fleet = false;
  std::string sort = "start";  // start, driver, car, distance, max_speed, running_time, longest
  bool descending = false;
  std::size_t page = 1;        // of the records table, counted from 1
};

// The rows of a records table's page.
inline constexpr std::size_t kRecordsPageRows = 200;

// The inputs of a filter form: driver, car, from and to, with the query's
// values; with a catalog server, the office too.
std::string FilterInputs(const RecordsQuery& query);

// The rows of a records document (GET /api/v1/records) in the query's
// order (ties by start, then file).
std::vector<const Json*> SelectRecords(const Json& doc, const RecordsQuery& query);

// The records page: the filter form, then the table with sortable columns
// (plain links, so sorting and filtering work without JavaScript).
// `error` is what the API refused of the filter ("" for nothing).
// `doc` holds the rows of one page of the table (`page`, counted from 1,
// of `pages`), `total` the rows of the whole table (none: `doc` holds them all).
struct RecordsPageOf {
  std::size_t page = 1, pages = 1;
  std::optional<std::size_t> total;
};
std::string RenderRecords(const Json& doc, const RecordsQuery& query,
                          const app::NoMatchTexts& no_match, const std::string& error,
                          const RecordsPageOf& paging = {});

// A record's page.
struct RecordView {
  std::string id;
  app::RecordData data;  // the whole record's decode, with its distribution
  app::RecordEvent first_start, last_end;
  Json findings = Json::array();  // the check's findings that name this record
  Json backups;                   // GET .../backups, or null when it failed
  app::NoMatchTexts no_match;
};
std::string RenderRecord(const RecordView& view);

// The page of another office's record: what the catalog server holds of
// it (its records document row, GET /api/v1/records?office=, and the
// findings naming it), and which office has the file.
struct FleetRecordView {
  std::string office;
  std::string path;  // the office's own path of the file: shown only
  Json record;       // its row of the records document; null when the server no longer has it
  Json findings = Json::array();
  app::NoMatchTexts no_match;
};
std::string RenderFleetRecord(const FleetRecordView& view);

// The driver-and-day page: a chooser of driver and day, and the printable
// daily report `day_html`: the core's day page, with the day at a glance,
// the figures, the findings and the two approval stamp boxes labelled with
// the settings' LeftStamp and RightStamp.
struct DayView {
  std::string driver, date;   // as asked ("" when not yet chosen)
  // The drivers and days to choose from, as the records list them: each
  // driver's code with the name (UTF-8) of its first row (a day record's
  // row names none: code 0, no name), and every date.
  std::map<std::int64_t, std::string> drivers;
  std::set<std::string> dates;
  std::string day_html;       // the core's day section, "" when none
  std::string left_stamp, right_stamp;  // UTF-8, for the core's day section
  std::string error;
  app::NoMatchTexts no_match;
};
std::string RenderDay(const DayView& view);

// Check: the filter form, every rule of the document with the thresholds
// it was checked with (and, from `rules`, what the rule says and the
// options of check that change it), every finding of GET /api/v1/findings,
// and a link to the matrix of the same filter.
std::string RenderCheck(const Json& doc, const std::vector<app::RuleLine>& rules,
                        const RecordsQuery& query, const app::NoMatchTexts& no_match,
                        const std::string& error);

// The totals page's query: the filter, by driver or car, per day, week or
// month, as GET /api/v1/totals takes them.
struct TotalsQuery {
  RecordsQuery filter;
  std::string by = "driver";
  std::string per = "day";
};
// The API's query of it, the values given only.
std::string TotalsApiQuery(const TotalsQuery& query);

// Totals: the filter form with by and per, the rows of a totals document
// (GET /api/v1/totals) and its total row, and the links to the same rows
// as CSV and JSON.
std::string RenderTotals(const Json& doc, const TotalsQuery& query,
                         const app::NoMatchTexts& no_match, const std::string& error);

// The driver x day matrix of a period: the filter form, the matrix (the
// core's table), the findings its marks stand for, and the link to its CSV.
struct MatrixView {
  RecordsQuery filter;
  app::DayMatrix matrix;
  std::string table_html;  // app::MatrixHtml of `matrix`
  std::string error;
  app::NoMatchTexts no_match;
};
std::string RenderMatrix(const MatrixView& view);

// Card: per slot the card, the initialisation form (force asks once more)
// and the restore of a saved image (`images`: GET /api/v1/images).
std::string RenderCard(const std::vector<SlotView>& slots, const Json& images,
                       const app::NoMatchTexts& no_match);

// Housekeeping: the records past SavePeriod (GET /api/v1/prune) with the
// archive form and its confirmation step, and the names the masters would
// change (GET /api/v1/names) with the button that writes them.
struct HousekeepingView {
  Json prune;                  // the document, or {"error": ...}
  int prune_status = 0;
  Json names;
  int names_status = 0;
  std::string default_archive; // UTF-8: the archive folder when the clerk names none
};
std::string RenderHousekeeping(const HousekeepingView& view);

// A master file and what the records use that it lacks.
struct MasterView {
  std::string what;  // "the crew master"
  std::string path;  // UTF-8
  bool present = false;
  std::vector<std::string> warnings;  // UTF-8 sentences
  std::vector<std::string> lacking;   // "CODE" of the codes records use that it lacks
};

// Settings: the settings document (as mvra settings --json prints it, its
// passwords masked there), then the masters.
std::string RenderSettings(const std::string& ini, const Json& settings,
                           const std::vector<MasterView>& masters, const std::string& note);

// A record's findings (the findings of report --json or of the catalog
// server) as the table a record page shows.
std::string FindingsTable(const Json& findings);

// A record's driver or car as tables show it: "CODE NAME", a no-match
// text in words; `name` UTF-8 as a JSON document holds it.
std::string ShownCrew(const app::NoMatchTexts& no_match, app::Master master, std::int64_t code,
                      const std::string& name);

}  // namespace mvra::web

#endif  // MVRA_WEB_PAGES_RENDER_H_
