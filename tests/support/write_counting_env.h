// An Env that counts the bytes every write puts, so that disk-full budgets
// can be set at each write's boundary, and forwards every call to another
// Env. Flushes to the disk (File::Sync, SyncFolder) are skipped: hundreds
// of runs would otherwise wait on the disk; a FaultEnv above this one
// still sees every one.
#ifndef MVRA_TESTS_SUPPORT_WRITE_COUNTING_ENV_H_
#define MVRA_TESTS_SUPPORT_WRITE_COUNTING_ENV_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace mvra::test {

class WriteCountingEnv final : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;

  platform::IoError SyncFolder(const std::string&) override { return platform::IoError::kOk; }
  platform::IoError OpenFile(const std::string& path, platform::Access access,
                             platform::Share share, platform::Disposition disposition,
                             std::unique_ptr<platform::File>* file) override;

  bool counting = false;
  std::uint64_t total = 0;
  std::vector<std::uint64_t> ends;   // total after each write, while counting
  std::vector<std::uint64_t> opens;  // total when each file was opened to write

 private:
  class CountingFile;
};

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_WRITE_COUNTING_ENV_H_
