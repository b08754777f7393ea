// Import benchmark: MVRA_CardRead of a full recorder card served by the
// card driver from a card image on disk, against, in the same run, a plain
// replay of the files the import writes.
//
// The card: a 10 MiB speed-data area recorded nearly full by 128
// operations (speed changing at every sample, so that every item is one
// sample), their engine data, and 24-hour data of the last operations.
// Every record file carries the whole recording, so bytes written
// dominate. The baseline writes the same files (same folders, same sizes,
// in the same order) with plain sequential writes, one flush per file and
// the same folder flushes the import makes; it is traced from one import
// before the timed runs. The ratio import / baseline is reported.
//
// Each iteration rebuilds the card image from the simulator's card (the
// import erases the card) and removes the data folder; that is not timed.
// The baseline runs in the same iteration, before or after the import by
// turns, so that both meet the same state of the disk.
//
//   BM_import/128/10240   the full card (128 operations, 10 MiB area)
//   BM_import/16/1024     a small card, e.g. for a profile under callgrind
//
// The driver (libVexio.so) is found through LD_LIBRARY_PATH, or in the
// build tree beside the benchmark (../lib).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "card_image.h"
#include "mvra.h"
#include "platform/platform.h"
#include "profile.h"
#include "streams.h"

namespace {

namespace fs = std::filesystem;
using mvra::platform::Access;
using mvra::platform::Disposition;
using mvra::platform::IoError;
using mvra::platform::Share;

constexpr std::uint32_t kFirstDay = 20454u * 86400u;  // 2026-01-01 00:00:00

// ---- The card --------------------------------------------------------------

// Every constant stretch of driving becomes a speed that moves by 0.1 km/h
// at each sample, as a real speed signal does: one item per sample. The
// revolutions stay as they are, so the engine stream stays short.
void Jitter(sim::Profile& p) {
  for (sim::Operation& op : p.operations) {
    std::vector<sim::Segment> out;
    std::uint16_t speed = 0;
    for (const sim::Segment& s : op.segments) {
      if (s.kind == sim::Segment::Kind::kDrive && s.speed_from == s.speed_to && s.speed_to > 0) {
        for (std::uint32_t i = 0; i < s.half_seconds; ++i) {
          const auto v = static_cast<std::uint16_t>(s.speed_to + (i % 2));
          out.push_back(sim::Ramp(1, speed, v, s.rpm_to));
          speed = v;
        }
        continue;
      }
      out.push_back(s);
      if (s.kind == sim::Segment::Kind::kDrive) speed = s.speed_to;
      if (s.kind == sim::Segment::Kind::kStop) speed = 0;
    }
    op.segments = std::move(out);
  }
}

sim::Profile MakeRecording(int operations, std::uint32_t drive_minutes) {
  sim::ProfileShape shape;
  shape.operations = operations;
  shape.start_seconds = kFirstDay + 6 * 3600;
  shape.drive_minutes = drive_minutes;
  shape.pause_minutes = 40;
  sim::Profile p = sim::MakeProfile(shape);
  Jitter(p);
  return p;
}

// The longest driving per operation whose speed stream fits the area.
sim::Profile FillArea(int operations, std::uint32_t area_bytes) {
  std::uint32_t lo = 1;
  while (sim::EncodeSpeedStream(MakeRecording(operations, lo * 2)).size() <= area_bytes) lo *= 2;
  std::uint32_t hi = lo * 2;
  while (hi - lo > 1) {
    const std::uint32_t mid = (lo + hi) / 2;
    if (sim::EncodeSpeedStream(MakeRecording(operations, mid)).size() <= area_bytes) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return MakeRecording(operations, lo);
}

struct Card {
  sim::CardImage image;
  std::size_t speed_bytes = 0;
  std::size_t engine_bytes = 0;
  std::size_t day24_bytes = 0;
};

Card MakeCard(int operations, std::uint32_t area_kib) {
  // The area holds the speed stream and the erased word that ends it.
  const sim::Profile p = FillArea(operations, area_kib * 1024u);
  sim::RecorderCardOptions options;
  options.with_24h = false;
  Card card{sim::MakeRecorderCard(p, options)};
  card.speed_bytes = sim::EncodeSpeedStream(p).size() - 4;
  card.engine_bytes = sim::EncodeEngineStream(p).size();
  // 24-hour data of the last operations, as many as its area holds.
  sim::Profile tail;
  for (auto it = p.operations.rbegin(); it != p.operations.rend(); ++it) {
    sim::Profile more = tail;
    more.operations.insert(more.operations.begin(), *it);
    if (sim::EncodeDay24Stream(more).size() > sim::kDay24AreaSize) break;
    tail = std::move(more);
  }
  const sim::ByteVector day24 = sim::EncodeDay24Stream(tail);
  card.day24_bytes = day24.size();
  card.image.AddFile({"DIGI_24H001", day24, sim::kDay24AreaSize, options.layout_stamp, 1});
  return card;
}

// ---- What the import writes -----------------------------------------------

// One step of the import's output, in order.
struct TraceStep {
  enum Kind { kMakeFolder, kWriteFile, kSyncFolder } kind;
  std::string path;         // final name for kWriteFile
  std::uint64_t bytes = 0;  // kWriteFile
  int syncs = 0;            // kWriteFile: file flushes
};

class TraceFile final : public mvra::platform::File {
 public:
  TraceFile(std::unique_ptr<File> base, std::vector<TraceStep>* steps, std::size_t step)
      : base_(std::move(base)), steps_(steps), step_(step) {}
  IoError Read(std::span<std::uint8_t> out, std::size_t* got) override {
    return base_->Read(out, got);
  }
  IoError Write(std::span<const std::uint8_t> data, std::size_t* put) override {
    const IoError e = base_->Write(data, put);
    (*steps_)[step_].bytes += *put;
    return e;
  }
  IoError Seek(std::uint64_t offset) override { return base_->Seek(offset); }
  IoError SeekEnd() override { return base_->SeekEnd(); }
  IoError Size(std::uint64_t* size) override { return base_->Size(size); }
  IoError Sync() override {
    ++(*steps_)[step_].syncs;
    return base_->Sync();
  }

 private:
  std::unique_ptr<File> base_;
  std::vector<TraceStep>* steps_;
  std::size_t step_;
};

// Forwards to the OS and notes the folders made, the files written under
// the data folder (by their final names) and every folder flush.
class TraceEnv final : public mvra::platform::EnvWrapper {
 public:
  explicit TraceEnv(std::string root)
      : EnvWrapper(mvra::platform::OsEnv()), root_(std::move(root)) {}
  std::vector<TraceStep> steps;

  IoError OpenFile(const std::string& path, Access access, Share share, Disposition disposition,
                   std::unique_ptr<mvra::platform::File>* file) override {
    const IoError e = base_->OpenFile(path, access, share, disposition, file);
    if (e == IoError::kOk && access != Access::kRead && Under(path)) {
      steps.push_back({TraceStep::kWriteFile, path});
      *file = std::make_unique<TraceFile>(std::move(*file), &steps, steps.size() - 1);
    }
    return e;
  }
  IoError RenameFile(const std::string& from, const std::string& to) override {
    Renamed(from, to);
    return base_->RenameFile(from, to);
  }
  IoError ReplaceFile(const std::string& from, const std::string& to) override {
    Renamed(from, to);
    return base_->ReplaceFile(from, to);
  }
  IoError MakeFolder(const std::string& path) override {
    const IoError e = base_->MakeFolder(path);
    if (e == IoError::kOk && Under(path)) steps.push_back({TraceStep::kMakeFolder, path});
    return e;
  }
  IoError SyncFolder(const std::string& path) override {
    if (Under(path)) steps.push_back({TraceStep::kSyncFolder, path});
    return base_->SyncFolder(path);
  }

 private:
  bool Under(const std::string& path) const { return path.compare(0, root_.size(), root_) == 0; }
  void Renamed(const std::string& from, const std::string& to) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      if (it->kind == TraceStep::kWriteFile && it->path == from) {
        it->path = to;
        return;
      }
    }
  }
  std::string root_;
};

// The baseline: the traced files written again with plain sequential
// writes of up to 16 MiB (one write per file here), each flushed as often
// as the import flushed it, and the same folder flushes. Returns false on
// an I/O failure.
bool Replay(const std::vector<TraceStep>& steps, const std::vector<std::uint8_t>& chunk) {
  mvra::platform::Env* env = mvra::platform::OsEnv();
  for (const TraceStep& s : steps) {
    switch (s.kind) {
      case TraceStep::kMakeFolder:
        if (env->MakeFolder(s.path) != IoError::kOk) return false;
        break;
      case TraceStep::kSyncFolder:
        if (env->SyncFolder(s.path) != IoError::kOk) return false;
        break;
      case TraceStep::kWriteFile: {
        std::unique_ptr<mvra::platform::File> f;
        if (env->OpenFile(s.path, Access::kWrite, Share::kNone, Disposition::kCreateAlways, &f) !=
            IoError::kOk) {
          return false;
        }
        for (std::uint64_t left = s.bytes; left > 0;) {
          const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
          std::size_t put = 0;
          if (f->Write(std::span<const std::uint8_t>(chunk.data(), n), &put) != IoError::kOk ||
              put != n) {
            return false;
          }
          left -= n;
        }
        for (int i = 0; i < s.syncs; ++i) {
          if (f->Sync() != IoError::kOk) return false;
        }
        break;
      }
    }
  }
  return true;
}

// ---- The run ----------------------------------------------------------------

// Makes the driver library findable by its bare name when LD_LIBRARY_PATH
// does not name the build tree: loaded once by its path in ../lib.
void PreloadDriver() {
  mvra::platform::Env* env = mvra::platform::OsEnv();
  if (env->LoadDynamicLibrary(mvra::platform::DriverLibraryName(), nullptr) != nullptr) return;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  const fs::path lib = exe.parent_path().parent_path() / "lib" /
                       mvra::platform::DriverLibraryName();
  (void)env->LoadDynamicLibrary(lib.string(), nullptr);
}

class Bench {
 public:
  Bench(int operations, std::uint32_t area_kib)
      : card_(MakeCard(operations, area_kib)),
        root_((fs::temp_directory_path() /
               ("mvra_import_bench_" + std::to_string(operations) + "_" + std::to_string(area_kib)))
                  .string()) {
    fs::remove_all(root_);
    fs::create_directories(root_ + "/log");
    data_ = root_ + "/data";
    card_path_ = root_ + "/card.img";
    ini_ = root_ + "/mvra.ini";
    Write(root_ + "/log/Crew.csv", "12345678,Taro,x,Haul,y,1\r\n12345679,Hanako,x,Haul,y,2\r\n");
    Write(root_ + "/log/Car.csv", "4321,Truck A\r\n4322,Truck B\r\n");
    Write(ini_, "[PathName]\r\nDataFolder=" + data_ + "\r\nFilePath=" + root_ +
                    "/log\r\n[FileName]\r\nCrewMasterFile=Crew.csv\r\nCarMasterFile=Car.csv\r\n");
    chunk_.assign(16u << 20, 0x5A);
  }
  ~Bench() { fs::remove_all(root_); }

  const Card& card() const { return card_; }
  const std::vector<TraceStep>& trace() const { return trace_; }

  // Opens the library on this card. False (with a message) on failure.
  bool Open(std::string* error) {
    PreloadDriver();
    ::setenv("VEXIO_CARD", card_path_.c_str(), 1);
    ::unsetenv("VEXIO_FAULT");
    ::unsetenv("VEXIO_TRACE");
    MVRA_Close(nullptr);
    std::int32_t rw = 0;
    const std::int32_t rc = MVRA_Open(nullptr, &rw, ini_.c_str(), "mvra_import_bench");
    if (rc != 0 || rw != 1) {
      *error = "MVRA_Open returned " + std::to_string(rc) + " (readers " + std::to_string(rw) +
               "); is libVexio.so on LD_LIBRARY_PATH?";
      return false;
    }
    return true;
  }

  // A fresh card and an empty data folder, both on the disk, so that no
  // timed flush carries their writes or the deletions.
  bool Reset() {
    std::error_code ec;
    fs::remove_all(data_, ec);
    return card_.image.SaveTo(card_path_) && Settle(true);
  }

  // One import; false (with a message) when it fails or saves nothing.
  bool Import(std::string* error) {
    std::int32_t count = 0;
    char first[260] = {};
    const std::int32_t rc = MVRA_CardRead(1, 1, &count, first);
    if (rc != 0 || count <= 0) {
      *error = "MVRA_CardRead returned " + std::to_string(rc) + ", " + std::to_string(count) +
               " files";
      return false;
    }
    saved_ = count;
    return true;
  }

  // Traces one import (untimed), for the baseline.
  bool Trace(std::string* error) {
    if (!Reset()) {
      *error = "cannot write the card image";
      return false;
    }
    TraceEnv env(data_);
    mvra::platform::SetEnv(&env);
    const bool ok = Import(error);
    mvra::platform::SetEnv(nullptr);
    trace_ = std::move(env.steps);
    return ok;
  }

  // One replay of the traced files into an empty data folder; only the
  // replay is timed (added to *seconds).
  bool Baseline(double* seconds) {
    std::error_code ec;
    fs::remove_all(data_, ec);
    if (!Settle(false)) return false;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = Replay(trace_, chunk_);
    const auto t1 = std::chrono::steady_clock::now();
    *seconds += std::chrono::duration<double>(t1 - t0).count();
    fs::remove_all(data_, ec);
    return Settle(false) && ok;
  }

  std::int32_t saved() const { return saved_; }

 private:
  bool Settle(bool card) {
    mvra::platform::Env* env = mvra::platform::OsEnv();
    if (card) {
      std::unique_ptr<mvra::platform::File> f;
      if (env->OpenFile(card_path_, Access::kReadWrite, Share::kNone, Disposition::kOpenExisting,
                        &f) != IoError::kOk ||
          f->Sync() != IoError::kOk) {
        return false;
      }
    }
    return env->SyncFolder(root_) == IoError::kOk;
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  Card card_;
  std::string root_;
  std::string data_;
  std::string card_path_;
  std::string ini_;
  std::vector<TraceStep> trace_;
  std::vector<std::uint8_t> chunk_;
  std::int32_t saved_ = 0;
};

void BM_import(benchmark::State& state) {
  Bench bench(static_cast<int>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
  std::string error;
  if (!bench.Open(&error) || !bench.Trace(&error)) {
    MVRA_Close(nullptr);
    state.SkipWithError(error.c_str());
    return;
  }
  std::uint64_t bytes = 0, files = 0, file_syncs = 0, folder_syncs = 0;
  for (const TraceStep& s : bench.trace()) {
    if (s.kind == TraceStep::kWriteFile) {
      bytes += s.bytes;
      ++files;
      file_syncs += static_cast<std::uint64_t>(s.syncs);
    } else if (s.kind == TraceStep::kSyncFolder) {
      ++folder_syncs;
    }
  }

  double import_s = 0, baseline_s = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The baseline runs before the import in even iterations, after it in
    // odd ones.
    const bool baseline_first = n % 2 == 0;
    bool ok = !baseline_first || bench.Baseline(&baseline_s);
    ok = ok && bench.Reset();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    ok = ok && bench.Import(&error);
    const auto t1 = std::chrono::steady_clock::now();
    state.PauseTiming();
    import_s += std::chrono::duration<double>(t1 - t0).count();
    ok = ok && (baseline_first || bench.Baseline(&baseline_s));
    ++n;
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError(error.empty() ? "baseline write failed" : error.c_str());
      break;
    }
  }
  (void)bench.Reset();
  MVRA_Close(nullptr);

  const Card& c = bench.card();
  state.counters["speed_MB"] = static_cast<double>(c.speed_bytes) / 1e6;
  state.counters["engine_KB"] = static_cast<double>(c.engine_bytes) / 1e3;
  state.counters["day24_KB"] = static_cast<double>(c.day24_bytes) / 1e3;
  state.counters["saved"] = bench.saved();
  state.counters["files"] = static_cast<double>(files);
  state.counters["written_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["fsyncs"] = static_cast<double>(file_syncs + folder_syncs);
  if (n > 0 && baseline_s > 0) {
    state.counters["import_s"] = import_s / static_cast<double>(n);
    state.counters["baseline_s"] = baseline_s / static_cast<double>(n);
    state.counters["ratio"] = import_s / baseline_s;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * n);
}

BENCHMARK(BM_import)
    ->Args({128, 10240})
    ->Args({16, 1024})
    ->Iterations(4)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
