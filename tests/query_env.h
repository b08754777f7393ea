// An in-memory platform Env for the query and master tests: settings
// files as key tables, files as byte strings, a chosen environment and a
// fixed clock, with a few read faults. The log lines the library writes
// land in a file of it and can be read back one by one.
#ifndef MVRA_TESTS_QUERY_ENV_H_
#define MVRA_TESTS_QUERY_ENV_H_

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/path.h"
#include "base/text.h"
#include "frame/state.h"
#include "platform/platform.h"

namespace mvra::testing_support {

// Answers the library's platform calls from maps and constants that a test sets up. OpenFile hands
// out a MemFile that points at the string held in files and back at this object: a write shows in
// files at once, and a fault switched on later also hits handles already open. The object must
// therefore outlive its handles, and an entry must stay in files while a handle to it is open. Log
// text takes the same path; a test calls RouteLog before the library logs and LogLines afterwards.
class QueryEnv final : public platform::Env {
 public:
  // Settings read by ProfileString/ProfileInt, by file, section and key.
  std::map<std::tuple<std::string, std::string, std::string>, std::string> profile;
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> environment;
  bool fail_size = false;  // File::Size fails
  // The limit holds per call, not per file: with read_cut 10, a read of 25 bytes gets 10 and
  // kShort, and the next read goes on at byte 10.
  std::size_t read_cut = SIZE_MAX;  // File::Read returns at most this many bytes
  int opens = 0;

  // The digits agree with the year and month of LocalNow, and files is searched by the exact
  // string, so keep name, clock and RouteLog in step.
  inline static const std::string kLogPath = NativeSeparators("logs\\test_202612.log");

  // Points the library's log at this Env (folder "logs", stem "test").
  static void RouteLog() {
    CopyField(State().frame.settings.szFilePath, "logs");
    CopyField(State().frame.gszLogFile, "test");
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    auto it = files.find(kLogPath);
    if (it == files.end()) return lines;
    const std::string& all = it->second;
    // Each line must begin with the full stamp: "2026/12/01," is 11 characters and "09:30:00," is
    // 9; what follows those 20 up to the line end is kept.
    for (std::size_t start = 0; start < all.size();) {
      std::size_t end = all.find("\r\n", start);
      if (end == std::string::npos) end = all.size();
      // Drop the "%Y/%m/%d,%H:%M:%S," stamp: 20 characters.
      lines.push_back(all.substr(start + 20, end - start - 20));
      start = end + 2;
    }
    return lines;
  }

  platform::IoError OpenFile(const std::string& path, platform::Access access, platform::Share,
                    platform::Disposition disposition,
                    std::unique_ptr<platform::File>* file) override {
    ++opens;
    auto it = files.find(path);
    if (it == files.end()) {
      // Reading never creates a file, whatever the disposition. An entry that exists is opened
      // with its content as it is, for kCreateNew too.
      if (access == platform::Access::kRead ||
          disposition == platform::Disposition::kOpenExisting) {
        return platform::IoError::kNotFound;
      }
      it = files.emplace(path, std::string()).first;
    }
    *file = std::make_unique<MemFile>(this, &it->second);
    return platform::IoError::kOk;
  }
  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
  platform::IoError RemoveFile(const std::string& path) override {
    return files.erase(path) ? platform::IoError::kOk : platform::IoError::kNotFound;
  }
  platform::IoError RenameFile(const std::string&, const std::string&) override { return kUnused; }
  platform::IoError ReplaceFile(const std::string&, const std::string&) override { return kUnused; }
  platform::IoError MakeFolder(const std::string&) override { return kUnused; }
  platform::IoError SyncFolder(const std::string&) override { return platform::IoError::kOk; }
  platform::IoError FindFiles(const std::string&, std::vector<std::string>*) override { return kUnused; }
  platform::IoError AcquireLock(const std::string&, std::unique_ptr<platform::FileLock>*) override {
    return kUnused;
  }

  // A value too long is cut to leave room for the terminator, which the result does not count:
  // "abcdef" into 4 bytes stores "abc" and returns 3.
  std::size_t ProfileString(const std::string& file, const char* section, const char* key,
                            const char* fallback, std::span<char> out) override {
    auto it = profile.find({file, section, key});
    const std::string value = it != profile.end() ? it->second : std::string(fallback);
    if (out.empty()) return 0;
    const std::size_t n = std::min(value.size(), out.size() - 1);
    std::memcpy(out.data(), value.data(), n);
    out[n] = '\0';
    return n;
  }
  std::int32_t ProfileInt(const std::string&, const char*, const char*,
                          std::int32_t fallback) override {
    return fallback;
  }
  bool GetEnvironment(const std::string& name, std::string* value) override {
    auto it = environment.find(name);
    if (it == environment.end()) return false;
    *value = it->second;
    return true;
  }
  void* LoadDynamicLibrary(const std::string&) override { return nullptr; }
  void* FindSymbol(void*, const char*) override { return nullptr; }
  // This is 2026-12-01 00:00:00 UTC, the day LocalNow reports. Time stands still and sleeping
  // returns at once, so a loop waiting for the clock to advance would not end.
  std::int64_t UtcSeconds() override { return 1796083200; }
  void SleepMilliseconds(int) override {}
  platform::CivilTime LocalNow() override { return {2026, 12, 1, 9, 30, 0}; }
  platform::CivilTime ToLocal(std::int64_t) override { return LocalNow(); }

 private:
  static constexpr platform::IoError kUnused = platform::IoError::kOther;

  class MemFile final : public platform::File {
   public:
    MemFile(QueryEnv* env, std::string* data) : env_(env), data_(data) {}
    platform::IoError Read(std::span<std::uint8_t> out, std::size_t* got) override {
      // Seek accepts offsets beyond the end; there the subtraction would wrap, so nothing is left
      // to read.
      const std::size_t left = pos_ < data_->size() ? data_->size() - pos_ : 0;
      const std::size_t n = std::min({out.size(), left, env_->read_cut});
      std::memcpy(out.data(), data_->data() + pos_, n);
      pos_ += n;
      *got = n;
      return n < out.size() ? platform::IoError::kShort : platform::IoError::kOk;
    }
    platform::IoError Write(std::span<const std::uint8_t> data, std::size_t* put) override {
      // After a seek past the end the gap is filled with zero bytes; replace would throw for a
      // position beyond the string.
      data_->resize(std::max(data_->size(), pos_));
      // Overwrites what is there and appends the rest: 5 bytes at position 8 of a 10-byte file
      // replace 2, add 3 and leave 13.
      data_->replace(pos_, data.size(), reinterpret_cast<const char*>(data.data()), data.size());
      pos_ += data.size();
      *put = data.size();
      return platform::IoError::kOk;
    }
    platform::IoError Seek(std::uint64_t offset) override {
      pos_ = static_cast<std::size_t>(offset);
      return platform::IoError::kOk;
    }
    platform::IoError SeekEnd() override {
      pos_ = data_->size();
      return platform::IoError::kOk;
    }
    platform::IoError Size(std::uint64_t* size) override {
      if (env_->fail_size) return platform::IoError::kOther;
      *size = data_->size();
      return platform::IoError::kOk;
    }
    platform::IoError Sync() override { return platform::IoError::kOk; }

   private:
    QueryEnv* env_;
    std::string* data_;
    std::size_t pos_ = 0;
  };
};

}  // namespace mvra::testing_support

#endif  // MVRA_TESTS_QUERY_ENV_H_
