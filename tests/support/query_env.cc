/*
 * Serves files, settings, environment variables and the clock to the library from maps that a test
 * fills and inspects directly. OpenFile hands out handles that work straight on the strings in
 * files, so a write shows there at once and through other handles on that path. Folders are not
 * stored unless MakeFolder made them; FolderExists derives the others from file paths, and
 * MakeFolder and FindFiles rely on it. Locks are real mutexes, one per path, created on first use.
 * LogLines reads the library's log from the same map.
 */
#include "support/query_env.h"

#include <algorithm>
#include <cstring>

#include "platform/pattern.h"
#include "platform/profile.h"
#include "support/fault_env.h"

namespace mvra::test {

using platform::IoError;

// Each handle has its own position but shares the contents. The entry must stay in files while a
// handle is open, so close it before RemoveFile, RenameFile or ReplaceFile takes the source path
// away.
class QueryEnv::MemFile final : public platform::File {
 public:
  MemFile(QueryEnv* env, std::string* data) : env_(env), data_(data) {}

  IoError Read(std::span<std::uint8_t> out, std::size_t* got) override {
    // Seek accepts offsets past the end; without this test the unsigned difference would wrap to a
    // huge count.
    const std::size_t left = pos_ < data_->size() ? data_->size() - pos_ : 0;
    const std::size_t n = std::min({out.size(), left, env_->read_cut});
    if (n != 0) std::memcpy(out.data(), data_->data() + pos_, n);
    pos_ += n;
    *got = n;
    // A read that fills less than asked is short, whether the end or read_cut stopped it: 10 bytes
    // asked with read_cut 4 give at most 4 and kShort.
    return n < out.size() ? IoError::kShort : IoError::kOk;
  }
  IoError Write(std::span<const std::uint8_t> data, std::size_t* put) override {
    // Pads a gap left by a seek past the end with zero bytes, since replace throws beyond the end.
    // Writing 4 bytes at 8 in a 10-byte file overwrites 2 and appends 2.
    data_->resize(std::max(data_->size(), pos_));
    data_->replace(pos_, data.size(), reinterpret_cast<const char*>(data.data()), data.size());
    pos_ += data.size();
    *put = data.size();
    return IoError::kOk;
  }
  IoError Seek(std::uint64_t offset) override {
    pos_ = static_cast<std::size_t>(offset);
    return IoError::kOk;
  }
  IoError SeekEnd() override {
    pos_ = data_->size();
    return IoError::kOk;
  }
  IoError Size(std::uint64_t* size) override {
    if (env_->fail_size) return IoError::kOther;
    *size = data_->size();
    return IoError::kOk;
  }
  IoError Sync() override { return IoError::kOk; }

 private:
  QueryEnv* env_;
  std::string* data_;  // stays valid: std::map never moves its elements
  std::size_t pos_ = 0;
};

class QueryEnv::MemLock final : public platform::FileLock {
 public:
  explicit MemLock(std::mutex* mutex) : hold_(*mutex) {}

 private:
  std::unique_lock<std::mutex> hold_;
};

std::vector<std::string> QueryEnv::LogLines() const {
  std::vector<std::string> lines;
  auto it = files.find(kLogPath);
  if (it == files.end()) return lines;
  const std::string& all = it->second;
  for (std::size_t start = 0; start < all.size();) {
    std::size_t end = all.find("\r\n", start);
    if (end == std::string::npos) end = all.size();
    // Drop the "%Y/%m/%d,%H:%M:%S," stamp: 20 characters.
    lines.push_back(all.substr(start + 20, end - start - 20));
    start = end + 2;
  }
  return lines;
}

IoError QueryEnv::OpenFile(const std::string& path, platform::Access access, platform::Share,
                           platform::Disposition disposition,
                           std::unique_ptr<platform::File>* file) {
  ++opens;
  auto it = files.find(path);
  if (it == files.end()) {
    // Read access never creates a file, whatever the disposition.
    if (access == platform::Access::kRead ||
        disposition == platform::Disposition::kOpenExisting) {
      return IoError::kNotFound;
    }
    it = files.emplace(path, std::string()).first;
  } else if (disposition == platform::Disposition::kCreateNew) {
    return IoError::kExists;
  } else if (disposition == platform::Disposition::kCreateAlways) {
    it->second.clear();
  }
  *file = std::make_unique<MemFile>(this, &it->second);
  return IoError::kOk;
}

IoError QueryEnv::RemoveFile(const std::string& path) {
  return files.erase(path) != 0 ? IoError::kOk : IoError::kNotFound;
}

IoError QueryEnv::RenameFile(const std::string& from, const std::string& to) {
  if (files.count(to) != 0) return IoError::kExists;
  return ReplaceFile(from, to);
}

IoError QueryEnv::ReplaceFile(const std::string& from, const std::string& to) {
  auto it = files.find(from);
  if (it == files.end()) return IoError::kNotFound;
  // Taken out before the insert, so replacing a file by itself keeps its contents.
  std::string data = std::move(it->second);
  files.erase(it);
  files[to] = std::move(data);
  return IoError::kOk;
}

bool QueryEnv::FolderExists(const std::string& folder) const {
  if (folders_.count(folder) != 0) return true;
  // Or a file's folder, or one above it.
  for (const auto& [path, data] : files) {
    // The separator test keeps folder logs from matching logs2/a.txt, while logs/old/a.txt does
    // count.
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
        IsPathSeparator(path[folder.size()])) {
      return true;
    }
  }
  return false;
}

IoError QueryEnv::MakeFolder(const std::string& path) {
  if (FolderExists(path)) return IoError::kExists;
  folders_.insert(path);
  return IoError::kOk;
}

IoError QueryEnv::FindFiles(const std::string& pattern, std::vector<std::string>* names) {
  names->clear();
  const std::size_t slash = FindLastSeparator(pattern);
  const std::string folder = slash == std::string::npos ? "" : pattern.substr(0, slash);
  const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (!folder.empty() && !FolderExists(folder)) return IoError::kNotFound;
  for (const auto& [path, data] : files) {
    const std::size_t at = FindLastSeparator(path);
    const std::string in = at == std::string::npos ? "" : path.substr(0, at);
    const std::string name = at == std::string::npos ? path : path.substr(at + 1);
    // Only files directly in the folder match, and no match at all is still kOk with an empty
    // list.
    if (in == folder && platform::MatchesWildcard(mask, name)) names->push_back(name);
  }
  std::sort(names->begin(), names->end());
  return IoError::kOk;
}

IoError QueryEnv::AcquireLock(const std::string& path, std::unique_ptr<platform::FileLock>* lock) {
  files.emplace(path, std::string());  // a lock file is created when absent
  std::mutex* mutex;
  {
    // Guards only the table: waiting for the file's mutex happens after this is released, so one
    // busy path does not block locks on others.
    std::lock_guard<std::mutex> guard(locks_mutex_);
    std::unique_ptr<std::mutex>& slot = locks_[path];
    if (!slot) slot = std::make_unique<std::mutex>();
    mutex = slot.get();
  }
  *lock = std::make_unique<MemLock>(mutex);
  return IoError::kOk;
}

std::size_t QueryEnv::ProfileString(const std::string& file, const char* section, const char* key,
                                    const char* fallback, std::span<char> out) {
  auto it = profile.find({file, section, key});
  const std::string value = it != profile.end() ? it->second : std::string(fallback);
  if (out.empty()) return 0;
  // Leaves room for the terminator, which the result does not count: abcdef into 4 bytes stores
  // abc and returns 3.
  const std::size_t n = std::min(value.size(), out.size() - 1);
  std::memcpy(out.data(), value.data(), n);
  out[n] = '\0';
  return n;
}

std::int32_t QueryEnv::ProfileInt(const std::string& file, const char* section, const char* key,
                                  std::int32_t fallback) {
  auto it = profile.find({file, section, key});
  return it != profile.end() ? platform::ParseProfileInt(it->second) : fallback;
}

bool QueryEnv::GetEnvironment(const std::string& name, std::string* value) {
  auto it = environment.find(name);
  // An unset name leaves the output alone; one set to an empty string is found.
  if (it == environment.end()) return false;
  *value = it->second;
  return true;
}

platform::CivilTime QueryEnv::ToLocal(std::int64_t utc_seconds) {
  return CivilFromSeconds(utc_seconds + kLocalOffset);
}

}  // namespace mvra::test
