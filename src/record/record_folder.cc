#include "record/record_folder.h"

#include "base/path.h"
#include "base/settings_file.h"
#include "base/text.h"

namespace mvra {
namespace {

constexpr const char* kStoreLockName = "store.lock";

}  // namespace

std::string RecordRoot(const Settings& settings) {
  return JoinPath({FieldText(settings.szDataFolder), "Data", "Public", "RecData"});
}

platform::IoError LockDataFolder(const Settings& settings,
                                 std::unique_ptr<platform::FileLock>* lock) {
  const std::string path = JoinPath({RecordRoot(settings), kStoreLockName});
  const platform::IoError e = platform::GetEnv()->AcquireLock(path, lock);
  if (e != platform::IoError::kOk) lock->reset();
  return e;
}

}  // namespace mvra
