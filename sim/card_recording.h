// The recording of one driver's card over consecutive working days of a
// duty (work_day.h): the card's own driver drives unless co-drivers take
// turns, one car whose odometer runs on from day to day. A long-haul card
// of a week or more holds a day over the daily driving limit now and then.
#ifndef MVRA_SIM_CARD_RECORDING_H_
#define MVRA_SIM_CARD_RECORDING_H_

#include <cstdint>
#include <vector>

#include "profile.h"
#include "work_day.h"

namespace sim {

struct CardShape {
  Duty duty = Duty::kRegional;
  int days = 3;
  std::uint32_t seed = 1;
  std::uint32_t first_day = 0;                 // 00:00 of the first day, seconds
  std::uint32_t driver = 12345678;
  std::vector<std::uint32_t> co_drivers = {};  // operations go round the crew
  std::uint32_t car = 4321;
};

Profile CardRecording(const CardShape& shape);

// Where a car's odometer stands before its first simulated operation, in
// distance units: 10,000 to 210,000 km, the same for the same car code.
std::uint32_t CarStartOdometer(std::uint32_t car);

// The earliest start of a usual working day after one that ended at
// `end_position`: a rest of 11 h 30 min.
inline constexpr std::uint32_t kUsualRestSeconds = 11 * 3600 + 30 * 60;

}  // namespace sim

#endif  // MVRA_SIM_CARD_RECORDING_H_
