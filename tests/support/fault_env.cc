#include "support/fault_env.h"

#include <algorithm>

#include "base/calendar.h"

namespace mvra::test {
namespace {

using platform::Access;
using platform::CivilTime;
using platform::File;

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Cuts after the last slash of either kind: "lib/x.dll" gives "x.dll", and a path without a
// separator comes back whole.
std::string BaseName(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A file of the wrapped Env whose operations pass the FaultEnv first.
class FaultFile final : public File {
 public:
  // Owns the wrapped file but only borrows the env.
  FaultFile(FaultEnv* env, std::unique_ptr<File> base) : env_(env), base_(std::move(base)) {}

  // The count is zeroed first, so an injected failure reports no bytes read.
  IoError Read(std::span<std::uint8_t> out, std::size_t* got) override {
    *got = 0;
    if (IoError e = env_->Check(FaultOp::kRead); e != IoError::kOk) return e;
    return base_->Read(out, got);
  }

  IoError Write(std::span<const std::uint8_t> data, std::size_t* put) override {
    *put = 0;
    // A write failed by a rule returns here and uses none of the disk-full budget.
    if (IoError e = env_->Check(FaultOp::kWrite); e != IoError::kOk) return e;
    bool full = false;
    // With 10 bytes of budget left and 16 to write, 10 reach the wrapped file, `put` tells how
    // many it took, and the caller gets kNoSpace.
    std::size_t allowed = env_->WritableBytes(data.size(), &full);
    IoError e = base_->Write(data.first(allowed), put);
    // An error of the wrapped file wins over the simulated full disk; the budget stays charged.
    if (e != IoError::kOk) return e;
    return full ? IoError::kNoSpace : IoError::kOk;
  }

  IoError Seek(std::uint64_t offset) override {
    if (IoError e = env_->Check(FaultOp::kSeek); e != IoError::kOk) return e;
    return base_->Seek(offset);
  }

  IoError SeekEnd() override {
    if (IoError e = env_->Check(FaultOp::kSeek); e != IoError::kOk) return e;
    return base_->SeekEnd();
  }

  IoError Size(std::uint64_t* size) override {
    if (IoError e = env_->Check(FaultOp::kSize); e != IoError::kOk) return e;
    return base_->Size(size);
  }

  IoError Sync() override {
    if (IoError e = env_->Check(FaultOp::kSync); e != IoError::kOk) return e;
    return base_->Sync();
  }

 private:
  FaultEnv* env_;
  std::unique_ptr<File> base_;
};

}  // namespace

FaultEnv::FaultEnv(platform::Env* base) : EnvWrapper(base) {}

void FaultEnv::FailAfter(FaultOp op, int delay, IoError error, int repeat) {
  // The enum value is the array index, so kCount is not a valid `op`.
  rules_[static_cast<int>(op)] = Rule{delay, repeat, error};
}

void FaultEnv::DiskFullAfter(std::uint64_t bytes) { write_budget_ = bytes; }

// Also lifts the disk-full limit; denied libraries, environment overrides and the clock stay as
// they are.
void FaultEnv::ClearFaults() {
  for (auto& rule : rules_) rule.reset();
  write_budget_.reset();
}

void FaultEnv::ResetCounts() { std::fill(std::begin(calls_), std::end(calls_), 0); }

// With delay 2 and repeat 1, the first two calls bring delay to 0, the third fails and brings
// repeat to 0, and later calls pass. The count rises before the rule is looked at, so failed calls
// are included.
IoError FaultEnv::Check(FaultOp op) {
  int i = static_cast<int>(op);
  ++calls_[i];
  std::optional<Rule>& rule = rules_[i];
  if (!rule) return IoError::kOk;
  if (rule->delay > 0) {
    --rule->delay;
    return IoError::kOk;
  }
  if (rule->repeat == 0) return IoError::kOk;
  // A negative repeat is never lowered, which keeps the failure permanent.
  if (rule->repeat > 0) --rule->repeat;
  return rule->error;
}

std::size_t FaultEnv::WritableBytes(std::size_t size, bool* full) {
  *full = false;
  if (!write_budget_) return size;
  // A write that fits exactly succeeds and leaves a budget of 0; the next write of at least one
  // byte is then reported as full.
  if (size <= *write_budget_) {
    *write_budget_ -= size;
    return size;
  }
  // The budget is smaller than `size` here, so the cast loses nothing.
  std::size_t allowed = static_cast<std::size_t>(*write_budget_);
  *write_budget_ = 0;
  *full = true;
  return allowed;
}

IoError FaultEnv::OpenFile(const std::string& path, Access access, platform::Share share,
                           platform::Disposition disposition, std::unique_ptr<File>* file) {
  // Cleared before the check, so a failed open never leaves the caller with an earlier file.
  file->reset();
  // Every access other than kRead counts as an open for writing.
  FaultOp op = access == Access::kRead ? FaultOp::kOpenRead : FaultOp::kOpenWrite;
  if (IoError e = Check(op); e != IoError::kOk) return e;
  std::unique_ptr<File> base;
  IoError e = base_->OpenFile(path, access, share, disposition, &base);
  if (e != IoError::kOk) return e;
  *file = std::make_unique<FaultFile>(this, std::move(base));
  return IoError::kOk;
}

IoError FaultEnv::RemoveFile(const std::string& path) {
  if (IoError e = Check(FaultOp::kRemove); e != IoError::kOk) return e;
  return base_->RemoveFile(path);
}

IoError FaultEnv::RenameFile(const std::string& from, const std::string& to) {
  if (IoError e = Check(FaultOp::kRename); e != IoError::kOk) return e;
  return base_->RenameFile(from, to);
}

IoError FaultEnv::ReplaceFile(const std::string& from, const std::string& to) {
  if (IoError e = Check(FaultOp::kReplace); e != IoError::kOk) return e;
  return base_->ReplaceFile(from, to);
}

IoError FaultEnv::MakeFolder(const std::string& path) {
  if (IoError e = Check(FaultOp::kMakeFolder); e != IoError::kOk) return e;
  return base_->MakeFolder(path);
}

IoError FaultEnv::SyncFolder(const std::string& path) {
  // Shares its count and rule with File::Sync, so file and folder syncs use up one delay together.
  if (IoError e = Check(FaultOp::kSync); e != IoError::kOk) return e;
  return base_->SyncFolder(path);
}

IoError FaultEnv::FindFiles(const std::string& pattern, std::vector<std::string>* names) {
  names->clear();
  if (IoError e = Check(FaultOp::kFindFiles); e != IoError::kOk) return e;
  return base_->FindFiles(pattern, names);
}

IoError FaultEnv::AcquireLock(const std::string& path, std::unique_ptr<platform::FileLock>* lock) {
  // Destroys a lock object still held in the caller's pointer before a new one is tried.
  lock->reset();
  if (IoError e = Check(FaultOp::kLock); e != IoError::kOk) return e;
  return base_->AcquireLock(path, lock);
}

void FaultEnv::SetEnvironment(const std::string& name, const std::string& value) {
  environment_[Upper(name)] = value;
}

void FaultEnv::UnsetEnvironment(const std::string& name) {
  // An entry without a value hides the variable; erasing the entry would let the wrapped Env's
  // value show again.
  environment_[Upper(name)] = std::nullopt;
}

bool FaultEnv::GetEnvironment(const std::string& name, std::string* value) {
  // Three cases: no entry asks the wrapped Env, an empty optional reports undefined, and a stored
  // value, even an empty string, is returned as defined.
  auto it = environment_.find(Upper(name));
  if (it == environment_.end()) return base_->GetEnvironment(name, value);
  if (!it->second) return false;
  *value = *it->second;
  return true;
}

void* FaultEnv::LoadDynamicLibrary(const std::string& name, std::string* reason) {
  if (Check(FaultOp::kLoadLibrary) != IoError::kOk ||
      denied_.count(name) != 0 || denied_.count(BaseName(name)) != 0) {
    if (reason != nullptr) *reason = "refused by the test";
    return nullptr;
  }
  return base_->LoadDynamicLibrary(name, reason);
}

void* FaultEnv::FindSymbol(void* library, const char* name) {
  if (Check(FaultOp::kFindSymbol) != IoError::kOk) return nullptr;
  return base_->FindSymbol(library, name);
}

void FaultEnv::FixClock(std::int64_t utc_seconds, std::int32_t local_offset_seconds) {
  clock_fixed_ = true;
  utc_ = utc_seconds;
  offset_ = local_offset_seconds;
}

std::int64_t FaultEnv::UtcSeconds() { return clock_fixed_ ? utc_ : base_->UtcSeconds(); }

CivilTime FaultEnv::LocalNow() {
  // Local time comes from shifting the seconds by the offset and splitting them as if they were
  // UTC.
  return clock_fixed_ ? CivilFromSeconds(utc_ + offset_) : base_->LocalNow();
}

CivilTime FaultEnv::ToLocal(std::int64_t utc_seconds) {
  return clock_fixed_ ? CivilFromSeconds(utc_seconds + offset_) : base_->ToLocal(utc_seconds);
}

CivilTime CivilFromSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rem = seconds % 86400;
  // Division truncates toward zero, so times before 1970 need a floor: -1 gives day 0 and
  // remainder -1, corrected to day -1 and 86399, which is 23:59:59 on 1969-12-31.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  std::int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, &year, &month, &day);
  return CivilTime{static_cast<int>(year),         month,
                   day,                            static_cast<int>(rem / 3600),
                   static_cast<int>(rem / 60 % 60), static_cast<int>(rem % 60)};
}

// Time fields are summed without a range check, so hour 24 simply adds 86400 seconds.
std::int64_t SecondsFromCivil(const CivilTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 +
         t.second;
}

}  // namespace mvra::test
