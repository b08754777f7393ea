// An Env for tests: forwards to another Env (the OS one by default) and can
// fail chosen operations, fix the clock, override environment variables
// and refuse to load libraries.
//
//   FaultEnv env;
//   platform::SetEnv(&env);                  // and SetEnv(nullptr) after
//   env.FailAfter(FaultOp::kWrite, 2, IoError::kNoSpace);  // 3rd write fails
//   env.FixClock(1798675200, 9 * 3600);      // local time is UTC+9
#ifndef MVRA_TESTS_SUPPORT_FAULT_ENV_H_
#define MVRA_TESTS_SUPPORT_FAULT_ENV_H_

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/platform.h"

namespace mvra::test {

using platform::IoError;

// The kinds of operation that can be made to fail.
enum class FaultOp {
  kOpenRead,    // OpenFile with Access::kRead
  kOpenWrite,   // OpenFile with write access
  kRead,        // File::Read
  kWrite,       // File::Write
  kSeek,        // File::Seek and File::SeekEnd
  kSize,        // File::Size
  kSync,        // File::Sync and Env::SyncFolder
  kRemove,      // RemoveFile
  kRename,      // RenameFile
  kReplace,     // ReplaceFile
  kMakeFolder,  // MakeFolder
  kFindFiles,   // FindFiles
  kLoadLibrary, // LoadDynamicLibrary (fails with null)
  kFindSymbol,  // FindSymbol (fails with null)
  kLock,        // AcquireLock
  kCount,
};

class FaultEnv final : public platform::EnvWrapper {
 public:
  explicit FaultEnv(platform::Env* base = platform::OsEnv());
  FaultEnv(const FaultEnv&) = delete;
  FaultEnv& operator=(const FaultEnv&) = delete;

  // The next `delay` calls of `op` go through, then `repeat` calls fail
  // with `error` (repeat < 0: every later call), then calls go through
  // again. A failed call does nothing. Replaces an earlier rule for `op`.
  void FailAfter(FaultOp op, int delay, IoError error, int repeat = 1);
  // Disk full: writes go through until `bytes` more bytes have been
  // written in all; the write that crosses the limit puts the part that
  // fits and fails with kNoSpace, as do all later ones.
  void DiskFullAfter(std::uint64_t bytes);
  // Drops every failure rule (counts stay).
  void ClearFaults();
  // Calls of `op` seen since construction or ResetCounts(), failed or not.
  int Calls(FaultOp op) const { return calls_[static_cast<int>(op)]; }
  void ResetCounts();

  // Fixes the clock at `utc_seconds`; local time is UTC plus
  // `local_offset_seconds` for every instant.
  void FixClock(std::int64_t utc_seconds, std::int32_t local_offset_seconds = 0);
  void AdvanceClock(std::int64_t seconds) { utc_ += seconds; }
  void ReleaseClock() { clock_fixed_ = false; }

  // Environment overrides; names compare without regard to case.
  void SetEnvironment(const std::string& name, const std::string& value);
  void UnsetEnvironment(const std::string& name);  // undefined from now on
  void ClearEnvironment() { environment_.clear(); }

  // Makes loading a library of this file name (path or bare name) fail.
  void DenyLibrary(const std::string& name) { denied_.insert(name); }

  // Env.
  IoError OpenFile(const std::string& path, platform::Access access, platform::Share share,
                   platform::Disposition disposition,
                   std::unique_ptr<platform::File>* file) override;
  IoError RemoveFile(const std::string& path) override;
  IoError RenameFile(const std::string& from, const std::string& to) override;
  IoError ReplaceFile(const std::string& from, const std::string& to) override;
  IoError MakeFolder(const std::string& path) override;
  IoError SyncFolder(const std::string& path) override;
  IoError FindFiles(const std::string& pattern, std::vector<std::string>* names) override;
  IoError AcquireLock(const std::string& path, std::unique_ptr<platform::FileLock>* lock) override;
  bool GetEnvironment(const std::string& name, std::string* value) override;
  void* LoadDynamicLibrary(const std::string& name, std::string* reason) override;
  void* FindSymbol(void* library, const char* name) override;
  std::int64_t UtcSeconds() override;
  platform::CivilTime LocalNow() override;
  platform::CivilTime ToLocal(std::int64_t utc_seconds) override;
  // Waits for other processes do not happen here: no time passes.
  void SleepMilliseconds(int) override {}

  // For the files this Env opens: counts the call and returns the error
  // it is to fail with, kOk to let it through.
  IoError Check(FaultOp op);
  // Disk-full accounting for a write of `size` bytes: how many may go.
  std::size_t WritableBytes(std::size_t size, bool* full);

 private:
  struct Rule {
    int delay = 0;
    int repeat = 0;
    IoError error = IoError::kOk;
  };

  int calls_[static_cast<int>(FaultOp::kCount)] = {};
  std::optional<Rule> rules_[static_cast<int>(FaultOp::kCount)];
  std::optional<std::uint64_t> write_budget_;

  bool clock_fixed_ = false;
  std::int64_t utc_ = 0;
  std::int32_t offset_ = 0;

  // Upper-cased name -> value, or nullopt for a hidden variable.
  std::map<std::string, std::optional<std::string>> environment_;
  std::set<std::string> denied_;
};

// UTC calendar time of `seconds` since 1970-01-01 (proleptic Gregorian).
platform::CivilTime CivilFromSeconds(std::int64_t seconds);
// The inverse: seconds since 1970-01-01 of a UTC calendar time.
std::int64_t SecondsFromCivil(const platform::CivilTime& t);

// Installs an Env for the life of a scope.
class ScopedEnv {
 public:
  explicit ScopedEnv(platform::Env* env) { platform::SetEnv(env); }
  ~ScopedEnv() { platform::SetEnv(nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
};

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_FAULT_ENV_H_
