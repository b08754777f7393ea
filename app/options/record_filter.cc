#include "app/options/record_filter.h"

#include "app/options/range.h"

namespace mvra::app {

bool RecordFilter::TakesCrew(std::int64_t driver_code, std::int64_t car_code) const {
  return (driver < 0 || driver_code == driver) && (car < 0 || car_code == car);
}

bool RecordFilter::Takes(const OptData_BasicInfo& info) const {
  return TakesCrew(info.lDriverCode, info.lCarCode) &&
         OverlapsSeconds(range, info.lRecStartTime, info.lRecEndTime);
}

bool ParseRecordFilter(const ParsedArgs& parsed, RecordFilter* filter, std::string* error) {
  if (parsed.Has("--driver") &&
      !ParseNumber(parsed.Get("--driver", ""), 0, 99999999, &filter->driver)) {
    return *error = "--driver is a code of 0 to 99999999", false;
  }
  if (parsed.Has("--car") && !ParseNumber(parsed.Get("--car", ""), 0, 99999999, &filter->car)) {
    return *error = "--car is a code of 0 to 99999999", false;
  }
  return ParseRange(parsed, &filter->range, error);
}

}  // namespace mvra::app
