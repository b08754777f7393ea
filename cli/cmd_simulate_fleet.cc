// mvra simulate-fleet FOLDER: writes an office's simulated fleet for demos,
// benchmarks and tests: a card image per driver and two weeks, the crew
// and car masters that name them, and fleet.json, which says where the
// rule breaks were planted. Serve each image to the driver with
// VEXIO_CARD=IMAGE and import it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/options/date.h"
#include "app/output/output_writer.h"
#include "app/render/format.h"
#include "app/render/text.h"
#include "app/session/library.h"
#include "base/path.h"
#include "card_image.h"
#include "command.h"
#include "fleet.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--drivers", "--cars",    "--weeks", "--seed",
                                    "--start",   "--profile", "--plant"};
constexpr const char* kFlags[] = {kForceFlag};

struct Number {
  const char* option;
  long long low;
  long long high;
  int* value;
};

}  // namespace

int RunSimulateFleet(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("simulate-fleet");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one FOLDER expected");
  sim::FleetShape shape;
  for (const Number& n : {Number{"--drivers", 1, sim::kMaxFleetDrivers, &shape.drivers},
                          Number{"--cars", 1, sim::kMaxFleetCars, &shape.cars},
                          Number{"--weeks", 1, sim::kMaxFleetWeeks, &shape.weeks}}) {
    long long v = 0;
    if (!parsed.Has(n.option)) continue;
    if (!ParseNumber(parsed.Get(n.option, ""), n.low, n.high, &v)) {
      return UsageError(io, self, std::string(n.option) + " is " + std::to_string(n.low) +
                                      " to " + std::to_string(n.high));
    }
    *n.value = static_cast<int>(v);
  }
  long long seed = 1;
  if (parsed.Has("--seed") && !ParseNumber(parsed.Get("--seed", ""), 0, 0xFFFFFFFFll, &seed)) {
    return UsageError(io, self, "--seed is 0 to 4294967295");
  }
  shape.seed = static_cast<std::uint32_t>(seed);
  if (parsed.Has("--start") && !ParseDate(parsed.Get("--start", ""), &shape.first_day)) {
    return UsageError(io, self, "--start is a date YYYY-MM-DD from 2000-01-01 to 2037-12-31");
  }
  if (shape.first_day + std::uint64_t{7} * 86400 * static_cast<std::uint32_t>(shape.weeks) >
      0x7FFFFFFFu) {
    return UsageError(io, self, "the weeks from --start run past the recorder's clock (2038-01-19)");
  }
  const std::string profile = parsed.Get("--profile", "mixed");
  shape.mixed = profile == "mixed";
  if (!shape.mixed && !sim::DutyOfName(profile, &shape.duty)) {
    return UsageError(io, self, "--profile is long-haul, regional, city-bus or mixed");
  }
  for (const auto& [name, value] : parsed.sequence) {
    if (name != "--plant") continue;
    if (value == "overlap") {
      shape.plant_overlap = true;
    } else if (value == "odometer-gap") {
      shape.plant_odometer_gap = true;
    } else {
      return UsageError(io, self, "--plant is overlap or odometer-gap");
    }
  }

  const std::string& folder = parsed.positional[0];
  std::error_code ec;
  const std::filesystem::path where(folder);
  if (std::filesystem::exists(where, ec) ? !std::filesystem::is_directory(where, ec)
                                         : !std::filesystem::create_directory(where, ec)) {
    return Failure(io, self.name,
                   folder + " is not a folder that can be written to; name a folder "
                            "(it is made when its parent exists)");
  }
  const sim::Fleet fleet = sim::MakeFleet(shape);
  for (const sim::FleetCard& card : fleet.cards) {
    if (const std::string why = sim::CheckProfile(card.profile); !why.empty()) {
      return Failure(io, self.name, "the simulated card " + card.file + " is not valid: " + why);
    }
  }
  struct TextFile {
    std::string name;
    std::string bytes;
  };
  const std::vector<TextFile> texts = {{"Crew.csv", sim::CrewMasterText(fleet)},
                                       {"Car.csv", sim::CarMasterText(fleet)},
                                       {"fleet.json", sim::FleetJson(fleet, shape)}};
  // Nothing is written unless every file may be.
  const OutputRules rules{.force = parsed.HasFlag(kForceFlag), .inputs = {}, .data_folder = ""};
  std::vector<std::string> paths;
  for (const sim::FleetCard& card : fleet.cards) paths.push_back(JoinPath({folder, card.file}));
  for (const TextFile& t : texts) paths.push_back(JoinPath({folder, t.name}));
  for (const std::string& path : paths) {
    if (const std::string why = RefusalOf(path, rules); !why.empty()) {
      return Failure(io, self.name, why);
    }
  }

  for (std::size_t k = 0; k < fleet.cards.size(); ++k) {
    const sim::FleetCard& card = fleet.cards[k];
    sim::RecorderCardOptions options;
    options.driver_code = card.driver;
    options.layout_stamp = card.first_day - 86400 + 32400;  // laid out the day before
    options.day24_latest_only = true;
    OutputWriter out;
    if (!out.Open(paths[k], rules) ||
        !sim::MakeRecorderCard(card.profile, options)
             .StreamTo([&](std::uint64_t at, std::span<const std::uint8_t> bytes) {
               return out.Seek(at) && out.Write(bytes);
             }) ||
        !out.Commit()) {
      return Failure(io, self.name, out.error());
    }
    std::fprintf(io.out, "%s: card of driver %08u, %zu operations, %s to %s\n",
                 ShowPath(paths[k]).c_str(), static_cast<unsigned>(card.driver),
                 card.profile.operations.size(),
                 FormatPosition(card.profile.operations.front().StartPosition()).c_str(),
                 FormatPosition(card.profile.operations.back().EndPosition()).c_str());
  }
  for (std::size_t t = 0; t < texts.size(); ++t) {
    const std::string& path = paths[fleet.cards.size() + t];
    if (!WriteOutputFile(path, rules, texts[t].bytes, &error)) {
      return Failure(io, self.name, error);
    }
  }
  const std::size_t at = fleet.cards.size();
  std::fprintf(io.out, "%s: crew master, %zu drivers\n", ShowPath(paths[at]).c_str(),
               fleet.drivers.size());
  std::fprintf(io.out, "%s: car master, %zu cars\n", ShowPath(paths[at + 1]).c_str(),
               fleet.cars.size());
  std::fprintf(io.out, "%s: %zu rule breaks planted\n", ShowPath(paths[at + 2]).c_str(),
               fleet.planted.size());
  for (const sim::Planted& p : fleet.planted) {
    std::fprintf(io.out, "  %-20s driver %08u  car %08u  %s to %s\n", p.rule.c_str(),
                 static_cast<unsigned>(p.driver), static_cast<unsigned>(p.car),
                 FormatPosition(p.start).c_str(), FormatPosition(p.end).c_str());
  }
  return std::fflush(io.out) == 0 ? kExitOk : kExitFailure;
}

}  // namespace mvra::cli
