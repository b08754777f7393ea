#include "platform/new_file.h"

#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <random>

#if defined(_WIN32)
#include <windows.h>

#include "platform/win32/error_text_win32.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace mvra::platform {
namespace {

// Sixteen hex digits nobody can guess ahead: the OS's random source mixed
// with the clock and a counter, so that a weak source still never repeats
// within a process.
std::string RandomPart() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x = 0;
  try {
    std::random_device device;
    x = (std::uint64_t{device()} << 32) ^ device();
  } catch (...) {
    // No random source: the clock and the counter below still differ per call.
  }
  x ^= static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  x ^= counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
  // splitmix64's finaliser spreads every input bit over the name.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(x));
  return text;
}

// "FOLDER/.NAME.RANDOM.tmp" for the target "FOLDER/NAME".
std::string TemporaryName(const std::string& target) {
  std::size_t cut = target.find_last_of("/\\");
  cut = cut == std::string::npos ? 0 : cut + 1;
  return target.substr(0, cut) + "." + target.substr(cut) + "." + RandomPart() + ".tmp";
}

constexpr int kCreateAttempts = 16;

#if defined(_WIN32)

std::wstring Wide(const std::string& ansi) {
  if (ansi.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                    nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  return wide;
}

std::string Reason(DWORD error) { return ErrorText(error); }

class Win32NewFile final : public NewFile {
 public:
  Win32NewFile(HANDLE handle, std::string path, std::wstring wide)
      : handle_(handle), path_(std::move(path)), wide_(std::move(wide)) {}
  ~Win32NewFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!committed_) DeleteFileW(wide_.c_str());
  }

  bool Write(std::span<const std::uint8_t> data, std::string* error) override {
    while (!data.empty()) {
      const DWORD chunk = data.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(data.size());
      DWORD put = 0;
      if (!WriteFile(handle_, data.data(), chunk, &put, nullptr) || put == 0) {
        *error = Reason(GetLastError());
        return false;
      }
      data = data.subspan(put);
    }
    return true;
  }

  bool Seek(std::uint64_t offset, std::string* error) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (offset > 0x7FFFFFFFFFFFFFFFull || !SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) {
      *error = "cannot move to byte " + std::to_string(offset);
      return false;
    }
    return true;
  }

  bool Commit(const std::string& target, bool replace, std::string* error) override {
    if (!FlushFileBuffers(handle_)) {
      *error = Reason(GetLastError());
      return false;
    }
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (replace) flags |= MOVEFILE_REPLACE_EXISTING;
    if (!MoveFileExW(wide_.c_str(), Wide(target).c_str(), flags)) {
      *error = Reason(GetLastError());
      return false;
    }
    committed_ = true;
    return true;
  }

  const std::string& path() const override { return path_; }

 private:
  HANDLE handle_;
  std::string path_;
  std::wstring wide_;
  bool committed_ = false;
};

}  // namespace

bool InspectPath(const std::string& path, PathFacts* facts, std::string* error) {
  *facts = PathFacts{};
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    facts->link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  // Opened for its attributes only, with every sharing allowed: a file
  // held by a writer is still looked at. Links are followed.
  HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME) {
      return true;
    }
    *error = Reason(e);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD type = GetFileType(h);
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (type != FILE_TYPE_DISK || !known) {
    facts->kind = PathKind::kOther;
    return true;
  }
  facts->kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder
                                                                   : PathKind::kRegular;
  facts->identity.volume = info.dwVolumeSerialNumber;
  facts->identity.file = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  return true;
}

bool HeldOpen(const std::string& path) {
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

std::unique_ptr<NewFile> NewFile::CreateBeside(const std::string& target, std::string* error) {
  DWORD last = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string name = TemporaryName(target);
    std::wstring wide = Wide(name);
    // CREATE_NEW fails on any name that exists, a link included.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      return std::make_unique<Win32NewFile>(h, std::move(name), std::move(wide));
    }
    last = GetLastError();
    if (last != ERROR_FILE_EXISTS && last != ERROR_ALREADY_EXISTS) break;
  }
  *error = Reason(last);
  return nullptr;
}

#else  // POSIX

std::string Reason(int error) { return std::strerror(error); }

// The folder holding `path` ("." when it names none).
std::string FolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return ".";
  if (cut == 0) return path.substr(0, 1);
  return path.substr(0, cut);
}

int OpenNoIntr(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

class PosixNewFile final : public NewFile {
 public:
  PosixNewFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixNewFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }

  bool Write(std::span<const std::uint8_t> data, std::string* error) override {
    while (!data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        *error = n < 0 ? Reason(errno) : "nothing was written";
        return false;
      }
      data = data.subspan(static_cast<std::size_t>(n));
    }
    return true;
  }

  bool Seek(std::uint64_t offset, std::string* error) override {
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      *error = "cannot move to byte " + std::to_string(offset);
      return false;
    }
    return true;
  }

  bool Commit(const std::string& target, bool replace, std::string* error) override {
    if (::fsync(fd_) != 0) {
      *error = Reason(errno);
      return false;
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
      *error = Reason(errno);
      return false;
    }
    if (replace) {
      if (::rename(path_.c_str(), target.c_str()) != 0) {
        *error = Reason(errno);
        return false;
      }
    } else {
      // A second name that cannot replace anything, then the temporary
      // one removed: never over a file that appeared meanwhile.
      if (::link(path_.c_str(), target.c_str()) != 0) {
        *error = Reason(errno);
        return false;
      }
      ::unlink(path_.c_str());
    }
    committed_ = true;
    const int folder = OpenNoIntr(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      (void)::fsync(folder);  // the entry is in place; some file systems cannot flush a folder
      ::close(folder);
    }
    return true;
  }

  const std::string& path() const override { return path_; }

 private:
  int fd_;
  std::string path_;
  bool committed_ = false;
};

}  // namespace

bool InspectPath(const std::string& path, PathFacts* facts, std::string* error) {
  *facts = PathFacts{};
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;
    *error = Reason(errno);
    return false;
  }
  facts->link = S_ISLNK(st.st_mode);
  if (facts->link && ::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;  // leads nowhere
    *error = Reason(errno);
    return false;
  }
  facts->kind = S_ISREG(st.st_mode)   ? PathKind::kRegular
                : S_ISDIR(st.st_mode) ? PathKind::kFolder
                                      : PathKind::kOther;
  facts->identity.volume = static_cast<std::uint64_t>(st.st_dev);
  facts->identity.file = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

bool HeldOpen(const std::string& path) {
  // Non-blocking, so that a FIFO is not waited on; a shared lock, so that
  // readers are not disturbed while the probe lasts.
  const int fd = OpenNoIntr(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int rc;
  do {
    rc = ::flock(fd, LOCK_SH | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  const bool held = rc != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

std::unique_ptr<NewFile> NewFile::CreateBeside(const std::string& target, std::string* error) {
  int last = EEXIST;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string name = TemporaryName(target);
    // Mode 0666 less the umask, as any file the user creates.
    const int fd = OpenNoIntr(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0666);
    if (fd >= 0) return std::make_unique<PosixNewFile>(fd, std::move(name));
    last = errno;
    if (last != EEXIST) break;
  }
  *error = Reason(last);
  return nullptr;
}

#endif

}  // namespace mvra::platform
