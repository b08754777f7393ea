// The card import's promise under every single fault: a whole card import
// through the real card driver, with every allocation, every file
// operation and every driver call failed in turn and the disk filled at
// byte budgets covering every write's boundary. After each run either
// every record file of the card is complete on disk, or the card is byte
// for byte as it was. A file left in the data folder is never torn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/memory.h"
#include "base/status.h"
#include "card_image.h"
#include "mvra.h"
#include "platform/platform.h"
#include "profile.h"
#include "support/fault_env.h"
#include "support/real_driver.h"
#include "support/temp_dir.h"
#include "support/write_counting_env.h"

namespace mvra {
namespace {

using platform::IoError;
using test::FaultEnv;
using test::FaultOp;
using test::WriteCountingEnv;

// The driver library reads its card, trace and faults from the process
// environment.
void SetProcessVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  (void)_putenv_s(name, value.c_str());
#else
  (void)::setenv(name, value.c_str(), 1);
#endif
}

// One fault of a run.
struct Fault {
  enum class Kind { kNone, kAllocation, kFile, kDriver, kDiskFull } kind = Kind::kNone;
  int nth = 0;                  // allocation and file operation: calls let through first
  FaultOp op = FaultOp::kCount;  // file operation
  std::string driver;           // VEXIO_FAULT
  std::uint64_t budget = 0;     // disk full: bytes that still fit
};

std::map<std::string, std::vector<char>> FilesBelow(const std::string& root) {
  std::map<std::string, std::vector<char>> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // The store's lock file holds nothing of the recording.
    if (!it->is_regular_file() || it->path().filename() == "store.lock") continue;
    std::ifstream in(it->path(), std::ios::binary);
    files[std::filesystem::relative(it->path(), root).generic_string()] =
        std::vector<char>(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class ImportFaultLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::RealDriverBuilt()) GTEST_SKIP() << "the card driver library is not built";
    data_ = dir_.Path("data");
    dir_.MakeFolder("log");
    dir_.WriteFile("mvra.ini", "[PathName]\r\nDataFolder=" + data_ + "\r\nFilePath=" +
                                   dir_.Path("log") + "\r\n");
    // Two short operations on two days, a 24-hour record of each day and
    // the engine data: four record files and their companions.
    sim::ProfileShape shape;
    shape.operations = 2;
    shape.drive_minutes = 4;
    shape.pause_minutes = 60;
    shape.with_gaps = false;
    shape.start_seconds = static_cast<std::uint32_t>(CalendarToSeconds({2026, 12, 1, 23, 0, 0}));
    card_ = sim::MakeRecorderCard(sim::MakeProfile(shape));
    card_path_ = dir_.Path("card.img");
    ASSERT_TRUE(card_.SaveTo(card_path_));
    before_ = CardRegion();
    SetProcessVariable("VEXIO_CARD", card_path_);
    SetProcessVariable("VEXIO_TRACE", dir_.Path("trace.txt"));
    SetProcessVariable("VEXIO_FAULT", "");
    env_.FixClock(1798675200, 9 * 3600);
    // Where the settings' defaults put the data folder, should the
    // settings file not be read.
    env_.SetEnvironment("APPDATA", dir_.Path("appdata"));
    default_data_ = dir_.Path("appdata") + "/VelmoraData";
    platform::SetEnv(&env_);
  }
  void TearDown() override {
    if (open_) Close();
    platform::SetEnv(nullptr);
    FailAllocations(0, 0);
    SetProcessVariable("VEXIO_FAULT", "");
  }

  // The card from its management block to the end of its recorded areas:
  // everything an import may change.
  std::vector<char> CardRegion() {
    std::ifstream in(card_path_, std::ios::binary);
    in.seekg(0x80000);
    std::vector<char> out(sim::kStandardErasedEnd + 0x40000 - 0x80000);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    return out;
  }

  // Successful writes and erases in the driver's trace of the last run.
  int CardChanges() {
    std::ifstream in(dir_.Path("trace.txt"));
    int changes = 0;
    std::string op, address, size;
    int status = 0;
    while (in >> op >> address >> size >> status) {
      if ((op == "write" || op == "erase") && status == 0) ++changes;
    }
    return changes;
  }

  std::map<std::string, int> DriverCalls() {
    std::ifstream in(dir_.Path("trace.txt"));
    std::map<std::string, int> calls;
    std::string op, address, size;
    int status = 0;
    while (in >> op >> address >> size >> status) ++calls[op];
    return calls;
  }

  // One import from a fresh data folder, the card as it was; returns the
  // import's status (or the open's when the open failed). The library stays
  // open between runs; a run with a driver fault opens it afresh, since the
  // driver counts its calls from its open.
  std::int32_t Run(const Fault& f) {
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
    std::filesystem::remove_all(default_data_, ec);
    std::filesystem::remove(dir_.Path("trace.txt"), ec);
    const bool driver_fault = f.kind == Fault::Kind::kDriver;
    if (driver_fault || !open_) {
      Close();
      SetProcessVariable("VEXIO_FAULT", driver_fault ? f.driver : "");
      std::int32_t rw = 0;
      const std::int32_t opened = MVRA_Open(nullptr, &rw, dir_.Path("mvra.ini").c_str(), "Lib");
      open_ = opened == kOk;
      if (!open_) {
        Close();
        return opened;
      }
    }
    env_.ResetCounts();
    counter_.ends.clear();
    counter_.opens.clear();
    counter_.total = 0;
    counter_.counting = true;
    switch (f.kind) {
      case Fault::Kind::kAllocation: FailAllocations(f.nth, 1); break;
      case Fault::Kind::kFile: env_.FailAfter(f.op, f.nth, IoError::kOther); break;
      case Fault::Kind::kDiskFull: env_.DiskFullAfter(f.budget); break;
      default: FailAllocations(0, 0); break;
    }
    std::int32_t count = 0;
    char first[MVRA_MAX_PATH] = {};
    const std::int32_t st = MVRA_CardRead(1, 1, &count, first);
    allocations_ = AllocationCount();
    FailAllocations(0, 0);
    env_.ClearFaults();
    counter_.counting = false;
    if (driver_fault) Close();
    return st;
  }

  void Close() {
    (void)MVRA_Close(nullptr);
    SetProcessVariable("VEXIO_FAULT", "");
    open_ = false;
  }

  void RestoreCard() {
    {
      std::fstream io(card_path_, std::ios::binary | std::ios::in | std::ios::out);
      io.seekp(0x80000);
      io.write(before_.data(), static_cast<std::streamsize>(before_.size()));
      ASSERT_TRUE(io.good());
    }
    ASSERT_EQ(CardRegion(), before_);
  }

  test::TempDir dir_;
  std::string data_;
  std::string default_data_;
  std::string card_path_;
  sim::CardImage card_;
  std::vector<char> before_;
  WriteCountingEnv counter_{platform::OsEnv()};
  FaultEnv env_{&counter_};
  int allocations_ = 0;
  bool open_ = false;
};

TEST_F(ImportFaultLoopTest, EveryRunSavesEverythingOrLeavesTheCardAsItWas) {
  // The run without a fault: what a whole import saves, and how many calls
  // of each kind it makes.
  ASSERT_EQ(Run({}), kOk);
  const std::map<std::string, std::vector<char>> saved = FilesBelow(data_);
  std::size_t record_files = 0;
  for (const auto& [name, bytes] : saved) record_files += EndsWith(name, ".bin");
  ASSERT_EQ(record_files, 4u);
  ASSERT_GT(CardChanges(), 0);
  const int allocations = allocations_;
  int file_calls[static_cast<int>(FaultOp::kCount)] = {};
  for (int op = 0; op < static_cast<int>(FaultOp::kCount); ++op) {
    file_calls[op] = env_.Calls(static_cast<FaultOp>(op));
  }
  const std::map<std::string, int> driver_calls = DriverCalls();
  const std::vector<std::uint64_t> ends = counter_.ends;
  const std::vector<std::uint64_t> opens = counter_.opens;
  const std::uint64_t written = counter_.total;
  RestoreCard();

  std::vector<Fault> faults;
  for (int n = 0; n < allocations; ++n) {
    faults.push_back({Fault::Kind::kAllocation, n, FaultOp::kCount, "", 0});
  }
  for (int op = 0; op < static_cast<int>(FaultOp::kCount); ++op) {
    for (int n = 0; n < file_calls[op]; ++n) {
      faults.push_back({Fault::Kind::kFile, n, static_cast<FaultOp>(op), "", 0});
    }
  }
  // Driver calls are counted from the driver's open; each is failed with
  // the status a card gives when it is pulled or cannot be read.
  const struct {
    const char* op;
    const char* value;
  } driver_ops[] = {{"getnum_status", "1010"}, {"cardcheck", "1010"}, {"read", "1007"},
                    {"write", "1007"},         {"erase", "1007"}};
  for (const auto& d : driver_ops) {
    const auto it = driver_calls.find(d.op == std::string("getnum_status") ? "getnum" : d.op);
    const int calls = it == driver_calls.end() ? 0 : it->second;
    for (int n = 1; n <= calls; ++n) {
      faults.push_back({Fault::Kind::kDriver, 0, FaultOp::kCount,
                        std::string(d.op) + ":" + std::to_string(n) + "=" + d.value, 0});
    }
  }
  // Disk full: at each write's end, a byte either side of where each file
  // begins, and in coarse steps between.
  std::vector<std::uint64_t> budgets = {0};
  for (const std::uint64_t end : ends) {
    budgets.push_back(end - 1);
    budgets.push_back(end);
  }
  for (const std::uint64_t open : opens) {
    budgets.push_back(open);
    budgets.push_back(open + 1);
  }
  for (std::uint64_t b = 0; b < written; b += std::max<std::uint64_t>(written / 32, 1)) {
    budgets.push_back(b);
  }
  std::sort(budgets.begin(), budgets.end());
  budgets.erase(std::unique(budgets.begin(), budgets.end()), budgets.end());
  for (const std::uint64_t b : budgets) {
    faults.push_back({Fault::Kind::kDiskFull, 0, FaultOp::kCount, "", b});
  }

  int untouched = 0, all_saved = 0, both = 0, in_default_folder = 0;
  std::map<std::int32_t, int> statuses;
  for (const Fault& f : faults) {
    const std::string what = f.kind == Fault::Kind::kAllocation ? "allocation " + std::to_string(f.nth)
                             : f.kind == Fault::Kind::kFile
                                 ? "file op " + std::to_string(static_cast<int>(f.op)) + " call " +
                                       std::to_string(f.nth)
                             : f.kind == Fault::Kind::kDriver ? "driver " + f.driver
                                                              : "disk full at " + std::to_string(f.budget);
    SCOPED_TRACE(what);
    const std::int32_t st = Run(f);
    ++statuses[st];
    // A run that could not read its settings file works in the default
    // data folder; what it saved there counts as saved.
    const bool in_default = std::filesystem::exists(default_data_ + "/Data");
    if (in_default) ++in_default_folder;
    const std::map<std::string, std::vector<char>> now =
        FilesBelow(in_default ? default_data_ : data_);
    // Whatever the data folder holds is whole: each file is the one the
    // run without a fault wrote under that name.
    std::string missing;
    for (const auto& [name, bytes] : saved) {
      const auto it = now.find(name);
      if (it == now.end()) {
        missing += " " + name;
      } else if (it->second != bytes) {
        missing += " " + name + " (differs)";
      }
    }
    const bool every_file = missing.empty();
    for (const auto& [name, bytes] : now) {
      if (EndsWith(name, ".tmp")) continue;  // never under a record file's name
      const auto it = saved.find(name);
      EXPECT_TRUE(it != saved.end() && it->second == bytes) << name;
    }
    const bool card_as_before = CardChanges() == 0 && CardRegion() == before_;
    EXPECT_TRUE(every_file || card_as_before) << "status " << st << ", missing" << missing;
    if (st == kOk) {
      EXPECT_TRUE(every_file) << "status 0, missing" << missing;
    }
    if (card_as_before && every_file) {
      ++both;
    } else if (card_as_before) {
      ++untouched;
    } else {
      ++all_saved;
    }
    if (!card_as_before) RestoreCard();
  }
  std::string by_status;
  for (const auto& [st, n] : statuses) {
    by_status += " " + std::to_string(st) + ":" + std::to_string(n);
  }
  int file_runs = 0, driver_runs = 0;
  for (const Fault& f : faults) {
    file_runs += f.kind == Fault::Kind::kFile;
    driver_runs += f.kind == Fault::Kind::kDriver;
  }
  std::printf("fault loop: %zu runs (%d allocations, %d file operations, %d driver calls, %zu "
              "disk-full budgets over %llu bytes written); card as before with files missing %d, "
              "every file saved and the card rebuilt %d, both %d (in the default data folder %d); "
              "statuses%s\n",
              faults.size(), allocations, file_runs, driver_runs, budgets.size(),
              static_cast<unsigned long long>(written), untouched, all_saved, both,
              in_default_folder, by_status.c_str());
}

}  // namespace
}  // namespace mvra
