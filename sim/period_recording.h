// Recordings whose totals by day, ISO week and month are known, for the
// working time by period and the driver x day matrix.
//
// YearEndRecording: driver kYearEndDriver, each operation a drive at
// 60 km/h and a one-minute stop, engine off:
//   2020-12-30 (Wed, week 2020-W53) 08:00:00 in car kYearEndCarA: drive 1 h.
//   2020-12-31 (Thu, 2020-W53) 08:00:00 in car A: drive 1 h; 18:00:00 in
//                car A: drive 30 min. Binding 08:00:00 to 18:31:00.
//   2021-01-01 (Fri, still 2020-W53) 08:00:00 in car kYearEndCarB: drive 1 h.
//   2021-01-04 (Mon, 2021-W01) 08:00:00 in car B: drive 1 h, then 30 s at
//                120 km/h (a speeding finding from 09:00:00).
// Rests: 22:59:00 before 12-31, 13:29:00 before 01-01, 70:59:00 before 01-04.
//
// MonthRecording: April 2024, days 1 to 12, in car kMonthCar. Each day
// driver kMonthDriverAt works 00:10:00 to 23:50:00 and driver
// kMonthDriverOver 00:25:00 to 00:05:00 the next morning, each in two
// ten-minute operations: 23:40:00 of binding time a day, 284 h in the
// month. On the last day the later driver's work ends half a second later,
// so that his month is just over 284 h and the other's exactly 284 h.
#ifndef MVRA_SIM_PERIOD_RECORDING_H_
#define MVRA_SIM_PERIOD_RECORDING_H_

#include <cstdint>

#include "profile.h"

namespace sim {

inline constexpr std::uint32_t kYearEndDriver = 31111111;
inline constexpr std::uint32_t kYearEndCarA = 3001;
inline constexpr std::uint32_t kYearEndCarB = 3002;
inline constexpr std::uint32_t kMonthDriverAt = 41111111;
inline constexpr std::uint32_t kMonthDriverOver = 42222222;
inline constexpr std::uint32_t kMonthCar = 4001;

Profile YearEndRecording();
Profile MonthRecording();

}  // namespace sim

#endif  // MVRA_SIM_PERIOD_RECORDING_H_
