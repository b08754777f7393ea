// The recordings the decoder benchmarks time and the reference tests
// check, made from fixed shapes and seeds so that every run decodes the
// same bytes.
#ifndef MVRA_SIM_RECORDINGS_H_
#define MVRA_SIM_RECORDINGS_H_

#include <cstdint>

#include "profile.h"
#include "streams.h"

namespace sim {

inline constexpr std::uint32_t kRecordingDayStart = 19675u * 86400u;  // 2023-11-14 00:00:00

// About 15 days of operations of 700 minutes with 45-minute pauses from
// kRecordingDayStart, as many as one decode's series holds; the vehicle
// stands most of the time (long constant runs and gaps).
Profile FifteenDays();

// Fleet days: three trips of four hours a day with stands of up to 20
// minutes (engine idling), off between trips; about 10 hours of driving a
// day (seed 2). `DrivingShape{}` is the around-the-clock driving.
DrivingShape FleetDays();

// One operation over the whole day of kRecordingDayStart, without gaps:
// a full day of 24-hour data.
Profile OneFullDay();

}  // namespace sim

#endif  // MVRA_SIM_RECORDINGS_H_
