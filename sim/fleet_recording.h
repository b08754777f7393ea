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
#include <iterator>
#include <vector>

#include "profile.h"
#include "random.h"

namespace sim {

inline constexpr int kMaxSimulatedDays = 14;  // one decode covers 15 days
inline constexpr std::uint32_t kSimulatedFirstDay = 1711929600;  // 2024-04-01 00:00:00
inline constexpr std::uint32_t kSimulatedOtherDrivers[] = {23456789, 34567890};
inline constexpr std::uint32_t kSimulatedCars[] = {4321, 5678};

// Who drives and which cars, for the same days: empty lists keep the two
// other drivers and the two cars above.
struct RecordingCrew {
  std::uint32_t first_day = kSimulatedFirstDay;  // 00:00 of the first day
  std::vector<std::uint32_t> other_drivers = {};  // take turns with the card's own driver
  std::vector<std::uint32_t> cars = {};
};

inline sim::Profile SimulatedRecording(int days, std::uint32_t seed, std::uint32_t driver_code,
                                       const RecordingCrew& crew) {
  sim::Random rng(seed);
  sim::Profile profile;
  std::uint32_t odometer = 100000 + rng.Below(50000);
  std::uint32_t serial = 1000;
  std::vector<std::uint32_t> drivers = {driver_code};
  if (crew.other_drivers.empty()) {
    drivers.insert(drivers.end(), std::begin(kSimulatedOtherDrivers),
                   std::end(kSimulatedOtherDrivers));
  } else {
    drivers.insert(drivers.end(), crew.other_drivers.begin(), crew.other_drivers.end());
  }
  const std::vector<std::uint32_t> cars =
      crew.cars.empty() ? std::vector<std::uint32_t>(std::begin(kSimulatedCars),
                                                     std::end(kSimulatedCars))
                        : crew.cars;
  for (int day = 0; day < days; ++day) {
    sim::ProfileShape shape;
    shape.operations = 2 + static_cast<int>(rng.Below(2));
    shape.start_seconds = crew.first_day + static_cast<std::uint32_t>(day) * 86400 +
                          6 * 3600 + rng.Below(3600);
    shape.drive_minutes = 30 + rng.Below(30);
    shape.pause_minutes = 20 + rng.Below(40);
    shape.seed = seed * 1000u + static_cast<std::uint32_t>(day) + 1;
    sim::Profile one_day = sim::MakeProfile(shape);
    for (std::size_t k = 0; k < one_day.operations.size(); ++k) {
      sim::Operation op = one_day.operations[k];
      const std::size_t turn = static_cast<std::size_t>(day) + k;
      op.driver_code = drivers[turn % drivers.size()];
      op.car_code = cars[turn % cars.size()];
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

inline sim::Profile SimulatedRecording(int days, std::uint32_t seed, std::uint32_t driver_code) {
  return SimulatedRecording(days, seed, driver_code, RecordingCrew{});
}

}  // namespace sim

#endif  // MVRA_SIM_FLEET_RECORDING_H_
