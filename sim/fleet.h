// An office's fleet over some weeks: drivers of a duty (work_day.h) each
// with their days off, cars shared between them, one driver to a car at a
// time and 30 minutes between two drivers, every car's odometer running
// on from one of its operations to the next whoever drives. Each driver's
// operations fill one card per two weeks.
//
// Rule breaks come at realistic rates and are listed where they fall:
// about one long-haul day in twenty over the daily driving limit (a long
// day beside two full ones), about one long-haul or regional day in thirty
// with a break too short, about one day in thirty after a rest too short.
// Usual days keep every rule with a margin. On request an overlap (the
// same driver in two cars at once, the second operation on a card of its
// own) and an odometer gap (a car starting further on than it stopped).
// The same shape always gives the same fleet.
#ifndef MVRA_SIM_FLEET_H_
#define MVRA_SIM_FLEET_H_

#include <cstdint>
#include <string>
#include <vector>

#include "profile.h"
#include "work_day.h"

namespace sim {

struct FleetShape {
  int drivers = 6;
  int cars = 4;
  int weeks = 2;
  std::uint32_t seed = 1;
  std::uint32_t first_day = 1711929600;  // 00:00 of the first day (2024-04-01)
  bool mixed = false;                    // drivers and cars take the duties in turn
  Duty duty = Duty::kRegional;           // without `mixed`: everyone's
  bool plant_overlap = false;
  bool plant_odometer_gap = false;
};

inline constexpr int kMaxFleetDrivers = 200;
inline constexpr int kMaxFleetCars = 200;
inline constexpr int kMaxFleetWeeks = 26;
inline constexpr int kCardDays = 14;  // the days one card holds (one decode: 15)

struct FleetDriver {
  std::uint32_t code = 0;
  std::string name;  // UTF-8
  Duty duty = Duty::kRegional;
};

struct FleetCar {
  std::uint32_t code = 0;
  std::string name;  // UTF-8
  Duty duty = Duty::kRegional;
  std::uint32_t first_odometer = 0;  // distance units
};

struct FleetCard {
  std::uint32_t driver = 0;
  std::uint32_t first_day = 0;  // 00:00 of the first day of its period
  std::string file;             // "D<driver>-<YYYYMMDD>.img", "-spare" for an overlap's card
  Profile profile;
};

// A rule broken on purpose, as a check over the fleet's records finds it.
struct Planted {
  std::string rule;          // "daily-driving", "continuous-driving", "rest",
                             // "overlapping-records", "unrecorded-distance"
  std::uint32_t driver = 0;
  std::uint32_t car = 0;     // of the record the finding belongs to
  std::uint32_t start = 0;   // position
  std::uint32_t end = 0;     // position, inclusive
  // overlapping-records: the other car; unrecorded-distance: odometers in
  // distance units where the car's previous record ended and where this
  // one starts.
  std::uint32_t other_car = 0;
  std::uint32_t odometer_before = 0;
  std::uint32_t odometer_after = 0;
};

struct Fleet {
  std::vector<FleetDriver> drivers;
  std::vector<FleetCar> cars;
  std::vector<FleetCard> cards;
  std::vector<Planted> planted;  // by driver, then time
};

Fleet MakeFleet(const FleetShape& shape);

// The fleet's files, besides the card images: the crew master and the car
// master as the library reads them (code page 932, CR LF; empty when a
// name cannot be written so) and fleet.json (UTF-8) with the shape, the
// drivers, cars, cards and every planted break, times as
// "YYYY-MM-DDTHH:MM:SS[.5]".
std::string CrewMasterText(const Fleet& fleet);
std::string CarMasterText(const Fleet& fleet);
std::string FleetJson(const Fleet& fleet, const FleetShape& shape);

}  // namespace sim

#endif  // MVRA_SIM_FLEET_H_
