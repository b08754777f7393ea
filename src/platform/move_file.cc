#include "platform/move_file.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>

#include "platform/win32/error_text_win32.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace mvra::platform {

#if defined(_WIN32)

namespace {

std::string Reason(DWORD error) { return ErrorText(error); }

}  // namespace

MoveResult MoveFileNoReplace(const std::string& from, const std::string& to, std::string* error) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing target;
  // across volumes it copies, and with MOVEFILE_WRITE_THROUGH it returns
  // only after the copy is flushed and the source deleted.
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    return MoveResult::kMoved;
  }
  const DWORD e = GetLastError();
  if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return MoveResult::kTargetExists;
  *error = Reason(e);
  return MoveResult::kFailed;
}

#else

namespace {

std::string Reason(int e) { return std::strerror(e); }

std::string FolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// Flushes a folder's entries, so that a name made or removed in it stays.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Copies `from` into `to`, created new; flushed before it counts.
bool CopyNew(const std::string& from, const std::string& to, bool* exists, std::string* error) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return *error = Reason(errno), false;
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    *error = Reason(errno);
    ::close(in);
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         st.st_mode & 07777);
  if (out < 0) {
    *exists = errno == EEXIST;
    *error = Reason(errno);
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[1 << 16];
  std::uint64_t copied = 0;
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = "cannot read " + from + ": " + Reason(errno);
      ok = false;
      break;
    }
    if (got == 0) break;
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = ::write(out, buffer + put, static_cast<std::size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        *error = "cannot write " + to + ": " + Reason(n < 0 ? errno : ENOSPC);
        ok = false;
        break;
      }
      put += n;
    }
    if (!ok) break;
    copied += static_cast<std::uint64_t>(got);
  }
  if (ok && copied != static_cast<std::uint64_t>(st.st_size)) {
    *error = from + " changed while it was copied";
    ok = false;
  }
  if (ok && ::fsync(out) != 0) {
    *error = "cannot flush " + to + ": " + Reason(errno);
    ok = false;
  }
  if (::close(out) != 0 && ok) {
    *error = "cannot close " + to + ": " + Reason(errno);
    ok = false;
  }
  ::close(in);
  if (!ok) {
    ::unlink(to.c_str());
    return false;
  }
  SyncFolder(to);
  return true;
}

}  // namespace

MoveResult MoveFileNoReplace(const std::string& from, const std::string& to, std::string* error) {
  // A second name first, then the first removed: link(2) never replaces
  // what is at `to`, as rename(2) would.
  if (::link(from.c_str(), to.c_str()) == 0) {
    SyncFolder(to);
    if (::unlink(from.c_str()) != 0) {
      *error = "moved to " + to + " but " + from + " cannot be removed: " + Reason(errno);
      return MoveResult::kFailed;
    }
    SyncFolder(from);
    return MoveResult::kMoved;
  }
  const int e = errno;
  if (e == EEXIST) return MoveResult::kTargetExists;
  // Another file system, or one without hard links: copy, then remove.
  if (e != EXDEV && e != EPERM && e != ENOTSUP && e != EOPNOTSUPP && e != EMLINK) {
    *error = Reason(e);
    return MoveResult::kFailed;
  }
  bool exists = false;
  if (!CopyNew(from, to, &exists, error)) {
    return exists ? MoveResult::kTargetExists : MoveResult::kFailed;
  }
  if (::unlink(from.c_str()) != 0) {
    *error = "copied to " + to + " but " + from + " cannot be removed: " + Reason(errno);
    return MoveResult::kFailed;
  }
  SyncFolder(from);
  return MoveResult::kMoved;
}

#endif

}  // namespace mvra::platform
