// What a decode of the simulated streams should give, worked out from the
// profile alone: one sample per half-second with speed, engine revolutions
// and the running distance, and a summary per operation.
//
// Distance of the speed stream: each sample adds (speed * 100 / 72 +
// remainder) / 1000 units, the remainder (0-999) carried on; the running
// distance never passes the next multiple of 100 on its own (it waits at 99,
// 199, ...) and a distance mark lifts it to that multiple and clears the
// remainder. The running distance and the remainder run on across gaps and
// blocks; gap samples have speed 0, engine 0 and hold the distance.
// Distance of the 24-hour stream: the same sum without the hold and without
// marks.
#ifndef MVRA_SIM_EXPECTED_H_
#define MVRA_SIM_EXPECTED_H_

#include <cstdint>
#include <vector>

#include "profile.h"
#include "streams.h"

namespace sim {

struct ExpectedSample {
  std::uint16_t speed = 0;
  std::uint16_t engine = 0;
  std::uint32_t distance = 0;
  bool mark = false;  // the recorder set a distance mark on this sample
};

struct ExpectedOperation {
  std::uint32_t start_position = 0;  // of the block header's time value
  std::uint32_t end_position = 0;    // after the last sample
  std::uint32_t start_seconds = 0;   // half-second flag dropped
  std::uint32_t end_seconds = 0;     // end_position / 2
  // Start odometer plus the distance counted over this block alone (from 0).
  std::uint32_t end_distance = 0;
  std::uint32_t driver_code = 0;
  std::uint32_t car_code = 0;
  std::uint32_t serial = 0;
  std::uint16_t tag = 0;
  std::uint32_t marks = 0;           // distance marks in the block
  std::uint32_t max_speed = 0;
};

struct Expected {
  // samples[i] stands for position first_position + i, from the first
  // operation's first sample to the last operation's last sample.
  std::uint32_t first_position = 0;
  std::vector<ExpectedSample> samples;
  std::vector<ExpectedOperation> operations;

  // The decoder's series starts at the day of the first sample; samples[i]
  // is series index FirstIndex() + i.
  std::uint32_t BasePosition() const { return first_position - first_position % kHalfSecondsPerDay; }
  std::uint32_t FirstIndex() const { return first_position % kHalfSecondsPerDay; }
  std::uint32_t EndPosition() const {
    return first_position + static_cast<std::uint32_t>(samples.size());
  }
  // The sample at `position`, or null outside [first_position, EndPosition()).
  const ExpectedSample* At(std::uint32_t position) const;
};

// A decode of the whole speed stream and engine stream of `profile`, no
// range applied. `profile` must pass CheckProfile.
Expected ExpectSpeed(const Profile& profile);

// A decode of the whole 24-hour stream (engine values 0; operations filled
// per operation with positions, codes and the 24-hour distance).
Expected ExpectDay24(const Profile& profile);

}  // namespace sim

#endif  // MVRA_SIM_EXPECTED_H_
