// A calendar date option (--start): "YYYY-MM-DD" on the recorder's clock.
#ifndef MVRA_APP_OPTIONS_DATE_H_
#define MVRA_APP_OPTIONS_DATE_H_

#include <cstdint>
#include <string>

namespace mvra::app {

// The seconds of 00:00:00 of the date `text` ("2024-04-01"), a real date
// from 2000-01-01 to 2037-12-31 (the recorder's clock ends in January
// 2038); false for anything else.
bool ParseDate(const std::string& text, std::uint32_t* day_start);

}  // namespace mvra::app

#endif  // MVRA_APP_OPTIONS_DATE_H_
