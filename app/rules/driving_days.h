// A driver's driving per day over the records the check keeps, as the
// daily and weekly rules and the report's day pages count it.
#ifndef MVRA_APP_RULES_DRIVING_DAYS_H_
#define MVRA_APP_RULES_DRIVING_DAYS_H_

#include <span>

#include "app/rules/record_check.h"
#include "app/rules/rules.h"

namespace mvra::app {

// One driver's driving per day over `records` (the driver's, in time
// order): the records' driving added up, but never more on a day than the
// time the records cover on it, each half-second once. Records of a driver
// that overlap are suspect data (a driver is in one vehicle at a time);
// this keeps their figures possible: no more driving than binding time.
rules::DrivingDays DriverDrivingDays(std::span<const RecordCheck* const> records);

}  // namespace mvra::app

#endif  // MVRA_APP_RULES_DRIVING_DAYS_H_
