// Recordings for checking the working-time and driving rules: each finding
// at a known time, and beside each one the same situation just inside the
// rule, so that a check must tell the two apart.
//
// Two drivers from 2024-04-01 (the recorder's clock), one after the other:
//
// Driver kRuleDriverA, car kRuleCarA:
//   day 1, 06:00:00  drive 2 h, stop 9:59, drive 2 h, stop 30 min, drive
//                    10 min: continuous driving of 4:09:59 (the short stop
//                    is no break), 06:00:00 to 10:09:58.5.
//   day 1, 11:30:00  drive 2 h, stop 10:00, drive 2 h, stop 30 min, drive
//                    10 min: exactly 4 h of continuous driving (no finding).
//                    The 40 minutes standing before it (the first
//                    operation's final stop and the time between the two)
//                    are a rest, so its driving does not add to the
//                    first operation's.
//   day 1, 19:00:00  speeding at 95 km/h for 10.5 s from 19:05:00 (a
//                    finding) and for 10 s from 19:10:10.5 (none); idling at
//                    700 rpm for 10:00.5 from 19:15:20.5 (a finding) and for
//                    10:00 later (none). The working day from 06:00:00 to
//                    this operation's end at 19:38:21 is 13:38:21 of binding
//                    time.
//   day 2, 05:00:00  drive 30 min, 5 s at 210 km/h (suspect data from
//                    05:30:00), drive 30 min: the rest before it is under
//                    11 h.
// Driver kRuleDriverB, car kRuleCarB, days 4 to 6 at 06:00:00: 10 h of
//   driving a day in stretches of 4 h, 4 h and 2 h with 30-minute breaks:
//   day 5 averages over 9 h with either neighbour (a finding); days 4 and 6
//   do not. Binding time 11:01, rests 12:59: no findings.
//
// Every operation ends with a one-minute stop, engine off. Cruising is
// 60 km/h at 1500 rpm; stops other than the idling ones have the engine off.
#ifndef MVRA_SIM_RULE_RECORDING_H_
#define MVRA_SIM_RULE_RECORDING_H_

#include <cstdint>

#include "profile.h"

namespace sim {

inline constexpr std::uint32_t kRuleDriverA = 11111111;
inline constexpr std::uint32_t kRuleDriverB = 22222222;
inline constexpr std::uint32_t kRuleCarA = 1001;
inline constexpr std::uint32_t kRuleCarB = 2002;
inline constexpr std::uint32_t kRuleFirstDay = 1711929600;  // 2024-04-01 00:00:00

Profile RuleRecording();

}  // namespace sim

#endif  // MVRA_SIM_RULE_RECORDING_H_
