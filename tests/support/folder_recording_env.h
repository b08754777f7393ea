// An Env that records the folders asked for and answers MakeFolder from a
// chosen result instead of making them; everything else goes to the Env
// below it.
#ifndef MVRA_TESTS_SUPPORT_FOLDER_RECORDING_ENV_H_
#define MVRA_TESTS_SUPPORT_FOLDER_RECORDING_ENV_H_

#include <string>
#include <vector>

#include "platform/platform.h"

namespace mvra::test {

class FolderRecordingEnv final : public platform::EnvWrapper {
 public:
  explicit FolderRecordingEnv(platform::Env* base = platform::OsEnv()) : EnvWrapper(base) {}

  // Folders asked for, in order.
  std::vector<std::string> made;
  // The answer for every folder but `fail_on`, which gets kOther.
  platform::IoError result = platform::IoError::kOk;
  std::string fail_on;

  platform::IoError MakeFolder(const std::string& path) override {
    made.push_back(path);
    return path == fail_on ? platform::IoError::kOther : result;
  }
};

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_FOLDER_RECORDING_ENV_H_
