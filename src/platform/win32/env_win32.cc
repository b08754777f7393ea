// The Windows environment: the ANSI file, profile, environment, library
// and clock functions of the system, with paths passed as they are.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "base/sjis.h"
#include "platform/pattern.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "platform/win32/environment_win32.h"

namespace mvra::platform {
namespace {

// The one place where a system error code becomes an IoError.
IoError WindowsError(DWORD error) {
  // Access denied has no case here and ends up as kOther, which is why ReplaceFile looks further
  // before it maps that code.
  switch (error) {
    case ERROR_SUCCESS: return IoError::kOk;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: return IoError::kNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return IoError::kExists;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return IoError::kBusy;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return IoError::kNoSpace;
    default: return IoError::kOther;
  }
}

// The system keeps only the thread's latest code, so this must run right after the failed call,
// before another call can overwrite it.
IoError LastError() { return WindowsError(GetLastError()); }

// "error N: the system's text for it", on one line.
std::string SystemMessage(DWORD error) {
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  std::string message = "error " + std::to_string(error);
  if (n > 0) message += ": " + std::string(text, n);
  return message;
}

// The folder of a module's file (the executable with null), or empty.
std::string ModuleFolder(HMODULE module) {
  std::string file(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(module, file.data(), static_cast<DWORD>(file.size()));
    if (n == 0) return {};
    if (n < file.size()) {
      file.resize(n);
      break;
    }
    if (file.size() >= 32768) return {};
    file.resize(file.size() * 2);
  }
  const std::size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// An owned file handle, closed on destruction.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() {
    if (valid()) CloseHandle(h_);
  }
  // CreateFileA reports failure as INVALID_HANDLE_VALUE, other system functions as null; the
  // destructor closes neither.
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// An owned find-first/next search, closed on destruction.
class ScopedFind {
 public:
  explicit ScopedFind(HANDLE h) : h_(h) {}
  ScopedFind(const ScopedFind&) = delete;
  ScopedFind& operator=(const ScopedFind&) = delete;
  ~ScopedFind() {
    if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
  }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// ReadFile and WriteFile move at most this much per call.
constexpr std::size_t kMaxChunk = 1u << 30;

// Reads, writes and seeks share the one file position kept with the handle, so each transfer goes
// on where the last one stopped.
class WindowsFile final : public File {
 public:
  explicit WindowsFile(HANDLE h) : h_(h) {}

  // Loops until out is full or the file ends. An early end is still kOk, so callers must compare
  // *got with out.size().
  IoError Read(std::span<std::uint8_t> out, std::size_t* got) override {
    *got = 0;
    while (*got < out.size()) {
      // The system takes a 32-bit count. The cap keeps the cast from losing bits: 2.5 GiB is asked
      // for as 1, 1 and 0.5 GiB.
      const DWORD ask = static_cast<DWORD>(std::min(out.size() - *got, kMaxChunk));
      DWORD n = 0;
      if (!ReadFile(h_.get(), out.data() + *got, ask, &n, nullptr)) return LastError();
      if (n == 0) break;
      *got += n;
    }
    return IoError::kOk;
  }

  IoError Write(std::span<const std::uint8_t> data, std::size_t* put) override {
    *put = 0;
    while (*put < data.size()) {
      const DWORD ask = static_cast<DWORD>(std::min(data.size() - *put, kMaxChunk));
      DWORD n = 0;
      if (!WriteFile(h_.get(), data.data() + *put, ask, &n, nullptr)) return LastError();
      // A successful call that takes nothing would repeat forever, so it ends the loop.
      if (n == 0) return IoError::kShort;
      *put += n;
    }
    return IoError::kOk;
  }

  IoError Seek(std::uint64_t offset) override {
    // A larger offset would turn negative in the cast to LONGLONG.
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return IoError::kOther;
    return Move(static_cast<LONGLONG>(offset), FILE_BEGIN);
  }

  IoError SeekEnd() override { return Move(0, FILE_END); }

  IoError Size(std::uint64_t* size) override {
    DWORD high = 0;
    // 0xFFFFFFFF is both the failure value and a real low half, as for a file one byte short of 4
    // GiB. Only the error code tells them apart, so it is cleared before the call.
    SetLastError(ERROR_SUCCESS);
    const DWORD low = GetFileSize(h_.get(), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return LastError();
    *size = (static_cast<std::uint64_t>(high) << 32) | low;
    return IoError::kOk;
  }

  IoError Sync() override {
    if (!FlushFileBuffers(h_.get())) return LastError();
    return IoError::kOk;
  }

 private:
  IoError Move(LONGLONG offset, DWORD method) {
    // The distance travels in two halves: 0x100000010 goes as high 1 and low 0x10. The system
    // writes the upper half of the new position back into high.
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(ERROR_SUCCESS);
    const DWORD low =
        SetFilePointer(h_.get(), static_cast<LONG>(offset & 0xFFFFFFFF), &high, method);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return LastError();
    return IoError::kOk;
  }

  ScopedHandle h_;
};

// The store's lock: a LockFileEx lock of the first byte of the lock file,
// held through its own handle. The system releases it when the handle is
// closed or the process ends.
class WindowsFileLock final : public FileLock {
 public:
  explicit WindowsFileLock(HANDLE h) : h_(h) {}
  WindowsFileLock(const WindowsFileLock&) = delete;
  WindowsFileLock& operator=(const WindowsFileLock&) = delete;
  ~WindowsFileLock() override {
    // The range must be the one that was locked: offset 0, length 1. Unlocking first frees the
    // byte at once, while a lock left to CloseHandle may be dropped with a delay.
    OVERLAPPED at = {};
    UnlockFileEx(h_, 0, 1, 0, &at);
    CloseHandle(h_);
  }

 private:
  HANDLE h_;
};

CivilTime FromSystemTime(const SYSTEMTIME& st) {
  return CivilTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

// Seconds between 1601-01-01 (the FILETIME epoch) and 1970-01-01.
constexpr std::int64_t kEpochDifference = 11644473600;

class WindowsEnv final : public Env {
 public:
  IoError OpenFile(const std::string& path, Access access, Share share, Disposition disposition,
                   std::unique_ptr<File>* file) override {
    // Closes a file the caller still holds here before the new open, which could otherwise clash
    // with it over sharing, and leaves null after a failure.
    file->reset();
    DWORD desired = 0;
    switch (access) {
      case Access::kRead: desired = GENERIC_READ; break;
      case Access::kWrite: desired = GENERIC_WRITE; break;
      case Access::kReadWrite: desired = GENERIC_READ | GENERIC_WRITE; break;
    }
    // Delete sharing is not granted in either mode, so a file opened here cannot be removed or
    // renamed until it is closed.
    const DWORD share_mode = share == Share::kRead ? FILE_SHARE_READ : 0;
    DWORD create = OPEN_EXISTING;
    switch (disposition) {
      case Disposition::kOpenExisting: create = OPEN_EXISTING; break;
      case Disposition::kCreateAlways: create = CREATE_ALWAYS; break;
      case Disposition::kCreateNew: create = CREATE_NEW; break;
      case Disposition::kOpenAlways: create = OPEN_ALWAYS; break;
    }
    HANDLE h = CreateFileA(path.c_str(), desired, share_mode, nullptr, create,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    *file = std::make_unique<WindowsFile>(h);
    return IoError::kOk;
  }

  bool FileExists(const std::string& path) override {
    // True for a folder too.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  IoError RemoveFile(const std::string& path) override {
    if (!DeleteFileA(path.c_str())) return LastError();
    return IoError::kOk;
  }

  IoError RenameFile(const std::string& from, const std::string& to) override {
    // MoveFileA does not overwrite: an existing target fails and comes back as kExists.
    // WriteFileWhole relies on this when it must not replace a file.
    if (!MoveFileA(from.c_str(), to.c_str())) return LastError();
    return IoError::kOk;
  }

  IoError ReplaceFile(const std::string& from, const std::string& to) override {
    if (!MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      // Saved now, since the probe's own CreateFileA changes the thread's error code.
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED) {
        // A target held open elsewhere fails as access denied, like a
        // read-only one; asking for delete access tells the two apart.
        ScopedHandle probe(CreateFileA(to.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        // Opening with DELETE access deletes nothing; the handle is just closed again. Any other
        // outcome leaves the first error standing.
        if (!probe.valid() && GetLastError() == ERROR_SHARING_VIOLATION) return IoError::kBusy;
      }
      return WindowsError(error);
    }
    return IoError::kOk;
  }

  IoError MakeFolder(const std::string& path) override {
    // Makes one level only: a missing parent gives kNotFound, a folder already there kExists.
    if (!CreateDirectoryA(path.c_str(), nullptr)) return LastError();
    return IoError::kOk;
  }

  // The file system keeps folder entries durable by itself; only the
  // folder's presence is checked.
  IoError SyncFolder(const std::string& path) override {
    const DWORD attributes = GetFileAttributesA(path.empty() ? "." : path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return IoError::kOther;
    return IoError::kOk;
  }

  IoError FindFiles(const std::string& pattern, std::vector<std::string>* names) override {
    names->clear();
    // The search returns bare names, so the mask must lose its folder part: "C:\data\*.bin"
    // becomes "*.bin". A plain byte search could cut inside a character, because 0x5C can be the
    // second byte in Shift_JIS.
    const std::size_t cut = sjis::FindLastOf(pattern, "\\/:");
    const std::string mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    WIN32_FIND_DATAA data;
    ScopedFind find(FindFirstFileA(pattern.c_str(), &data));
    if (find.get() == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // No name matches: an empty list, not an error.
      return error == ERROR_FILE_NOT_FOUND ? IoError::kOk : WindowsError(error);
    }
    do {
      // In a do-while loop, continue jumps to the condition, so a skipped entry still advances the
      // search.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      // The search also matches short (8.3) names: "*.bin" finds
      // "a.bin1" through "A~1.BIN". Keep only long names that match.
      if (!MatchesWildcard(mask, data.cFileName, /*ignore_case=*/true)) continue;
      names->emplace_back(data.cFileName);
    } while (FindNextFileA(find.get(), &data));
    // FindNextFileA returns false at the end and on failure alike. After a failure the names
    // gathered so far stay in the list.
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) return WindowsError(error);
    std::sort(names->begin(), names->end());
    return IoError::kOk;
  }

  IoError AcquireLock(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    // Drops a lock the caller still holds here. Otherwise the request below could wait forever for
    // this same caller's older handle.
    lock->reset();
    // Every holder opens the file sharing reads and writes; the byte lock
    // alone excludes. It cannot be deleted while open, so no second lock
    // file of the name can appear beside a held one.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    OVERLAPPED at = {};
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits while another handle holds the byte, so
    // contention shows as a delay, not as kBusy. The byte need not exist, so an empty lock file
    // will do.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
      // Fetched before CloseHandle, which may change the error code.
      const IoError error = LastError();
      CloseHandle(h);
      return error;
    }
    *lock = std::make_unique<WindowsFileLock>(h);
    return IoError::kOk;
  }

  std::size_t ProfileString(const std::string& file, const char* section, const char* key,
                            const char* fallback, std::span<char> out) override {
    if (out.empty()) return 0;
    // Read into a larger buffer, then cut without splitting a double-byte
    // character (the system leaves such a cut half written).
    char buffer[4096];
    // n leaves out the terminator. Whatever the size of out, at most 4095 bytes of a value can
    // arrive.
    const DWORD n = GetPrivateProfileStringA(section, key, fallback != nullptr ? fallback : "",
                                             buffer, sizeof buffer, file.c_str());
    return CutText(std::string_view(buffer, std::min<std::size_t>(n, sizeof buffer - 1)), out);
  }

  std::int32_t ProfileInt(const std::string& file, const char* section, const char* key,
                          std::int32_t fallback) override {
    // The system returns an unsigned number; the cast restores the sign, so a fallback of -1 that
    // comes back as 0xFFFFFFFF reads as -1 again.
    return static_cast<std::int32_t>(
        GetPrivateProfileIntA(section, key, static_cast<INT>(fallback), file.c_str()));
  }

  bool GetEnvironment(const std::string& name, std::string* value) override {
    if (name.empty()) return false;
    return ReadAnsiEnvironment(name.c_str(), value);
  }

  void* LoadDynamicLibrary(const std::string& path, std::string* reason) override {
    if (path.empty()) {
      if (reason != nullptr) *reason = "no file name";
      return nullptr;
    }
    // A full path loads that file and finds its dependencies beside it; a
    // bare name searches the application's folder, System32 and the
    // folders added for the process, never the current folder or PATH.
    const bool has_folder = path.find_first_of("\\/:") != std::string::npos;
    const DWORD flags =
        has_folder ? LOAD_WITH_ALTERED_SEARCH_PATH : LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    HMODULE library = LoadLibraryExA(path.c_str(), nullptr, flags);
    if (library == nullptr && reason != nullptr) *reason = SystemMessage(GetLastError());
    return reinterpret_cast<void*>(library);
  }

  void* FindSymbol(void* library, const char* name) override {
    // Lets the null of a failed LoadDynamicLibrary be passed on: null in gives null out.
    if (library == nullptr || name == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
  }

  std::int64_t UtcSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }

  void SleepMilliseconds(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  CivilTime LocalNow() override {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return FromSystemTime(st);
  }

  CivilTime ToLocal(std::int64_t utc_seconds) override {
    // A time before 1601 has no FILETIME, and the upper bound keeps the product below within
    // INT64_MAX. The difference is subtracted on the right so that the test itself cannot
    // overflow.
    if (utc_seconds < -kEpochDifference || utc_seconds > INT64_MAX / 10000000 - kEpochDifference) {
      return CivilTime{};
    }
    // FILETIME counts steps of 100 nanoseconds, ten million to a second: Unix time 0 becomes
    // 116444736000000000.
    const std::uint64_t ticks = static_cast<std::uint64_t>(utc_seconds + kEpochDifference) * 10000000u;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME utc, local;
    // A null zone means the system's current one. Daylight saving is applied as it stands for the
    // converted date, not for today.
    if (!FileTimeToSystemTime(&ft, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
      return CivilTime{};
    }
    return FromSystemTime(local);
  }
};

}  // namespace

Env* OsEnv() {
  // Built once, on the first call, even when threads race for it. The caller does not own the
  // pointer and must not delete it.
  static WindowsEnv env;
  return &env;
}

const char* DriverLibraryName() { return "Vexio.dll"; }

std::vector<std::string> DriverFolders() {
  std::vector<std::string> folders;
  HMODULE self = nullptr;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&DriverFolders), &self)) {
    if (std::string folder = ModuleFolder(self); !folder.empty()) folders.push_back(folder);
  }
  if (std::string program = ModuleFolder(nullptr); !program.empty()) {
    // File names on Windows ignore case.
    const bool known = std::any_of(folders.begin(), folders.end(), [&](const std::string& f) {
      return lstrcmpiA(f.c_str(), program.c_str()) == 0;
    });
    if (!known) folders.push_back(program);
  }
  return folders;
}

}  // namespace mvra::platform
