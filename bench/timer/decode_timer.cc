// A plain timing harness of the decoder for builds without Google
// Benchmark (the 32-bit cross build under Wine, a -m32 build): the same
// recordings as decode_bench.cc, each figure the median of a number of
// runs and printed as a ratio to the median memset of the work buffer,
// with the runs of all figures interleaved so that a change in the
// machine's load touches them alike. "distribution/..." is a decode
// followed by every row of its distribution table.
//
//   mvra_decode_timer [runs] [lanes]   (default 21; lanes: at most 16, 8
//                                       or 4 lanes in the vector passes)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "expand/day24.h"
#include "expand/series.h"
#include "expand/vector_runs.h"
#include "exports/state.h"
#include "card_recording.h"
#include "fleet_recording.h"
#include "mvra.h"
#include "profile.h"
#include "recordings.h"
#include "streams.h"

namespace {



MVRA_RANGE_TIME all{0, 0, 0x7FFFFFFF, 0};

void Expand(const sim::ByteVector& speed, const sim::ByteVector& engine) {
  const std::int32_t rc = MVRA_DataExpand2(speed.data(), static_cast<std::int32_t>(speed.size()),
                                           engine.data(), static_cast<std::int32_t>(engine.size()),
                                           &all);
  if (rc != 0) std::fprintf(stderr, "MVRA_DataExpand2 returned %d\n", rc);
}

void StopWalk() {
  const mvra::ExpansionState& x = mvra::State().expand.expansion;
  std::uint32_t at = x.start_position;
  for (;;) {
    MVRA_STOP_TIME s;
    if (MVRA_GetStopTime(static_cast<std::int32_t>(at / 2), static_cast<std::int32_t>(at % 2), 0,
                         &s) != 0)
      break;
    const std::uint32_t next = static_cast<std::uint32_t>(s.lEnd) * 2 + s.lEnd_05sec + 1;
    if (next <= at) break;
    at = next;
  }
}

struct Figure {
  const char* name;
  std::function<void()> setup;  // before each timed run, not timed
  std::function<void()> run;
  std::vector<double> ms;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
#ifdef MVRA_WIDE_RUNS
  if (argc > 2) mvra::codec_internal::SetRunLanes(static_cast<std::uint32_t>(std::atoi(argv[2])));
  std::printf("vector lanes: %u\n", mvra::codec_internal::RunLanes());
#endif
  std::int32_t rw = 0;
  MVRA_Open(nullptr, &rw, "mvra_bench_missing.ini", "mvra_bench");  // no driver: 9010, open

  const sim::Profile profile = sim::FifteenDays();
  const sim::ByteVector speed = sim::EncodeSpeedStream(profile);
  const sim::ByteVector engine = sim::EncodeEngineStream(profile);
  const sim::DrivingStreams drive = sim::EncodeDriving(sim::DrivingShape{});
  const sim::DrivingStreams fleet = sim::EncodeDriving(sim::FleetDays());
  const sim::ByteVector day24 = sim::EncodeDay24Stream(sim::OneFullDay());
  // The working days of each duty an office's fleet drives, one a calendar
  // day over the 15 days one decode covers.
  struct Streams {
    sim::ByteVector speed, engine;
  };
  std::vector<Streams> duties;
  for (const sim::Duty duty : sim::kDuties) {
    const sim::Profile p = sim::CardRecording(
        sim::CardShape{.duty = duty, .days = 15, .first_day = sim::kSimulatedFirstDay});
    duties.push_back({sim::EncodeSpeedStream(p), sim::EncodeEngineStream(p)});
  }
  const Streams& haul = duties[0];
  const Streams& regional = duties[1];
  const Streams& bus = duties[2];

  const sim::ByteVector end_mark(sim::kEndMark, sim::kEndMark + 4);  // no engine data
  std::uint8_t* buf = mvra::State().expand.gpWorkBuf.data();
  MVRA_EXPAND_INFO_TIME t;
  MVRA_EXPAND_INFO_CREW c;
  std::int32_t distance = 0;
  auto info = [&] { MVRA_GetExpandDataInfo(&t, &c, &distance); };
  // Every row of the distribution, as a report of the table reads it.
  std::uint32_t row[mvra::kDistColumns];
  auto rows = [&] {
    for (std::int32_t r = 1; r <= mvra::kDistRows; ++r) MVRA_GetSpdEngDistData(r, row);
  };
  auto none = [] {};
  std::vector<Figure> figures = {
      {"clear", none, [&] { std::memset(buf, 0, mvra::kWorkBufferSize); }, {}},
      {"expand15", none, [&] { Expand(speed, engine); }, {}},
      {"expand15drive", none, [&] { Expand(drive.speed, drive.engine); }, {}},
      {"expand15drive/speed", none, [&] { Expand(drive.speed, end_mark); }, {}},
      {"expand15fleet", none, [&] { Expand(fleet.speed, fleet.engine); }, {}},
      {"expand15/long-haul", none, [&] { Expand(haul.speed, haul.engine); }, {}},
      {"expand15/regional", none, [&] { Expand(regional.speed, regional.engine); }, {}},
      {"expand15/city-bus", none, [&] { Expand(bus.speed, bus.engine); }, {}},
      {"distribution/drive", none,
       [&] {
         Expand(drive.speed, drive.engine);
         rows();
       },
       {}},
      {"distribution/fleet", none,
       [&] {
         Expand(fleet.speed, fleet.engine);
         rows();
       },
       {}},
      {"info/standing", [&] { Expand(speed, engine); }, info, {}},
      {"info/drive", [&] { Expand(drive.speed, drive.engine); }, info, {}},
      {"info/fleet", [&] { Expand(fleet.speed, fleet.engine); }, info, {}},
      {"info/long-haul", [&] { Expand(haul.speed, haul.engine); }, info, {}},
      {"info/regional", [&] { Expand(regional.speed, regional.engine); }, info, {}},
      {"info/city-bus", [&] { Expand(bus.speed, bus.engine); }, info, {}},
      {"stopwalk/standing", [&] { Expand(speed, engine); }, StopWalk, {}},
      {"stopwalk/drive", [&] { Expand(drive.speed, drive.engine); }, StopWalk, {}},
      {"stopwalk/fleet", [&] { Expand(fleet.speed, fleet.engine); }, StopWalk, {}},
      {"day24", none,
       [&] {
         (void)mvra::fn24HDataExpand(mvra::State().expand,
                                     mvra::Bytes(day24.data(), day24.size()), true);
       },
       {}},
  };
  for (int r = 0; r < runs; ++r) {
    for (Figure& f : figures) {
      f.setup();
      const auto a = std::chrono::steady_clock::now();
      f.run();
      const auto b = std::chrono::steady_clock::now();
      f.ms.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    }
  }
  const double floor = Median(figures[0].ms);
  std::printf("%-20s %9s %7s   (median of %d runs)\n", "", "ms", "ratio", runs);
  for (const Figure& f : figures)
    std::printf("%-20s %9.3f %7.2f\n", f.name, Median(f.ms), Median(f.ms) / floor);
  MVRA_Close(nullptr);
  return 0;
}
