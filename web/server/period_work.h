// What the totals by period and the driver x day matrix are made from, as
// list --by --per and list --matrix make them: the records the filter
// takes (each operation once), their checks and the findings over them.
// Runs on the library thread (inside Context::Capture).
#ifndef MVRA_WEB_SERVER_PERIOD_WORK_H_
#define MVRA_WEB_SERVER_PERIOD_WORK_H_

#include <cstdint>
#include <map>
#include <string>

#include "app/catalog/listing.h"
#include "app/catalog/rule_cache.h"
#include "app/options/args.h"
#include "app/output/io.h"
#include "app/rules/record_check.h"

namespace mvra::web {

struct PeriodWork {
  std::string folder;           // the records' folder, as the catalog names it
  app::CheckedRecords records;  // the checks of the rows taken
  app::CheckOutcome outcome;    // the findings over them
  app::LeftOut left_out;        // of the listing
  bool any = false;             // the filter took some record
};

// The filter's query parameters (driver, car, from, to) read as list reads
// them. False with the message and the parameter it names for a value
// refused; the parameters given are the only ones read.
bool ReadPeriodFilter(const std::map<std::string, std::string>& query, const std::string& ini,
                      app::ParsedArgs* parsed, app::ListFilter* filter, std::string* why,
                      std::string* field);

// The work of `filter` over the catalog of `parsed`'s settings file with
// the check's default limits. The exit code of a command (messages on
// io.err).
int GatherPeriodWork(const app::Output& io, const char* command, const app::ParsedArgs& parsed,
                     const app::ListFilter& filter, PeriodWork* work);

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_PERIOD_WORK_H_
