#include "app/session/import_outcome.h"

#include <set>
#include <system_error>

#include "app/session/library.h"
#include "mvra.h"

namespace mvra::app {
namespace {

// The most saved paths the library lists.
constexpr std::int32_t kMaxListed = 128;

std::string KeyOf(const std::string& path) {
  const std::size_t name = path.find_last_of("/\\");
  if (name == std::string::npos || name == 0) return path;
  const std::size_t folder = path.find_last_of("/\\", name - 1);
  const std::string date = path.substr(folder == std::string::npos ? 0 : folder + 1,
                                       name - (folder == std::string::npos ? 0 : folder + 1));
  return date + "/" + path.substr(name + 1);
}


// The saved-path list of the last import, walked one path at a time.
std::vector<std::string> SavedPaths() {
  std::vector<std::string> paths;
  for (std::int32_t n = 1; n <= kMaxListed; ++n) {
    char path[MVRA_MAX_PATH] = {};
    const std::int32_t rc = MVRA_GetCardReadSaveFilePath(n, path);
    if (rc != MVRA_OK && rc != MVRA_MORE_PATHS) break;
    path[sizeof path - 1] = '\0';
    paths.emplace_back(path);
    if (rc == MVRA_OK) break;
  }
  return paths;
}

// The start time in a record file's basic info; false for a file without
// one (a day record of 24-hour data).
bool StartTimeOf(const std::string& path, std::int32_t* start) {
  OptData_BasicInfo info{};
  if (path.size() >= MVRA_MAX_PATH || MVRA_OptionDataRead(path.c_str()) != 0 ||
      MVRA_GetOpt_BasicInfo(&info) != 0) {
    return false;
  }
  *start = info.lRecStartTime;
  return true;
}

// "DRIVER_CAR" of a record file name, the part older copies share.
std::string CrewOf(const std::string& key) {
  const std::size_t cut = key.rfind('_');
  return cut == std::string::npos ? key : key.substr(0, cut);
}

std::string FolderOf(const std::string& key) { return key.substr(0, key.find('/')); }


// "DATE/DRIVER_CAR" of a record file's key: the files that may be copies
// of one operation.
std::string GroupOf(const std::string& key) {
  return FolderOf(key) + "/" + CrewOf(key.substr(key.find('/') + 1));
}

}  // namespace

FolderScan ScanRecordFiles() {
  FolderScan scan;
  const std::filesystem::path root =
      std::filesystem::path(LocalPath(DataFolder())) / "Data" / "Public" / "RecData";
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (!it->is_regular_file(fe) || it->path().extension() != ".bin") continue;
    FileState f;
    f.path = it->path().string();
    f.size = it->file_size(fe);
    f.changed = it->last_write_time(fe);
    scan[KeyOf(f.path)] = f;
  }
  return scan;
}

// Another import may write into the same data folder meanwhile: the files
// that are this import's are the ones the library listed, and only when
// its list is full, the files written meanwhile that it did not list.
ImportOutcome CompareScans(const FolderScan& before, const FolderScan& after) {
  ImportOutcome o;
  std::set<std::string> mine;
  for (const std::string& p : SavedPaths()) {
    o.saved.push_back(p);
    mine.insert(KeyOf(p));
  }
  o.listed = o.saved.size();
  if (o.listed == static_cast<std::size_t>(kMaxListed)) {
    for (const auto& [key, f] : after) {
      const auto was = before.find(key);
      const bool written = was == before.end() || was->second.size != f.size ||
                           was->second.changed != f.changed;
      if (written && mine.insert(key).second) o.saved.push_back(f.path);
    }
  }
  std::set<std::string> groups;
  for (const std::string& key : mine) groups.insert(GroupOf(key));
  for (const auto& [key, f] : before) {
    if (after.count(key) == 0 && groups.count(GroupOf(key)) != 0) o.replaced.push_back(f.path);
  }
  // An older copy is a file that was there before, still is, has the
  // driver and car of a file written now and the same start time.
  std::map<std::string, std::set<std::int32_t>> starts;  // group -> start times
  for (const std::string& key : mine) {
    std::int32_t start = 0;
    const auto f = after.find(key);
    if (f != after.end() && StartTimeOf(f->second.path, &start)) starts[GroupOf(key)].insert(start);
  }
  for (const auto& [key, f] : after) {
    if (mine.count(key) != 0 || before.count(key) == 0) continue;
    const auto group = starts.find(GroupOf(key));
    std::int32_t start = 0;
    if (group != starts.end() && StartTimeOf(f.path, &start) && group->second.count(start)) {
      o.kept.push_back(f.path);
    }
  }
  return o;
}


std::int32_t ImportCard(std::int32_t rw, std::int32_t slot) {
  std::int32_t count = 0;
  char first[MVRA_MAX_PATH] = {};
  return MVRA_CardRead(rw, slot, &count, first);
}

std::int32_t ImportSavedFile(const std::string& path) {
  std::int32_t count = 0;
  char first[MVRA_MAX_PATH] = {};
  return MVRA_DataRead(path.c_str(), &count, first);
}

}  // namespace mvra::app
