#include "app/session/record_busy.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "app/session/library.h"
#include "app/session/record_set.h"
#include "mvra.h"
#include "platform/new_file.h"

namespace mvra::app {

bool RecordFileBusy(const std::string& path, std::int32_t status) {
  if (status != MVRA_E_FILE_OPEN && status != MVRA_E_FILE_WRITE) return false;
  const std::string local = LocalPath(path);
  for (const char* suffix : {"", ".tmp", ".bak", ".bak.tmp"}) {
    if (platform::HeldOpen(local + suffix)) return true;
  }
  // A record file the library could not open, although it is there and
  // opens now, was held by a reader that has let go meanwhile.
  if (status == MVRA_E_FILE_OPEN) {
    platform::PathFacts facts;
    std::string error;
    if (platform::InspectPath(local, &facts, &error) && !facts.link &&
        facts.kind == platform::PathKind::kRegular) {
      std::ifstream in(local, std::ios::binary);
      return static_cast<bool>(in);
    }
  }
  return false;
}

bool LockRecordEdit(const std::string& path, std::unique_ptr<platform::EditLock>* lock) {
  const std::string local = LocalPath(path);
  const std::size_t cut = local.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : local.substr(0, cut);
  return platform::TryEditLock(folder, lock) != platform::EditLockResult::kBusy;
}

namespace {
constexpr int kOpenAttempts = 40;
constexpr std::chrono::milliseconds kOpenPause{25};
}  // namespace

std::int32_t RetryWhileBusy(const std::string& path, const std::function<std::int32_t()>& read) {
  for (int attempt = 1;; ++attempt) {
    const std::int32_t rc = read();
    if (rc != MVRA_E_FILE_OPEN || attempt == kOpenAttempts || Vanished(path)) return rc;
    std::this_thread::sleep_for(kOpenPause);
  }
}

}  // namespace mvra::app
