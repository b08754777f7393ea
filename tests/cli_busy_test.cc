// basic-info --set on a record file another writer has open: the run says
// the file is busy and to try again, writes nothing, and keeps no backup
// of a write that did not happen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "card_image.h"
#include "fleet_recording.h"
#include "platform/platform.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace mvra {
namespace {

using Result = test::CliResult;

class CliBusyTest : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteCliSettings(dir_, {});
    const std::string card = dir_.Path("card.img");
    ASSERT_TRUE(sim::MakeRecorderCard(sim::SimulatedRecording(1, 7, 12345678)).SaveTo(card));
    ::setenv("VEXIO_CARD", card.c_str(), 1);
    const Result r = Run("import" + Ini());
    ::unsetenv("VEXIO_CARD");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir_.Path("data"))) {
      if (f.path().extension() == ".bin" && record_.empty()) record_ = f.path().string();
    }
    ASSERT_FALSE(record_.empty());
  }

  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  Result Run(const std::string& args, const std::string& tag = "") {
    return test::RunCli(dir_, args, tag);
  }
  std::string SetToll(const std::string& name) {
    return "basic-info '" + record_ + "' --set szEtcTollName1=" + name + Ini();
  }
  // The numbered backups beside the record file.
  int Backups() {
    int n = 0;
    while (std::filesystem::exists(record_ + ".bak." + std::to_string(n + 1))) ++n;
    return n;
  }
  std::string Bytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; f != nullptr && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
      bytes.append(buffer, n);
    }
    if (f != nullptr) std::fclose(f);
    return bytes;
  }

  test::TempDir dir_;
  std::string record_;
};

#ifdef _WIN32
// Holds a file open the way the library holds a file it writes: opened
// without sharing (no other process may read, write or delete it) while
// the mvra process runs.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path) {
    if (platform::OsEnv()->OpenFile(path, platform::Access::kReadWrite, platform::Share::kNone,
                                    platform::Disposition::kOpenAlways,
                                    &file_) != platform::IoError::kOk) {
      file_.reset();
    }
  }
  bool held() const { return file_ != nullptr; }

 private:
  std::unique_ptr<platform::File> file_;
};
#else
// Holds a file open the way the library holds a file it writes: opened
// without sharing, which on POSIX is an exclusive flock(2) lock.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};
#endif

TEST_F(CliBusyTest, AFileAnotherWriterHoldsIsBusyAndNothingIsKept) {
  const std::string before = Bytes(record_);
  // The record file itself, its backup being written, and the new record
  // being written: each step of another run's write.
  for (const std::string& suffix : {std::string(""), std::string(".bak.tmp"), std::string(".tmp")}) {
    SCOPED_TRACE("held: " + record_ + suffix);
    Result r;
    {
      HeldFile other(record_ + suffix);
      ASSERT_TRUE(other.held());
      r = Run(SetToll("Bay"));
    }
    if (!suffix.empty()) std::filesystem::remove(record_ + suffix);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find(record_ + " is busy"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("try again"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("cannot be written"), std::string::npos) << r.err;
    EXPECT_EQ(Backups(), 0) << "a backup of a write that did not happen";
    EXPECT_EQ(Bytes(record_), before);
  }
  // Once the other writer is done, the same run goes through.
  const Result r = Run(SetToll("Bay"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Backups(), 1);
}

// Runs started together: each either writes (and keeps one backup) or
// says the file is busy (and keeps none).
TEST_F(CliBusyTest, ConcurrentRunsKeepOneBackupPerWriteThatHappened) {
  constexpr int kRounds = 6;
  constexpr int kRuns = 4;
  int written = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Result> results(kRuns);
    std::vector<std::thread> runs;
    for (int k = 0; k < kRuns; ++k) {
      runs.emplace_back([&, k] {
        results[k] = Run(SetToll("R" + std::to_string(round) + "K" + std::to_string(k)),
                         std::to_string(round) + "_" + std::to_string(k));
      });
    }
    for (std::thread& t : runs) t.join();
    for (const Result& r : results) {
      if (r.exit_code == 0) {
        ++written;
        EXPECT_NE(r.err.find("the file as it was is kept as"), std::string::npos) << r.err;
      } else {
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find("is busy"), std::string::npos) << r.err;
      }
    }
    EXPECT_EQ(Backups(), written) << "round " << round;
  }
  EXPECT_GT(written, 0);
}

}  // namespace
}  // namespace mvra
