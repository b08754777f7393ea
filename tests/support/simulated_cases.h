// Simulated recordings that the decoder tests run twice: once against what
// the profile says the decode gives, once against the plain decoders kept
// beside them.
#ifndef MVRA_TESTS_SUPPORT_SIMULATED_CASES_H_
#define MVRA_TESTS_SUPPORT_SIMULATED_CASES_H_

#include "profile.h"
#include "streams.h"

namespace mvra::test {

struct SimulatedCase {
  const char* what;
  sim::ProfileShape shape;
  sim::Day24Options options = {};  // for a 24-hour stream
};

// Speed and engine streams.
inline const SimulatedCase kWithGaps = {"three operations with gaps", {}};
inline const SimulatedCase kHalfSecondStarts = {
    "half-second starts", {.operations = 4, .half_second_start = true, .seed = 7}};
inline const SimulatedCase kOverMidnight = {
    "over midnight", {.operations = 5, .start_seconds = 1700000000 - 3 * 3600,
                      .drive_minutes = 90, .pause_minutes = 5, .seed = 11}};

// 24-hour streams.
inline const SimulatedCase kPlainGroups = {"plain groups", {}, {}};
inline const SimulatedCase kExtraBlocksAndFill = {
    "extra blocks and fill", {.seed = 4}, {.extra_block = true, .fill_bytes = 10}};

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_SIMULATED_CASES_H_
