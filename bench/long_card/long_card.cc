// Writes a card image whose one operation runs for nearly 15 days (as
// many as one decode's series holds): a truck whose recorder stays on
// from the first morning to the last evening, driving legs of ramps
// between 40 and 90 km/h with stops in traffic, breaks, loading, and a
// night's rest a day, all with the ignition on. The series of the record
// it imports to fills the decode's 2,592,000 samples nearly whole: the
// longest record a chart can be asked for.
//
//   mvra_long_card IMAGE [--driver CODE] [--car CODE] [--start YYYY-MM-DD] [--seed S]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "card_image.h"
#include "profile.h"
#include "random.h"

namespace {

constexpr std::uint32_t kMinute = 120;  // half-seconds

// Days since 1970 of YYYY-MM-DD; false for anything else.
bool DaysOf(const char* text, std::uint32_t* days) {
  int y = 0, m = 0, d = 0;
  if (std::sscanf(text, "%4d-%2d-%2d", &y, &m, &d) != 3 || y < 2000 || y > 2037 || m < 1 ||
      m > 12 || d < 1 || d > 31) {
    return false;
  }
  // Days from civil (proleptic Gregorian).
  y -= m <= 2;
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  *days = static_cast<std::uint32_t>(era * 146097 + doe - 719468);
  return true;
}

// A leg of `minutes` of driving: ramps of 10 to 60 s between speeds of
// 40 to 90 km/h, a stop in traffic (engine idling) now and then; ends
// standing.
void Leg(sim::Random& rng, std::uint32_t minutes, std::vector<sim::Segment>* out) {
  std::uint32_t left = minutes * kMinute;
  std::uint16_t speed = 0;
  while (left > 0) {
    if (speed > 0 && rng.OneIn(25)) {
      const std::uint32_t down = std::min<std::uint32_t>(left, 20 + rng.Below(40));
      out->push_back(sim::Ramp(down, speed, 0, 900));
      left -= down;
      speed = 0;
      if (left == 0) break;
      const std::uint32_t stand = std::min<std::uint32_t>(left, 30 + rng.Below(240));
      out->push_back(sim::Stop(stand, 650));
      left -= stand;
      continue;
    }
    const auto to = static_cast<std::uint16_t>(400 + rng.Below(501));
    const std::uint32_t run = std::min<std::uint32_t>(left, 20 + rng.Below(101));
    out->push_back(sim::Ramp(run, speed, to, static_cast<std::uint16_t>(1100 + to)));
    left -= run;
    speed = to;
  }
  if (speed > 0) out->push_back(sim::Ramp(40, speed, 0, 900));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: mvra_long_card IMAGE [--driver CODE] [--car CODE] [--start YYYY-MM-DD] "
                 "[--seed S]\n");
    return 2;
  }
  const std::string image = argv[1];
  std::uint32_t driver = 10000001, car = 1101, seed = 1;
  std::uint32_t day = 0;
  DaysOf("2024-03-15", &day);
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--driver") {
      driver = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
    } else if (name == "--car") {
      car = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
    } else if (name == "--seed") {
      seed = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
    } else if (name == "--start") {
      if (!DaysOf(value, &day)) {
        std::fprintf(stderr, "mvra_long_card: --start takes YYYY-MM-DD (2000 to 2037)\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "mvra_long_card: unknown option %s\n", name.c_str());
      return 2;
    }
  }
  sim::Random rng(seed);
  sim::Operation op;
  op.driver_code = driver;
  op.car_code = car;
  op.serial = 1;
  op.tag = 1;
  // 05:00 of the first day; the last day ends by 21:00 of the fifteenth.
  op.start_seconds = day * 86400u + 5 * 3600u;
  op.start_odometer = 12345600;
  const std::uint32_t end = (day + 14) * 86400u * 2 + 21 * 3600u * 2;
  std::uint32_t at = op.start_seconds * 2;
  auto add = [&](const sim::Segment& s) {
    op.segments.push_back(s);
    at += s.half_seconds;
  };
  while (at < end) {
    // A working day: four legs of 70 to 130 minutes with breaks of 30 to
    // 45 minutes (engine off, recorder on), loading after the second.
    for (int leg = 0; leg < 4 && at < end; ++leg) {
      std::vector<sim::Segment> segments;
      Leg(rng, 70 + rng.Below(61), &segments);
      for (const sim::Segment& s : segments) add(s);
      add(sim::Stop((leg == 1 ? 60 : 30 + rng.Below(16)) * kMinute));
    }
    // The night's rest, to the next morning's start at 04:30 to 06:30.
    const std::uint32_t next = (at / (86400u * 2) + 1) * 86400u * 2 +
                               (4 * 60 + 30 + rng.Below(121)) * kMinute;
    if (next >= end) break;
    add(sim::Stop(next - at));
  }
  sim::Profile profile;
  profile.operations.push_back(std::move(op));
  if (const std::string why = sim::CheckProfile(profile); !why.empty()) {
    std::fprintf(stderr, "mvra_long_card: the recording is not one a recorder writes: %s\n",
                 why.c_str());
    return 1;
  }
  sim::RecorderCardOptions options;
  options.day24_latest_only = true;
  if (!sim::MakeRecorderCard(profile, options).SaveTo(image)) {
    std::fprintf(stderr, "mvra_long_card: %s cannot be written\n", image.c_str());
    return 1;
  }
  const sim::Operation& o = profile.operations.front();
  std::printf("%s: one operation of driver %08u in car %u, %.1f days\n", image.c_str(), driver,
              car, (o.EndPosition() - o.StartPosition()) / 172800.0);
  return 0;
}
