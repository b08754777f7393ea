// Which records a command over many takes: --driver CODE, --car CODE and
// the window of --from and --to, read the same way by check, list and the
// HTML report.
#ifndef MVRA_APP_OPTIONS_RECORD_FILTER_H_
#define MVRA_APP_OPTIONS_RECORD_FILTER_H_

#include <string>

#include "app/options/args.h"
#include "mvra.h"

namespace mvra::app {

struct RecordFilter {
  long long driver = -1;  // a driver code, or -1 for any
  long long car = -1;     // a car code, or -1 for any
  MVRA_RANGE_TIME range{};

  // The driver and car of `info` are those asked for.
  bool TakesCrew(std::int64_t driver_code, std::int64_t car_code) const;
  // TakesCrew, and the operation of `info` overlaps the window.
  bool Takes(const OptData_BasicInfo& info) const;
};

// The options of RecordFilter. False with `error` for a bad value.
bool ParseRecordFilter(const ParsedArgs& parsed, RecordFilter* filter, std::string* error);

}  // namespace mvra::app

#endif  // MVRA_APP_OPTIONS_RECORD_FILTER_H_
