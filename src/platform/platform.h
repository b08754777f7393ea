// Everything the library asks of the operating system: files, folders,
// private-profile (INI) reading, the environment, dynamic libraries and the
// clock. One implementation per OS (posix/, win32/), chosen by the build;
// no other file of the library includes an OS header.
//
// Paths are ANSI strings (code page 932) as the library forms them, with
// the platform's separator (base/path.h). The POSIX implementation still
// takes a backslash at a character boundary as '/', so that a path a
// caller wrote for Windows works unchanged.
#ifndef MVRA_PLATFORM_PLATFORM_H_
#define MVRA_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mvra::platform {

// What went wrong, in the few kinds the library tells apart. Each caller
// turns it into the status its step defines (3001, 3003, 3004 ...).
enum class IoError {
  kOk = 0,
  kNotFound,   // file or folder absent
  kExists,     // target exists (create-new, folder creation)
  kBusy,       // sharing violation: held open elsewhere without sharing
  kNoSpace,    // disk full
  kShort,      // read or write moved fewer bytes than asked (end of file)
  kOther,
};

enum class Access { kRead, kWrite, kReadWrite };

class ProfileReading;

// What others may do with the file while this handle is open.
enum class Share { kNone, kRead };

enum class Disposition {
  kOpenExisting,  // fails with kNotFound when absent
  kCreateAlways,  // creates or truncates
  kCreateNew,     // fails with kExists when present
  kOpenAlways,    // opens, creating when absent
};

// An open file. Closed by its destructor.
class File {
 public:
  virtual ~File() = default;
  // Reads up to out.size() bytes at the current position into out;
  // *got receives the number read (fewer only at the end of the file).
  virtual IoError Read(std::span<std::uint8_t> out, std::size_t* got) = 0;
  // Writes all of data at the current position; *put receives the number
  // written. A short write returns kShort or kNoSpace.
  virtual IoError Write(std::span<const std::uint8_t> data, std::size_t* put) = 0;
  // Moves to `offset` bytes from the start.
  virtual IoError Seek(std::uint64_t offset) = 0;
  // Moves to the end of the file.
  virtual IoError SeekEnd() = 0;
  virtual IoError Size(std::uint64_t* size) = 0;
  // Returns once the file's data has reached stable storage.
  virtual IoError Sync() = 0;
};

// An inter-process lock on a lock file, held until destroyed. A process
// that ends, however it ends, gives its locks up.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Local or UTC calendar time: full year, month 1-12, day 1-31.
struct CivilTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // Files and folders.
  virtual IoError OpenFile(const std::string& path, Access access, Share share,
                           Disposition disposition, std::unique_ptr<File>* file) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual IoError RemoveFile(const std::string& path) = 0;
  // Renames `from` to `to`; fails (kExists) when `to` exists.
  virtual IoError RenameFile(const std::string& from, const std::string& to) = 0;
  // Renames `from` to `to`, atomically replacing `to` when it exists.
  virtual IoError ReplaceFile(const std::string& from, const std::string& to) = 0;
  // Creates one folder; kExists when it is already there.
  virtual IoError MakeFolder(const std::string& path) = 0;
  // Makes the folder's entries (files created, renamed or removed in it)
  // durable. A no-op where the OS does that itself.
  virtual IoError SyncFolder(const std::string& path) = 0;
  // Names (without folder) of the files matching `pattern`, a path whose
  // last component may hold the wildcards * and ? (find-first/next).
  virtual IoError FindFiles(const std::string& pattern, std::vector<std::string>* names) = 0;
  // Waits until the caller holds the exclusive lock of the lock file at
  // `path` (created when absent, never removed): one holder at a time,
  // across processes and across calls within one process.
  virtual IoError AcquireLock(const std::string& path, std::unique_ptr<FileLock>* lock) = 0;

  // Private-profile reading, as the Windows functions do it. ProfileString
  // copies the value (or `fallback`) into out, cut to out.size() - 1 bytes
  // and NUL-terminated, and returns the number of bytes copied without the
  // terminator. ProfileInt returns the value read as an integer, or
  // `fallback` when the key is absent.
  virtual std::size_t ProfileString(const std::string& file, const char* section,
                                    const char* key, const char* fallback,
                                    std::span<char> out) = 0;
  virtual std::int32_t ProfileInt(const std::string& file, const char* section, const char* key,
                                  std::int32_t fallback) = 0;
  // The settings file `file` for several look-ups in a row, each answered
  // as ProfileString and ProfileInt answer it. Where the OS reads the file
  // itself (Windows, and any Env that answers its own ProfileString) each
  // look-up goes to those; the POSIX form reads the file once, when made.
  virtual std::unique_ptr<ProfileReading> ReadProfile(const std::string& file);

  // Process environment; false when the variable is not defined.
  virtual bool GetEnvironment(const std::string& name, std::string* value) = 0;

  // Dynamic libraries, never unloaded. A `path` with a folder loads that
  // file, its own dependencies found beside it; a bare file name goes
  // through the system's search, which on Windows is the safe one
  // (application folder, System32, the folders added for the process),
  // never the current folder. Null on failure, with the system's reason in
  // *reason (when not null).
  virtual void* LoadDynamicLibrary(const std::string& path, std::string* reason) = 0;
  virtual void* FindSymbol(void* library, const char* name) = 0;  // null when absent

  // Clock.
  virtual std::int64_t UtcSeconds() = 0;  // seconds since 1970-01-01 UTC
  // Waits about `milliseconds` (a short wait for another process).
  virtual void SleepMilliseconds(int milliseconds) = 0;
  virtual CivilTime LocalNow() = 0;
  virtual CivilTime ToLocal(std::int64_t utc_seconds) = 0;
};

// The answers of one settings file, from Env::ReadProfile.
class ProfileReading {
 public:
  virtual ~ProfileReading() = default;
  virtual std::size_t String(const char* section, const char* key, const char* fallback,
                             std::span<char> out) = 0;
  virtual std::int32_t Int(const char* section, const char* key, std::int32_t fallback) = 0;
};

// An Env that hands every call to another; wrappers for tests and tools
// (fault injection, tracing, a fake driver) override only what they change.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* base) : base_(base) {}

  IoError OpenFile(const std::string& path, Access access, Share share, Disposition disposition,
                   std::unique_ptr<File>* file) override {
    return base_->OpenFile(path, access, share, disposition, file);
  }
  bool FileExists(const std::string& path) override { return base_->FileExists(path); }
  IoError RemoveFile(const std::string& path) override { return base_->RemoveFile(path); }
  IoError RenameFile(const std::string& from, const std::string& to) override {
    return base_->RenameFile(from, to);
  }
  IoError ReplaceFile(const std::string& from, const std::string& to) override {
    return base_->ReplaceFile(from, to);
  }
  IoError MakeFolder(const std::string& path) override { return base_->MakeFolder(path); }
  IoError SyncFolder(const std::string& path) override { return base_->SyncFolder(path); }
  IoError FindFiles(const std::string& pattern, std::vector<std::string>* names) override {
    return base_->FindFiles(pattern, names);
  }
  IoError AcquireLock(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    return base_->AcquireLock(path, lock);
  }
  std::size_t ProfileString(const std::string& file, const char* section, const char* key,
                            const char* fallback, std::span<char> out) override {
    return base_->ProfileString(file, section, key, fallback, out);
  }
  std::int32_t ProfileInt(const std::string& file, const char* section, const char* key,
                          std::int32_t fallback) override {
    return base_->ProfileInt(file, section, key, fallback);
  }
  bool GetEnvironment(const std::string& name, std::string* value) override {
    return base_->GetEnvironment(name, value);
  }
  void* LoadDynamicLibrary(const std::string& path, std::string* reason) override {
    return base_->LoadDynamicLibrary(path, reason);
  }
  void* FindSymbol(void* library, const char* name) override {
    return base_->FindSymbol(library, name);
  }
  std::int64_t UtcSeconds() override { return base_->UtcSeconds(); }
  void SleepMilliseconds(int milliseconds) override { base_->SleepMilliseconds(milliseconds); }
  CivilTime LocalNow() override { return base_->LocalNow(); }
  CivilTime ToLocal(std::int64_t utc_seconds) override { return base_->ToLocal(utc_seconds); }

 protected:
  Env* base_;
};

// The process-wide environment the library uses: the OS one unless a test
// installed another. SetEnv(nullptr) restores the OS environment.
Env* GetEnv();
void SetEnv(Env* env);
Env* OsEnv();

// File name of the card reader driver library on this OS.
const char* DriverLibraryName();

// The folders the driver library is looked for in, in this order, before
// the system's search: the folder of the module that holds the library's
// code (mvra.dll, libmvra.so, or the program it is linked into) and, on
// Windows, the folder of the program. Absolute paths, each once; a folder
// that cannot be found is left out.
std::vector<std::string> DriverFolders();

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_PLATFORM_H_
