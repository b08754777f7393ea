// mvra import [--slot N] and mvra import-file SAVEDFILE: bring a card's
// recording (or a saved data file) into record files in the data folder
// and print every record file written, then the older copies of the same
// operations the import replaced (removed) and those it kept because a
// person edited them.
//
// The library lists at most 128 saved paths; what it writes beyond those,
// and what it removes, is found by comparing the data folder's record
// files before and after the import.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/catalog/catalog_sync.h"
#include "app/output/nothing.h"
#include "command.h"
#include "app/session/expansion.h"
#include "app/render/json.h"
#include "app/session/library.h"
#include "app/session/master_check.h"
#include "mvra.h"
#include "app/render/text.h"

namespace mvra::cli {
namespace {

constexpr const char* kCardOptions[] = {"--slot", kIniOption, kLogOption};
constexpr const char* kFileOptions[] = {kIniOption, kLogOption};
constexpr const char* kFlags[] = {kJsonFlag};
constexpr std::int32_t kMaxListed = 128;

// A record file as the folder scan sees it.
struct FileState {
  std::string path;  // as this OS names it
  std::uintmax_t size = 0;
  std::filesystem::file_time_type changed{};
};

// Record files by "DATE/NAME": the date folder and the file name, which
// are ASCII whatever the data folder is called, so a path the library
// lists and a path the scan finds meet under one key.
using FolderScan = std::map<std::string, FileState>;

std::string KeyOf(const std::string& path) {
  const std::size_t name = path.find_last_of("/\\");
  if (name == std::string::npos || name == 0) return path;
  const std::size_t folder = path.find_last_of("/\\", name - 1);
  const std::string date = path.substr(folder == std::string::npos ? 0 : folder + 1,
                                       name - (folder == std::string::npos ? 0 : folder + 1));
  return date + "/" + path.substr(name + 1);
}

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

struct Outcome {
  std::vector<std::string> saved;     // every record file written: listed ones first
  std::size_t listed = 0;             // how many the library listed
  std::vector<std::string> replaced;  // older copies the import removed
  std::vector<std::string> kept;      // older copies of a saved operation left in place
};

// "DATE/DRIVER_CAR" of a record file's key: the files that may be copies
// of one operation.
std::string GroupOf(const std::string& key) {
  return FolderOf(key) + "/" + CrewOf(key.substr(key.find('/') + 1));
}

// Another import may write into the same data folder meanwhile: the files
// that are this import's are the ones the library listed, and only when
// its list is full, the files written meanwhile that it did not list.
Outcome Compare(const FolderScan& before, const FolderScan& after) {
  Outcome o;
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

void PrintList(const Output& io, const char* title, const std::vector<std::string>& paths) {
  std::fprintf(io.out, "%s: %zu\n", title, paths.size());
  for (const std::string& p : paths) std::fprintf(io.out, "%s\n", ShowPath(p).c_str());
}

void PrintOutcome(const Output& io, const Outcome& o, std::int32_t status, bool as_json) {
  if (as_json) {
    JsonWriter json;
    json.BeginObject();
    json.Field("status", static_cast<std::int64_t>(status));
    json.Key("saved").BeginArray();
    for (const std::string& p : o.saved) json.Path(p);
    json.EndArray();
    json.Field("listed", static_cast<std::int64_t>(o.listed));
    json.Key("replaced").BeginArray();
    for (const std::string& p : o.replaced) json.Path(p);
    json.EndArray();
    json.Key("kept").BeginArray();
    for (const std::string& p : o.kept) json.Path(p);
    json.EndArray();
    json.EndObject();
    std::fputs(json.str().c_str(), io.out);
    return;
  }
  PrintList(io, "saved files", o.saved);
  if (!o.replaced.empty()) PrintList(io, "older copies replaced (removed)", o.replaced);
  if (!o.kept.empty()) PrintList(io, "older copies kept (edited by hand)", o.kept);
}

// Says, before the import, what would make the names it writes wrong: a
// master file the library would read wrongly, a language file it could
// not read.
void WarnBeforeImport(const Output& io, const char* command) {
  for (const std::string& warning : MasterFileWarnings(MasterFiles())) {
    std::fprintf(io.err, "mvra %s: warning: %s\n", command, ShowPath(warning).c_str());
  }
  if (const std::string problem = LanguageFileProblem(); !problem.empty()) {
    std::fprintf(io.err, "mvra %s: warning: %s\n", command, ShowPath(problem).c_str());
  }
}

// After a failure the files written before it stay in the data folder;
// they are shown so that nothing saved goes unnoticed.
int Finish(const Output& io, const char* command, const std::string& source, int slot,
           std::int32_t status, const FolderScan& before, const ParsedArgs& parsed) {
  const bool as_json = parsed.HasFlag(kJsonFlag);
  const Outcome o = Compare(before, ScanRecordFiles());
  CatalogRecordsChanged(parsed, io, command, o.saved);
  const bool failed = status != MVRA_OK && status != MVRA_SAVED_LIST_FULL;
  if (!failed || !o.saved.empty() || as_json) PrintOutcome(io, o, status, as_json);
  if (failed) {
    const std::string what = "the import of " + source + " failed" +
                             (o.saved.empty() ? "" : " after the files listed were saved");
    return slot > 0 ? CardFailure(io, command, slot, what, status)
                    : RecordFailure(io, command, source, what, status);
  }
  if (!o.saved.empty()) {
    for (const std::string& master : MissingMasters()) {
      std::fprintf(io.err,
                   "mvra %s: %s is not there: the records saved name its codes by the "
                   "no-match text. Put it there before the next import (see \"Master files\" "
                   "in the README); mvra basic-info --set gives a saved record its names\n",
                   command, ShowPath(master).c_str());
    }
  }
  if (o.listed < o.saved.size()) {
    std::fprintf(io.err,
                 "mvra %s: the library listed %zu of the %zu record files written; all are "
                 "shown\n",
                 command, o.listed, o.saved.size());
  }
  if (o.saved.empty()) {
    return NothingToDo(io, command, source + " holds no recording: nothing was imported");
  }
  return kExitOk;
}

}  // namespace

int RunImport(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("import");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kCardOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (!parsed.positional.empty()) return UsageError(io, self, "unexpected " + parsed.positional[0]);
  long long slot = 1;
  if (parsed.Has("--slot") && !ParseNumber(parsed.Get("--slot", ""), 1, 2, &slot)) {
    return UsageError(io, self, "--slot is 1 or 2");
  }
  return WithLibrary(self.name, parsed, io, [&](std::int32_t rw) {
    WarnBeforeImport(io, self.name);
    const FolderScan before = ScanRecordFiles();
    std::int32_t count = 0;
    char first[MVRA_MAX_PATH] = {};
    const std::int32_t rc = MVRA_CardRead(rw, static_cast<std::int32_t>(slot), &count, first);
    return Finish(io, self.name, "the card in slot " + std::to_string(slot),
                  static_cast<int>(slot), rc, before, parsed);
  });
}

int RunImportFile(std::span<const std::string> args, const Output& io) {
  const Command& self = *FindCommand("import-file");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kFileOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one SAVEDFILE expected");
  const std::string& file = parsed.positional[0];
  if (file.size() >= MVRA_MAX_PATH) {
    return UsageError(io, self, "SAVEDFILE is longer than 259 bytes");
  }
  return WithLibrary(self.name, parsed, io, [&](std::int32_t) {
    WarnBeforeImport(io, self.name);
    const FolderScan before = ScanRecordFiles();
    std::int32_t count = 0;
    char first[MVRA_MAX_PATH] = {};
    const std::int32_t rc = MVRA_DataRead(file.c_str(), &count, first);
    return Finish(io, self.name, file, 0, rc, before, parsed);
  });
}

}  // namespace mvra::cli
