#include "app/catalog/decode_workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "app/catalog/entry_wire.h"
#include "app/session/library.h"
#include "platform/child_process.h"

namespace mvra::app {
namespace {

std::string& WorkerProgram() {
  static std::string program;
  return program;
}

// Each worker's start and library open cost about as much as a record
// decode or two: fewer files than this do not pay for a worker.
constexpr std::size_t kFilesPerWorker = 4;
constexpr std::size_t kMaxChunk = 128;       // files on one worker's command line
constexpr int kMaxWorkers = 64;
// A frame holds a file's figures and rule data: far below this per file.
constexpr std::size_t kOutputPerFile = 4u << 20;

struct Chunk {
  std::size_t first = 0;
  std::size_t count = 0;
  bool ready = false;
  bool ok = false;
  std::string output;
};

}  // namespace

void EnableDecodeWorkers(const std::string& program) { WorkerProgram() = program; }

int DecodeWorkerCount(std::size_t files) {
  if (WorkerProgram().empty()) return 1;
  long cores = static_cast<long>(std::thread::hardware_concurrency());
  if (const char* asked = std::getenv("MVRA_CATALOG_WORKERS"); asked != nullptr) {
    char* end = nullptr;
    const long n = std::strtol(asked, &end, 10);
    if (end != asked && *end == '\0' && n >= 1 && n <= kMaxWorkers) cores = n;
  }
  const long by_files = static_cast<long>(files / kFilesPerWorker);
  return static_cast<int>(std::clamp(std::min(cores, by_files), 1L, long{kMaxWorkers}));
}

void CatalogueAll(std::span<const RecordFile* const> files,
                  const std::function<bool(std::size_t, bool, CatalogEntry&&)>& take) {
  auto here = [&](std::size_t i) {
    CatalogEntry e;
    const bool decoded = CatalogueFile(*files[i], &e);
    return take(i, decoded, std::move(e));
  };
  const std::string ini = SettingsFile();
  // Workers open the library with the settings file this process opened it with.
  const int workers = ini.empty() ? 1 : DecodeWorkerCount(files.size());
  if (workers < 2) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!here(i)) return;
    }
    return;
  }
  // Chunks of a few per worker, so that one slow chunk does not hold the
  // others up; handed out in order and taken back in order.
  const std::size_t size = std::clamp<std::size_t>(
      (files.size() + std::size_t(workers) * 4 - 1) / (std::size_t(workers) * 4), 2, kMaxChunk);
  std::vector<Chunk> chunks;
  for (std::size_t at = 0; at < files.size(); at += size) {
    Chunk c;
    c.first = at;
    c.count = std::min(size, files.size() - at);
    chunks.push_back(std::move(c));
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<std::size_t> next{0};
  const std::string program = WorkerProgram();
  const std::string stem = LogStem();
  auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < chunks.size();) {
      Chunk& c = chunks[k];
      std::vector<std::string> args = {kCatalogWorkerCommand, kIniOption, ini, kLogOption, stem};
      for (std::size_t i = c.first; i < c.first + c.count; ++i) args.push_back(files[i]->path);
      std::string output;
      const bool ok = platform::RunChild(program, args, kOutputPerFile * c.count, &output);
      std::lock_guard<std::mutex> lock(mutex);
      c.output = std::move(output);
      c.ok = ok;
      c.ready = true;
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  try {
    for (int w = 0; w < workers; ++w) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked take all the chunks; with none, nothing
    // would, and the files are decoded here.
    if (threads.empty()) {
      for (std::size_t i = 0; i < files.size(); ++i) {
        if (!here(i)) return;
      }
      return;
    }
  }
  bool taking = true;
  for (Chunk& c : chunks) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return c.ready; });
    }
    std::vector<WireEntry> got;
    // A worker that failed is not trusted with any of its files.
    if (!c.ok || !ParseEntryFrames(c.output, c.count, &got) || got.size() != c.count) {
      got.clear();
    }
    for (std::size_t j = 0; j < got.size(); ++j) {
      if (got[j].index != j) got.clear();  // out of the list's order
    }
    std::string().swap(c.output);
    for (std::size_t j = 0; j < c.count && taking; ++j) {
      const std::size_t i = c.first + j;
      if (got.empty()) {
        taking = here(i);
        continue;
      }
      WireEntry& w = got[j];
      w.entry.path = files[i]->path;
      w.entry.stamp = files[i]->stamp;
      taking = take(i, w.decoded, std::move(w.entry));
    }
  }
  for (std::thread& t : threads) t.join();
}

bool WriteEntryFrames(std::span<const std::string> files, std::FILE* out) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    RecordFile f;
    f.path = files[i];
    CatalogEntry e;
    const bool decoded = CatalogueFile(f, &e);
    std::string frame;
    AppendEntryFrame(static_cast<std::uint32_t>(i), decoded, e, &frame);
    if (std::fwrite(frame.data(), 1, frame.size(), out) != frame.size()) return false;
  }
  return std::fflush(out) == 0;
}

}  // namespace mvra::app
