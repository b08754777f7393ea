// An in-memory platform Env for the query and master tests: settings
// files as key tables, files as byte strings, a chosen environment and a
// fixed clock, with a few read faults. The log lines the library writes
// land in a file of it and can be read back one by one. It serves the
// file system, the settings, the environment and the clock itself and
// forwards the rest (libraries, sleeping) to the Env below it. It is for
// one thread at a time.
#ifndef MVRA_TESTS_SUPPORT_QUERY_ENV_H_
#define MVRA_TESTS_SUPPORT_QUERY_ENV_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "base/path.h"
#include "base/text.h"
#include "exports/state.h"
#include "platform/platform.h"

namespace mvra::test {

class QueryEnv final : public platform::EnvWrapper {
 public:
  explicit QueryEnv(platform::Env* base = platform::OsEnv()) : EnvWrapper(base) {}
  QueryEnv(const QueryEnv&) = delete;
  QueryEnv& operator=(const QueryEnv&) = delete;

  // Settings read by ProfileString/ProfileInt, by file, section and key.
  std::map<std::tuple<std::string, std::string, std::string>, std::string> profile;
  // The whole file system: path -> contents. A folder is there when a
  // file below it is, or MakeFolder made it.
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> environment;
  bool fail_size = false;  // File::Size fails
  std::size_t read_cut = SIZE_MAX;  // File::Read returns at most this many bytes
  int opens = 0;

  // The clock: 2026-12-01 00:00:00 UTC, local time 09:30 the same day.
  static constexpr std::int64_t kUtcNow = 1796083200;
  static constexpr std::int32_t kLocalOffset = 9 * 3600 + 30 * 60;

  inline static const std::string kLogPath = NativeSeparators("logs\\test_202612.log");

  // Points the library's log at this Env (folder "logs", stem "test").
  static void RouteLog() {
    CopyField(State().frame.settings.szFilePath, "logs");
    CopyField(State().frame.gszLogFile, "test");
  }

  // The lines of the log file, each without its date and time stamp.
  std::vector<std::string> LogLines() const;

  // Env.
  platform::IoError OpenFile(const std::string& path, platform::Access access,
                             platform::Share share, platform::Disposition disposition,
                             std::unique_ptr<platform::File>* file) override;
  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
  platform::IoError RemoveFile(const std::string& path) override;
  platform::IoError RenameFile(const std::string& from, const std::string& to) override;
  platform::IoError ReplaceFile(const std::string& from, const std::string& to) override;
  platform::IoError MakeFolder(const std::string& path) override;
  platform::IoError SyncFolder(const std::string&) override { return platform::IoError::kOk; }
  platform::IoError FindFiles(const std::string& pattern,
                              std::vector<std::string>* names) override;
  platform::IoError AcquireLock(const std::string& path,
                                std::unique_ptr<platform::FileLock>* lock) override;
  std::size_t ProfileString(const std::string& file, const char* section, const char* key,
                            const char* fallback, std::span<char> out) override;
  std::int32_t ProfileInt(const std::string& file, const char* section, const char* key,
                          std::int32_t fallback) override;
  bool GetEnvironment(const std::string& name, std::string* value) override;
  std::int64_t UtcSeconds() override { return kUtcNow; }
  platform::CivilTime LocalNow() override { return ToLocal(kUtcNow); }
  platform::CivilTime ToLocal(std::int64_t utc_seconds) override;

 private:
  class MemFile;
  class MemLock;

  bool FolderExists(const std::string& folder) const;

  std::set<std::string> folders_;  // made by MakeFolder
  std::mutex locks_mutex_;
  std::map<std::string, std::unique_ptr<std::mutex>> locks_;
};

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_QUERY_ENV_H_
