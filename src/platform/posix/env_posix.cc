// The POSIX environment. Windows semantics that the library relies on are
// carried over: a backslash in a path given from outside still separates
// components (at a character boundary of code page 932), a file opened
// without sharing cannot be opened again until it is closed (in this
// process or another), a rename does not overwrite, environment variable
// names ignore case.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "base/memory.h"
#include "base/path.h"
#include "base/settings_file.h"
#include "platform/pattern.h"
#include "platform/platform.h"
#include "platform/profile.h"

extern char** environ;

namespace mvra::platform {
namespace {

// The one place where an errno becomes an IoError.
IoError PosixError(int error) {
  switch (error) {
    case 0: return IoError::kOk;
    case ENOENT:
    case ENOTDIR: return IoError::kNotFound;
    case EEXIST:
    case ENOTEMPTY: return IoError::kExists;
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY: return IoError::kBusy;
    case ENOSPC:
    case EDQUOT: return IoError::kNoSpace;
    default: return IoError::kOther;
  }
}

// Paths the library builds use '/' already; a caller's path written for
// Windows gets its separators turned, the second byte of a double-byte
// character left as it is.
std::string NativePath(const std::string& path) { return NativeSeparators(path); }

// An owned descriptor, closed on destruction (which also drops its lock).
class ScopedFd {
 public:
  explicit ScopedFd(int fd = -1) : fd_(fd) {}
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

int OpenNoIntr(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Sharing is carried by flock(2) locks, which belong to one open file
// description: a second open of the same file conflicts with the first even
// within one process. With the two sharing modes the library uses, Windows
// lets two handles coexist only when both read and both let others read,
// which is exactly a pair of shared locks; every other combination is a
// sharing violation, exactly an exclusive lock.
int LockFor(Access access, Share share) {
  return (access == Access::kRead && share == Share::kRead) ? LOCK_SH : LOCK_EX;
}

bool TryLock(int fd, int kind) {
  int rc;
  do {
    rc = ::flock(fd, kind | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// True when some handle (of this process or another) holds the file open;
// Windows refuses to delete or rename such a file.
bool HeldOpen(const std::string& native) {
  ScopedFd fd(OpenNoIntr(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return false;
  return !TryLock(fd.get(), LOCK_EX) && errno == EWOULDBLOCK;
}

class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}

  IoError Read(std::span<std::uint8_t> out, std::size_t* got) override {
    *got = 0;
    while (*got < out.size()) {
      ssize_t n = ::read(fd_.get(), out.data() + *got, out.size() - *got);
      if (n < 0) {
        if (errno == EINTR) continue;
        return PosixError(errno);
      }
      if (n == 0) break;
      *got += static_cast<std::size_t>(n);
    }
    return IoError::kOk;
  }

  IoError Write(std::span<const std::uint8_t> data, std::size_t* put) override {
    *put = 0;
    while (*put < data.size()) {
      ssize_t n = ::write(fd_.get(), data.data() + *put, data.size() - *put);
      if (n < 0) {
        if (errno == EINTR) continue;
        return PosixError(errno);
      }
      if (n == 0) return IoError::kShort;
      *put += static_cast<std::size_t>(n);
    }
    return IoError::kOk;
  }

  IoError Seek(std::uint64_t offset) override {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return IoError::kOther;
    if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) return PosixError(errno);
    return IoError::kOk;
  }

  IoError SeekEnd() override {
    if (::lseek(fd_.get(), 0, SEEK_END) < 0) return PosixError(errno);
    return IoError::kOk;
  }

  IoError Size(std::uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) return PosixError(errno);
    *size = static_cast<std::uint64_t>(st.st_size);
    return IoError::kOk;
  }

  IoError Sync() override {
    if (::fsync(fd_.get()) != 0) return PosixError(errno);
    return IoError::kOk;
  }

 private:
  ScopedFd fd_;
};

// The store's lock: an flock(2) lock of its own open file description,
// which the kernel drops when the descriptor is closed or the process ends.
class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}

 private:
  ScopedFd fd_;
};

bool IsDirectory(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads a whole settings file; false when it cannot be read. A file in
// UTF-16 with its byte-order mark (what Notepad saves as "Unicode") is
// given in code page 932, as Windows reads it.
bool LoadText(const std::string& path, ByteBuffer* text) {
  ScopedFd fd(OpenNoIntr(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > kMaxSettingsFileSize) {
    return false;
  }
  if (!text->Allocate(static_cast<std::size_t>(st.st_size))) return false;
  PosixFile file(fd.release());
  std::size_t got = 0;
  if (file.Read(text->span(), &got) != IoError::kOk) return false;
  ByteBuffer exact;
  if (got != text->size()) {
    // The file shrank while being read: keep what was there.
    if (!exact.Allocate(got)) return false;
    std::copy_n(text->data(), got, exact.data());
    *text = std::move(exact);
  }
  const std::string_view bytes(reinterpret_cast<const char*>(text->data()), text->size());
  const std::string as_read = SettingsFileText(bytes);
  if (as_read != bytes) {
    ByteBuffer converted;
    if (!converted.Allocate(as_read.size())) return false;
    std::copy_n(as_read.data(), as_read.size(), converted.data());
    *text = std::move(converted);
  }
  return true;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

CivilTime FromTm(const std::tm& tm) {
  return CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                   tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

// A settings file read once, answered as PosixEnv::ProfileString and
// ProfileInt answer from the file as it was then.
class LoadedProfile final : public ProfileReading {
 public:
  explicit LoadedProfile(const std::string& file)
      : loaded_(LoadText(file, &text_)),
        view_(reinterpret_cast<const char*>(text_.data()), text_.size()) {}
  std::size_t String(const char* section, const char* key, const char* fallback,
                     std::span<char> out) override {
    return ProfileStringFromText(loaded_ ? &view_ : nullptr, section, key, fallback, out);
  }
  std::int32_t Int(const char* section, const char* key, std::int32_t fallback) override {
    return ProfileIntFromText(loaded_ ? &view_ : nullptr, section, key, fallback);
  }

 private:
  ByteBuffer text_;
  const bool loaded_;
  const std::string_view view_;
};

class PosixEnv final : public Env {
 public:
  IoError OpenFile(const std::string& path, Access access, Share share, Disposition disposition,
                   std::unique_ptr<File>* file) override {
    file->reset();
    const std::string native = NativePath(path);
    // Non-blocking, so that a FIFO under a file's name is refused rather
    // than waited on; regular files ignore the flag.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (access) {
      case Access::kRead: flags |= O_RDONLY; break;
      case Access::kWrite: flags |= O_WRONLY; break;
      case Access::kReadWrite: flags |= O_RDWR; break;
    }
    switch (disposition) {
      case Disposition::kOpenExisting: break;
      // Truncation waits until the lock is held: a file held elsewhere is
      // refused untouched.
      case Disposition::kCreateAlways: flags |= O_CREAT; break;
      case Disposition::kCreateNew: flags |= O_CREAT | O_EXCL; break;
      case Disposition::kOpenAlways: flags |= O_CREAT; break;
    }
    ScopedFd fd(OpenNoIntr(native.c_str(), flags, 0666));
    if (fd.get() < 0) {
      if (errno == EISDIR) return IoError::kOther;
      return PosixError(errno);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return PosixError(errno);
    // Folders and devices are no files to the library (Windows refuses to
    // open a folder as a file).
    if (!S_ISREG(st.st_mode)) return IoError::kOther;
    if (!TryLock(fd.get(), LockFor(access, share))) {
      return errno == EWOULDBLOCK ? IoError::kBusy : PosixError(errno);
    }
    if (disposition == Disposition::kCreateAlways && st.st_size != 0 &&
        ::ftruncate(fd.get(), 0) != 0) {
      return PosixError(errno);
    }
    *file = std::make_unique<PosixFile>(fd.release());
    return IoError::kOk;
  }

  bool FileExists(const std::string& path) override {
    return ::access(NativePath(path).c_str(), F_OK) == 0;
  }

  IoError RemoveFile(const std::string& path) override {
    const std::string native = NativePath(path);
    if (IsDirectory(native)) return IoError::kOther;
    if (HeldOpen(native)) return IoError::kBusy;
    if (::unlink(native.c_str()) != 0) return PosixError(errno);
    return IoError::kOk;
  }

  IoError RenameFile(const std::string& from, const std::string& to) override {
    const std::string src = NativePath(from);
    const std::string dst = NativePath(to);
    if (HeldOpen(src)) return IoError::kBusy;
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) {
      return IoError::kOk;
    }
    if (errno != EINVAL && errno != ENOSYS) return PosixError(errno);
    // A file system without no-replace renames: check, then rename.
    struct stat st;
    if (::lstat(dst.c_str(), &st) == 0) return IoError::kExists;
    if (::rename(src.c_str(), dst.c_str()) != 0) return PosixError(errno);
    return IoError::kOk;
  }

  IoError ReplaceFile(const std::string& from, const std::string& to) override {
    const std::string src = NativePath(from);
    const std::string dst = NativePath(to);
    if (HeldOpen(src) || HeldOpen(dst)) return IoError::kBusy;
    if (IsDirectory(dst)) return IoError::kOther;
    if (::rename(src.c_str(), dst.c_str()) != 0) return PosixError(errno);
    return IoError::kOk;
  }

  IoError MakeFolder(const std::string& path) override {
    if (::mkdir(NativePath(path).c_str(), 0777) != 0) return PosixError(errno);
    return IoError::kOk;
  }

  IoError SyncFolder(const std::string& path) override {
    // An empty path is the current folder.
    const std::string native = path.empty() ? std::string(".") : NativePath(path);
    ScopedFd fd(OpenNoIntr(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return PosixError(errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return PosixError(errno);
    return IoError::kOk;
  }

  IoError FindFiles(const std::string& pattern, std::vector<std::string>* names) override {
    names->clear();
    const std::string native = NativePath(pattern);
    std::size_t slash = FindLastSeparator(native);
    std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? native : native.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return PosixError(errno);
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == ".." || !MatchesWildcard(mask, name)) continue;
      bool is_dir = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
        is_dir = IsDirectory(folder + std::string(name));
      }
      if (!is_dir) names->emplace_back(name);
    }
    int error = errno;
    ::closedir(dir);
    if (error != 0) return PosixError(error);
    std::sort(names->begin(), names->end());
    return IoError::kOk;
  }

  IoError AcquireLock(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    lock->reset();
    const std::string native = NativePath(path);
    int raw = OpenNoIntr(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    // Another user's lock file in a shared folder may be read-only to this
    // one; flock(2) takes the lock through a read-only descriptor as well.
    if (raw < 0 && errno == EACCES) raw = OpenNoIntr(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (raw < 0) return PosixError(errno);
    ScopedFd fd(raw);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return PosixError(errno);
    if (!S_ISREG(st.st_mode)) return IoError::kOther;
    int rc;
    do {
      rc = ::flock(fd.get(), LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return PosixError(errno);
    *lock = std::make_unique<PosixFileLock>(fd.release());
    return IoError::kOk;
  }

  std::size_t ProfileString(const std::string& file, const char* section, const char* key,
                            const char* fallback, std::span<char> out) override {
    ByteBuffer text;
    bool loaded = LoadText(file, &text);
    std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
    return ProfileStringFromText(loaded ? &view : nullptr, section, key, fallback, out);
  }

  std::int32_t ProfileInt(const std::string& file, const char* section, const char* key,
                          std::int32_t fallback) override {
    ByteBuffer text;
    bool loaded = LoadText(file, &text);
    std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
    return ProfileIntFromText(loaded ? &view : nullptr, section, key, fallback);
  }

  std::unique_ptr<ProfileReading> ReadProfile(const std::string& file) override {
    return std::make_unique<LoadedProfile>(file);
  }

  bool GetEnvironment(const std::string& name, std::string* value) override {
    if (name.empty() || name.find('=') != std::string::npos) return false;
    // An exact match first; then, as on Windows, any spelling of the name.
    const char* found = nullptr;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      std::string_view entry = *e;
      std::size_t eq = entry.find('=');
      if (eq == std::string_view::npos) continue;
      std::string_view entry_name = entry.substr(0, eq);
      if (entry_name == name) {
        found = *e + eq + 1;
        break;
      }
      if (found == nullptr && SameNameIgnoringCase(entry_name, name)) found = *e + eq + 1;
    }
    if (found != nullptr) {
      *value = found;
      return true;
    }
    // Windows' roaming application data folder: here the user's data folder.
    if (SameNameIgnoringCase(name, "APPDATA")) {
      return UserDataFolder(
          [this](const std::string& n, std::string* v) { return GetEnvironment(n, v); }, value);
    }
    return false;
  }

  void* LoadDynamicLibrary(const std::string& path, std::string* reason) override {
    if (path.empty()) {
      if (reason != nullptr) *reason = "no file name";
      return nullptr;
    }
    void* library = ::dlopen(NativePath(path).c_str(), RTLD_NOW);
    if (library == nullptr && reason != nullptr) {
      const char* error = ::dlerror();
      *reason = error != nullptr ? error : "unknown error";
    }
    return library;
  }

  void* FindSymbol(void* library, const char* name) override {
    if (library == nullptr || name == nullptr) return nullptr;
    return ::dlsym(library, name);
  }

  std::int64_t UtcSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }

  void SleepMilliseconds(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  CivilTime LocalNow() override { return ToLocal(UtcSeconds()); }

  CivilTime ToLocal(std::int64_t utc_seconds) override {
    std::time_t t = static_cast<std::time_t>(utc_seconds);
    std::tm tm{};
    // localtime_r need not look at TZ again; a changed zone should count.
    ::tzset();
    if (::localtime_r(&t, &tm) == nullptr) return CivilTime{};
    return FromTm(tm);
  }
};

}  // namespace

Env* OsEnv() {
  static PosixEnv env;
  return &env;
}

const char* DriverLibraryName() { return "libVexio.so"; }

std::vector<std::string> DriverFolders() {
  // The object this function is in: libmvra.so, or the program the
  // library's code is linked into. A name that is not absolute would be
  // taken from the current folder, which is never searched.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&DriverFolders), &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fname[0] != '/') {
    return {};
  }
  const std::string file = info.dli_fname;
  const std::size_t slash = file.rfind('/');
  return {slash == 0 ? std::string("/") : file.substr(0, slash)};
}

}  // namespace mvra::platform
