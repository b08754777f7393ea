// mvra simulate-card IMAGE: writes a card image as a recorder leaves it
// after a few days of driving (speed, engine and 24-hour data of several
// operations, drivers and cars), for trying the import and the reports
// without a vehicle. Serve it to the driver with VEXIO_CARD=IMAGE.
// Without --profile it holds the short sample days of three drivers and
// two cars; with one, the working days of that duty.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "card_image.h"
#include "command.h"
#include "app/options/date.h"
#include "app/session/library.h"
#include "card_recording.h"
#include "app/output/output_writer.h"
#include "app/render/format.h"
#include "fleet_recording.h"
#include "app/output/say.h"
#include "app/render/text.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {"--days",    "--seed",       "--driver-code", "--start",
                                    "--profile", "--co-drivers", "--car"};
constexpr const char* kFlags[] = {kForceFlag};

// "CODE[,CODE...]", each 0 to 99999999.
bool ParseCodes(const std::string& text, std::vector<std::uint32_t>* codes) {
  codes->clear();
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = text.find(',', at);
    long long code = 0;
    if (!ParseNumber(text.substr(at, comma - at), 0, 99999999, &code)) return false;
    codes->push_back(static_cast<std::uint32_t>(code));
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

}  // namespace

int RunSimulateCard(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("simulate-card");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one IMAGE expected");
  long long days = 3;
  long long seed = 1;
  long long code = 12345678;
  if (parsed.Has("--days") &&
      !ParseNumber(parsed.Get("--days", ""), 1, sim::kMaxSimulatedDays, &days)) {
    return UsageError(io, self, "--days is 1 to " + std::to_string(sim::kMaxSimulatedDays));
  }
  if (parsed.Has("--seed") && !ParseNumber(parsed.Get("--seed", ""), 0, 0xFFFFFFFFll, &seed)) {
    return UsageError(io, self, "--seed is 0 to 4294967295");
  }
  if (parsed.Has("--driver-code") &&
      !ParseNumber(parsed.Get("--driver-code", ""), 0, 99999999, &code)) {
    return UsageError(io, self, "--driver-code is 0 to 99999999");
  }
  std::uint32_t first_day = sim::kSimulatedFirstDay;
  if (parsed.Has("--start") && !ParseDate(parsed.Get("--start", ""), &first_day)) {
    return UsageError(io, self, "--start is a date YYYY-MM-DD from 2000-01-01 to 2037-12-31");
  }
  sim::Duty duty = sim::Duty::kRegional;
  if (parsed.Has("--profile") && !sim::DutyOfName(parsed.Get("--profile", ""), &duty)) {
    return UsageError(io, self, "--profile is long-haul, regional or city-bus");
  }
  std::vector<std::uint32_t> co_drivers;
  if (parsed.Has("--co-drivers") && !ParseCodes(parsed.Get("--co-drivers", ""), &co_drivers)) {
    return UsageError(io, self, "--co-drivers is CODE[,CODE...], each 0 to 99999999");
  }
  long long car = 0;
  if (parsed.Has("--car") && !ParseNumber(parsed.Get("--car", ""), 0, 99999999, &car)) {
    return UsageError(io, self, "--car is 0 to 99999999");
  }
  sim::Profile profile;
  if (parsed.Has("--profile")) {
    sim::CardShape shape;
    shape.duty = duty;
    shape.days = static_cast<int>(days);
    shape.seed = static_cast<std::uint32_t>(seed);
    shape.first_day = first_day;
    shape.driver = static_cast<std::uint32_t>(code);
    shape.co_drivers = co_drivers;
    if (parsed.Has("--car")) shape.car = static_cast<std::uint32_t>(car);
    profile = sim::CardRecording(shape);
  } else {
    sim::RecordingCrew crew;
    crew.first_day = first_day;
    crew.other_drivers = co_drivers;
    if (parsed.Has("--car")) crew.cars = {static_cast<std::uint32_t>(car)};
    profile = sim::SimulatedRecording(static_cast<int>(days), static_cast<std::uint32_t>(seed),
                                      static_cast<std::uint32_t>(code), crew);
  }
  if (const std::string why = sim::CheckProfile(profile); !why.empty()) {
    Say(io, self.name, "the simulated recording is not valid: %s", ShownPath(why));
    return kExitFailure;
  }
  sim::RecorderCardOptions options;
  options.driver_code = static_cast<std::uint32_t>(code);
  options.day24_latest_only = parsed.Has("--profile");
  const std::string& path = parsed.positional[0];
  // The 128 MiB image streams through the writer, sparse above its data.
  OutputWriter out;
  if (!out.Open(path, {.force = parsed.HasFlag(kForceFlag), .inputs = {}, .data_folder = ""}) ||
      !sim::MakeRecorderCard(profile, options)
           .StreamTo([&](std::uint64_t at, std::span<const std::uint8_t> bytes) {
             return out.Seek(at) && out.Write(bytes);
           }) ||
      !out.Commit()) {
    return Failure(io, self.name, out.error());
  }
  std::fprintf(io.out, "%s: card of driver %08lld, %zu operations over %lld days\n",
               ShowPath(path).c_str(),
               code, profile.operations.size(), days);
  for (const sim::Operation& op : profile.operations) {
    std::fprintf(io.out, "  %s to %s  driver %08u  car %08u\n",
                 FormatPosition(op.StartPosition()).c_str(),
                 FormatPosition(op.EndPosition()).c_str(), static_cast<unsigned>(op.driver_code),
                 static_cast<unsigned>(op.car_code));
  }
  return std::fflush(io.out) == 0 ? kExitOk : kExitFailure;
}

}  // namespace mvra::cli
