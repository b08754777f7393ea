// The crew and car masters and fleet.json of a simulated fleet.
#include <cstdio>
#include <string>

#include "base/calendar.h"
#include "base/cp932_unicode.h"
#include "fleet.h"

namespace sim {
namespace {

// "YYYY-MM-DDTHH:MM:SS", ".5" for a half second.
std::string Iso(std::uint32_t position) {
  const std::uint32_t seconds = position / 2;
  std::int64_t y = 0;
  int m = 0, d = 0;
  mvra::CivilFromDays(seconds / 86400, &y, &m, &d);
  const std::uint32_t s = seconds % 86400;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02u:%02u:%02u%s", static_cast<int>(y), m, d,
                s / 3600, s / 60 % 60, s % 60, position % 2 != 0 ? ".5" : "");
  return text;
}

std::string Date(std::uint32_t seconds) { return Iso(seconds * 2).substr(0, 10); }

// Distance units as kilometres with two decimals.
std::string Km(std::uint32_t units) {
  char text[32];
  std::snprintf(text, sizeof text, "%u.%02u", units / 100, units % 100);
  return text;
}

// A JSON string of UTF-8 text made here (names, file names: no quotes,
// backslashes or control characters).
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The post a duty's drivers belong to.
const char* PostOf(Duty duty) {
  switch (duty) {
    case Duty::kLongHaul: return "長距離便";
    case Duty::kRegional: return "地場配送";
    case Duty::kCityBus: return "路線バス";
  }
  return "";
}

std::string MasterText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    std::string cp932;
    if (!mvra::Utf8ToCp932(line, &cp932)) return "";
    out += cp932 + "\r\n";
  }
  return out;
}

}  // namespace

std::string CrewMasterText(const Fleet& fleet) {
  std::vector<std::string> lines;
  for (const FleetDriver& d : fleet.drivers) {
    lines.push_back(std::to_string(d.code) + "," + d.name + ",," + PostOf(d.duty) + ",,1");
  }
  return MasterText(lines);
}

std::string CarMasterText(const Fleet& fleet) {
  std::vector<std::string> lines;
  for (const FleetCar& c : fleet.cars) lines.push_back(std::to_string(c.code) + "," + c.name);
  return MasterText(lines);
}

std::string FleetJson(const Fleet& fleet, const FleetShape& shape) {
  std::string out = "{\n";
  out += "  \"seed\": " + std::to_string(shape.seed) + ",\n";
  out += "  \"start\": " + Quoted(Date(shape.first_day)) + ",\n";
  out += "  \"weeks\": " + std::to_string(shape.weeks) + ",\n";
  out += "  \"profile\": " + Quoted(shape.mixed ? "mixed" : DutyName(shape.duty)) + ",\n";
  out += "  \"drivers\": [";
  for (std::size_t i = 0; i < fleet.drivers.size(); ++i) {
    const FleetDriver& d = fleet.drivers[i];
    out += std::string(i == 0 ? "" : ",") + "\n    {\"code\": " + std::to_string(d.code) +
           ", \"name\": " + Quoted(d.name) + ", \"profile\": " + Quoted(DutyName(d.duty)) + "}";
  }
  out += "\n  ],\n  \"cars\": [";
  for (std::size_t j = 0; j < fleet.cars.size(); ++j) {
    const FleetCar& c = fleet.cars[j];
    out += std::string(j == 0 ? "" : ",") + "\n    {\"code\": " + std::to_string(c.code) +
           ", \"name\": " + Quoted(c.name) + ", \"profile\": " + Quoted(DutyName(c.duty)) +
           ", \"odometer_km\": " + Km(c.first_odometer) + "}";
  }
  out += "\n  ],\n  \"cards\": [";
  for (std::size_t k = 0; k < fleet.cards.size(); ++k) {
    const FleetCard& c = fleet.cards[k];
    const Profile& p = c.profile;
    out += std::string(k == 0 ? "" : ",") + "\n    {\"file\": " + Quoted(c.file) +
           ", \"driver\": " + std::to_string(c.driver) + ", \"operations\": " +
           std::to_string(p.operations.size()) + ", \"first\": " +
           Quoted(Iso(p.operations.front().StartPosition())) + ", \"last\": " +
           Quoted(Iso(p.operations.back().EndPosition())) + "}";
  }
  out += "\n  ],\n  \"planted\": [";
  for (std::size_t k = 0; k < fleet.planted.size(); ++k) {
    const Planted& p = fleet.planted[k];
    out += std::string(k == 0 ? "" : ",") + "\n    {\"rule\": " + Quoted(p.rule) +
           ", \"driver\": " + std::to_string(p.driver) + ", \"car\": " + std::to_string(p.car) +
           ", \"day\": " + Quoted(Date(p.start / 2)) + ", \"start\": " + Quoted(Iso(p.start)) +
           ", \"end\": " + Quoted(Iso(p.end));
    if (p.rule == "overlapping-records") {
      out += ", \"other_car\": " + std::to_string(p.other_car);
    }
    if (p.rule == "unrecorded-distance") {
      out += ", \"previous_end_km\": " + Km(p.odometer_before) +
             ", \"start_km\": " + Km(p.odometer_after);
    }
    out += "}";
  }
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace sim
