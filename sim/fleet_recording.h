// The recording that `mvra simulate-card` puts on a card: a few working
// days of a small fleet. Each day two or three operations start in the
// morning, one after the other, each driven by one of three drivers in
// one of two cars, with stops, an ignition-off pause and varying speeds.
// The odometer runs on from one operation to the next. The same days and
// seed always give the same recording.
//
// Header-only so that the tests can rebuild the very recording a card
// image holds and check the application's figures against the simulator.
#ifndef MVRA_SIM_FLEET_RECORDING_H_
#define MVRA_SIM_FLEET_RECORDING_H_

#include <cstdint>

#include "profile.h"
#include "random.h"

namespace sim {

inline constexpr int kMaxSimulatedDays = 14;  // one decode covers 15 days
inline constexpr std::uint32_t kSimulatedFirstDay = 1711929600;  // 2024-04-01 00:00:00
inline constexpr std::uint32_t kSimulatedOtherDrivers[] = {23456789, 34567890};
inline constexpr std::uint32_t kSimulatedCars[] = {4321, 5678};

inline sim::Profile SimulatedRecording(int days, std::uint32_t seed, std::uint32_t driver_code) {
  sim::Random rng(seed);
  sim::Profile profile;
  std::uint32_t odometer = 100000 + rng.Below(50000);
  std::uint32_t serial = 1000;
  const std::uint32_t drivers[] = {driver_code, kSimulatedOtherDrivers[0], kSimulatedOtherDrivers[1]};
  for (int day = 0; day < days; ++day) {
    sim::ProfileShape shape;
    shape.operations = 2 + static_cast<int>(rng.Below(2));
    shape.start_seconds = kSimulatedFirstDay + static_cast<std::uint32_t>(day) * 86400 +
                          6 * 3600 + rng.Below(3600);
    shape.drive_minutes = 30 + rng.Below(30);
    shape.pause_minutes = 20 + rng.Below(40);
    shape.seed = seed * 1000u + static_cast<std::uint32_t>(day) + 1;
    sim::Profile one_day = sim::MakeProfile(shape);
    for (std::size_t k = 0; k < one_day.operations.size(); ++k) {
      sim::Operation op = one_day.operations[k];
      const std::size_t turn = static_cast<std::size_t>(day) + k;
      op.driver_code = drivers[turn % 3];
      op.car_code = kSimulatedCars[turn % 2];
      op.serial = serial++;
      op.tag = static_cast<std::uint16_t>(profile.operations.size() + 1);
      op.start_odometer = odometer;
      std::uint32_t units = 0;
      for (const sim::RecordedSample& s : sim::RecordSamples(op)) units += s.speed;
      odometer += units / 720;
      profile.operations.push_back(std::move(op));
    }
  }
  return profile;
}

}  // namespace sim

#endif  // MVRA_SIM_FLEET_RECORDING_H_
