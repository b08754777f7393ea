// Decoder benchmarks, each reported as a ratio to one memset of the whole
// work buffer measured in the same run: the floor of a decode, which
// leaves every sample of the series written (by its samples, by the
// clearing of what it does not reach, or both).
//
//   clear        memset of the 20,736,000-byte work buffer
//   expand15     MVRA_DataExpand2 of a 15-day recording (speed and engine)
//   expand15rle1 the same span of time with every speed item a single sample
//   expand15drive  15 days driven around the clock: speed items of 1-40
//                samples, each to a new speed, engine items of 1-32
//   expand15fleet  15 fleet days: about 10 h of such driving a day, the
//                rest standing or off
//   distribution a decode followed by every row of its distribution
//                (MVRA_GetSpdEngDistData), as a report of the table reads
//                it: the counts are taken from the series at the first row
//   info         MVRA_GetExpandDataInfo on the 15-day expansion (and on the
//                driving ones)
//   stopwalk     MVRA_GetStopTime from the start to the end of the expansion
//   day24        a 24-hour decode (with its day table) of one full day
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "expand/day24.h"
#include "expand/series.h"
#include "exports/state.h"
#include "mvra.h"
#include "profile.h"
#include "recordings.h"
#include "streams.h"

namespace {

using mvra::Bytes;


// A speed stream over the same span where every item is one sample of a
// changing speed: the most items a recording of this length can hold.
sim::ByteVector DenseSpeed(const sim::Profile& p) {
  sim::ByteVector out;
  for (const sim::Operation& op : p.operations) {
    sim::AppendBlockHeader(out, op);
    const std::uint32_t n = op.EndPosition() - op.StartPosition();
    for (std::uint32_t i = 0; i < n; ++i) {
      sim::AppendItem(out, 0x00, 1, static_cast<std::uint16_t>(300 + (i * 37) % 700));
    }
  }
  out.insert(out.end(), sim::kEndMark, sim::kEndMark + 4);
  return out;
}


struct Fixture {
  sim::Profile profile = sim::FifteenDays();
  sim::ByteVector speed = sim::EncodeSpeedStream(profile);
  sim::ByteVector dense = DenseSpeed(profile);
  sim::ByteVector engine = sim::EncodeEngineStream(profile);
  sim::DrivingStreams drive = sim::EncodeDriving(sim::DrivingShape{});
  sim::DrivingStreams fleet = sim::EncodeDriving(sim::FleetDays());
  sim::ByteVector day24;
  MVRA_RANGE_TIME all{0, 0, 0x7FFFFFFF, 0};

  Fixture() {
    day24 = sim::EncodeDay24Stream(sim::OneFullDay());
    std::int32_t rw = 0;
    MVRA_Open(nullptr, &rw, "mvra_bench_missing.ini", "mvra_bench");  // no driver: 9010, open
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void Expand(const sim::ByteVector& speed, const sim::ByteVector& engine) {
  Fixture& f = F();
  const std::int32_t rc = MVRA_DataExpand2(speed.data(), static_cast<std::int32_t>(speed.size()),
                                           engine.data(),
                                           static_cast<std::int32_t>(engine.size()), &f.all);
  if (rc != 0) std::fprintf(stderr, "MVRA_DataExpand2 returned %d\n", rc);
}
void Expand15(const sim::ByteVector& speed) { Expand(speed, F().engine); }

// The recordings the expansion benchmarks decode.
enum Recording : int { kStanding = 0, kDriving = 1, kFleet = 2 };
void ExpandRecording(std::int64_t which) {
  Fixture& f = F();
  if (which == kDriving) {
    Expand(f.drive.speed, f.drive.engine);
  } else if (which == kFleet) {
    Expand(f.fleet.speed, f.fleet.engine);
  } else {
    Expand15(f.speed);
  }
}

void BM_clear(benchmark::State& state) {
  F();
  std::uint8_t* buf = mvra::State().expand.gpWorkBuf.data();
  for (auto _ : state) {
    std::memset(buf, 0, mvra::kWorkBufferSize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{mvra::kWorkBufferSize});
}

void BM_expand15(benchmark::State& state) {
  for (auto _ : state) Expand15(F().speed);
  state.counters["speed_bytes"] = static_cast<double>(F().speed.size());
  state.counters["samples"] = mvra::State().expand.expansion.sample_count;
}

void BM_expand15rle1(benchmark::State& state) {
  for (auto _ : state) Expand15(F().dense);
  state.counters["speed_bytes"] = static_cast<double>(F().dense.size());
}

void BM_expand15drive(benchmark::State& state) {
  for (auto _ : state) ExpandRecording(kDriving);
  state.counters["speed_bytes"] = static_cast<double>(F().drive.speed.size());
  state.counters["engine_bytes"] = static_cast<double>(F().drive.engine.size());
}

void BM_expand15fleet(benchmark::State& state) {
  for (auto _ : state) ExpandRecording(kFleet);
  state.counters["speed_bytes"] = static_cast<double>(F().fleet.speed.size());
  state.counters["engine_bytes"] = static_cast<double>(F().fleet.engine.size());
}

// The argument names the recording (0: the 15-day one, 1: driving, 2: fleet).
void BM_distribution(benchmark::State& state) {
  std::uint32_t row[mvra::kDistColumns];
  std::uint64_t counted = 0;
  for (auto _ : state) {
    ExpandRecording(state.range(0));
    for (std::int32_t r = 1; r <= mvra::kDistRows; ++r) {
      MVRA_GetSpdEngDistData(r, row);
      for (const std::uint32_t c : row) counted += c;
    }
  }
  state.counters["counted"] =
      benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}

void BM_info(benchmark::State& state) {
  ExpandRecording(state.range(0));
  MVRA_EXPAND_INFO_TIME t;
  MVRA_EXPAND_INFO_CREW c;
  std::int32_t distance = 0;
  for (auto _ : state) {
    const std::int32_t rc = MVRA_GetExpandDataInfo(&t, &c, &distance);
    benchmark::DoNotOptimize(rc);
    benchmark::DoNotOptimize(t);
  }
}

void BM_stopwalk(benchmark::State& state) {
  ExpandRecording(state.range(0));
  const mvra::ExpansionState& x = mvra::State().expand.expansion;
  std::int64_t stops = 0;
  for (auto _ : state) {
    std::uint32_t at = x.start_position;
    for (;;) {
      MVRA_STOP_TIME s;
      const std::int32_t rc = MVRA_GetStopTime(static_cast<std::int32_t>(at / 2),
                                               static_cast<std::int32_t>(at % 2), 0, &s);
      if (rc != 0) break;
      ++stops;
      const std::uint32_t next = static_cast<std::uint32_t>(s.lEnd) * 2 + s.lEnd_05sec + 1;
      if (next <= at) break;
      at = next;
    }
  }
  state.counters["stops"] = benchmark::Counter(static_cast<double>(stops),
                                               benchmark::Counter::kAvgIterations);
}

void BM_day24(benchmark::State& state) {
  const sim::ByteVector& s = F().day24;
  for (auto _ : state) {
    const mvra::Status rc =
        mvra::fn24HDataExpand(mvra::State().expand, Bytes(s.data(), s.size()), true);
    benchmark::DoNotOptimize(rc);
  }
  state.counters["samples"] = static_cast<double>(s.size() / 2);
}

BENCHMARK(BM_clear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_expand15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_expand15rle1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_expand15drive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_expand15fleet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_distribution)->Unit(benchmark::kMillisecond)->Arg(kStanding)->Arg(kDriving)->Arg(kFleet);
BENCHMARK(BM_info)->Unit(benchmark::kMillisecond)->Arg(kStanding)->Arg(kDriving)->Arg(kFleet);
BENCHMARK(BM_stopwalk)->Unit(benchmark::kMillisecond)->Arg(kStanding)->Arg(kDriving)->Arg(kFleet);
BENCHMARK(BM_day24)->Unit(benchmark::kMillisecond);

// Prints the runs as usual and keeps their times for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
        times[r.run_name.function_name +
              (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] = r.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto floor = reporter.times.find("BM_clear");
  if (floor != reporter.times.end() && floor->second > 0) {
    std::printf("\nRatio to one memset of the work buffer (%.3f ms):\n", floor->second);
    const struct {
      const char* name;
      const char* goal;
    } rows[] = {{"BM_expand15", "within 6"},      {"BM_expand15rle1", ""},
                {"BM_expand15drive", "within 10"}, {"BM_expand15fleet", "within 6"},
                {"BM_distribution/0", ""},        {"BM_distribution/1", ""},
                {"BM_distribution/2", ""},
                {"BM_info/0", "within 3"},         {"BM_info/1", "within 3"},
                {"BM_info/2", "within 3"},         {"BM_stopwalk/0", "within 3"},
                {"BM_stopwalk/1", "within 3"},     {"BM_stopwalk/2", "within 3"},
                {"BM_day24", "within 3"}};
    for (const auto& row : rows) {
      const auto it = reporter.times.find(row.name);
      if (it == reporter.times.end()) continue;
      std::printf("  %-18s %7.2f  %s\n", row.name, it->second / floor->second, row.goal);
    }
  }
  MVRA_Close(nullptr);
  benchmark::Shutdown();
  return 0;
}
