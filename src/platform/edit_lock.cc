#include "platform/edit_lock.h"

#include "platform/new_file.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace mvra::platform {
namespace {

#if defined(_WIN32)

class MutexLock final : public EditLock {
 public:
  explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
  ~MutexLock() override {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

#else

class FlockLock final : public EditLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override { ::close(fd_); }  // closing gives the lock up

 private:
  int fd_;
};

#endif

}  // namespace

EditLockResult TryEditLock(const std::string& folder, std::unique_ptr<EditLock>* lock) {
  lock->reset();
#if defined(_WIN32)
  PathFacts facts;
  std::string error;
  if (!InspectPath(folder, &facts, &error) || facts.kind != PathKind::kFolder) {
    return EditLockResult::kFailed;
  }
  char name[96];
  std::snprintf(name, sizeof name, "Local\\mvra-edit-%llx-%llx",
                static_cast<unsigned long long>(facts.identity.volume),
                static_cast<unsigned long long>(facts.identity.file));
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (mutex == nullptr) return EditLockResult::kFailed;
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    *lock = std::make_unique<MutexLock>(mutex);
    return EditLockResult::kTaken;
  }
  CloseHandle(mutex);
  return waited == WAIT_TIMEOUT ? EditLockResult::kBusy : EditLockResult::kFailed;
#else
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return EditLockResult::kFailed;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? EditLockResult::kBusy : EditLockResult::kFailed;
  }
  *lock = std::make_unique<FlockLock>(fd);
  return EditLockResult::kTaken;
#endif
}

}  // namespace mvra::platform
