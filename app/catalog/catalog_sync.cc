#include "app/catalog/catalog_sync.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/text.h"
#include "platform/file_stamp.h"
#include "app/catalog/decode_workers.h"
#include "app/catalog/server.h"
#include "app/session/library.h"
#include "app/session/record_busy.h"
#include "app/session/record_set.h"
#include "app/render/progress.h"
#include "app/session/settings.h"
#include "app/output/say.h"
#include "app/render/text.h"

namespace mvra::app {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kBatch = 64;  // records written per transaction

// The DataFolder setting as the library loads it from `ini`.
std::string DataFolderSetting(const std::string& ini) {
  Settings s;
  ReadSettingsFile(ini, &s);
  return std::string(FieldText(s.szDataFolder));
}

}  // namespace

CatalogPlace CatalogPlaceOf(const ParsedArgs& parsed) {
  CatalogPlace place;
  // The settings file every other command uses: --ini, else the per-user one.
  const std::string ini = parsed.Has(kIniOption) ? parsed.Get(kIniOption, "") : UserSettingsPath();
  place.data_folder = LocalPath(DataFolderSetting(ini));
  const fs::path data = fs::path(place.data_folder);
  place.catalog_file = (data / kCatalogFileName).string();
  place.records_folder = CatalogKey((data / "Data" / "Public" / "RecData").string());
  place.server = ReadCatalogServerSettings(ini);
  return place;
}

std::string CatalogKey(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(LocalPath(path)), ec);
  if (ec) p = fs::path(LocalPath(path));
  std::string key = p.lexically_normal().generic_string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

bool StampOf(const std::string& path, FileStamp* stamp) {
  platform::FileStatus st;
  if (!platform::StatRegularFile(path, &st)) return false;
  *stamp = FileStamp{st.size, st.write_time, st.change_time,
                     static_cast<std::int64_t>(st.identity.file)};
  return true;
}

bool FindRecordFiles(const std::string& folder, std::vector<RecordFile>* files,
                     std::string* error) {
  files->clear();
  std::error_code ec;
  if (!fs::exists(fs::path(folder), ec)) return true;
  fs::recursive_directory_iterator it(fs::path(folder),
                                      fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".bin") continue;
    RecordFile f;
    f.path = CatalogKey(p.string());
    if (StampOf(f.path, &f.stamp)) files->push_back(std::move(f));
  }
  if (ec) {
    *error = "cannot read the folder " + folder + ": " + ec.message();
    return false;
  }
  std::sort(files->begin(), files->end(),
            [](const RecordFile& a, const RecordFile& b) { return a.path < b.path; });
  return true;
}

bool CatalogueFile(const RecordFile& file, CatalogEntry* entry) {
  CatalogEntry& e = *entry;
  e = CatalogEntry{};
  e.path = file.path;
  e.stamp = file.stamp;
  std::string what;
  e.status = RetryWhileBusy(file.path, [&] {
    return ReadRecordFigures(file.path, &e.figures, &e.rules, &what);
  });
  if (e.status == MVRA_E_FILE_OPEN && !Vanished(file.path)) return false;
  if (e.status != 0) {
    e.problem = what + " (" + DescribeStatus(e.status) + ")";
    return true;
  }
  // The rule data comes from the same decode; its findings are made with
  // the default limits.
  e.has_rules = true;
  return true;
}

bool RefreshCatalog(Catalog& catalog, const std::string& folder,
                    std::span<const RecordFile> files, bool everything, const Output& io,
                    RefreshCounts* counts) {
  *counts = RefreshCounts{};
  std::map<std::string, FileStamp> known;
  std::vector<std::string> damaged;
  if (!catalog.Stamps(folder, &known, &damaged)) return false;
  const std::set<std::string> repair(damaged.begin(), damaged.end());
  std::vector<const RecordFile*> changed;
  std::set<std::string> present;
  for (const RecordFile& f : files) {
    present.insert(f.path);
    const auto it = known.find(f.path);
    if (repair.count(f.path) != 0) ++counts->repaired;
    if (everything || it == known.end() || !(it->second == f.stamp)) {
      changed.push_back(&f);
    } else {
      ++counts->unchanged;
    }
  }
  // A file another process wrote after the folder was read is no file gone.
  std::vector<std::string> gone;
  for (const auto& [path, stamp] : known) {
    FileStamp now;
    if (present.count(path) == 0 && !StampOf(path, &now)) gone.push_back(path);
  }
  // A damaged row of a file that is gone goes with it.
  for (const std::string& path : damaged) {
    FileStamp now;
    if (present.count(path) == 0 && !StampOf(path, &now)) gone.push_back(path);
  }
  if (!catalog.Remove(gone)) return false;
  counts->removed = gone.size();

  // Each batch is written as soon as it is decoded: an interrupted refresh
  // keeps what it did, and no writer holds the catalog for long.
  Progress progress(io.err, "cataloguing record files", changed.size());
  std::vector<CatalogEntry> batch;
  bool put = true;
  CatalogueAll(changed, [&](std::size_t, bool decoded, CatalogEntry&& e) {
    progress.Step();
    if (!decoded) {
      ++counts->busy;
      return true;
    }
    if (e.status != 0) ++counts->unreadable;
    ++counts->decoded;
    batch.push_back(std::move(e));
    if (batch.size() >= kBatch) {
      put = catalog.Put(batch);
      batch.clear();
    }
    return put;
  });
  progress.Done();
  return put && catalog.Put(batch);
}

namespace {

// The word a catalog moved aside is named with, for why it was.
const char* AsideWord(Catalog::OpenFailure why) {
  switch (why) {
    case Catalog::OpenFailure::kForeign: return "foreign";
    case Catalog::OpenFailure::kNewer: return "newer";
    default: return "unreadable";
  }
}

const char* AsideReason(Catalog::OpenFailure why) {
  switch (why) {
    case Catalog::OpenFailure::kForeign: return "is not a catalog of mvra";
    case Catalog::OpenFailure::kNewer: return "was made by a later mvra";
    default: return "was unreadable";
  }
}

// Moves `from` to `to` unless `to` exists; a link and an unlink, so that
// no earlier file of that name is ever replaced.
bool MoveNoReplace(const fs::path& from, const fs::path& to, std::error_code& ec) {
  fs::create_hard_link(from, to, ec);
  if (!ec) {
    fs::remove(from, ec);
    if (!ec) return true;
    // Still under its name: the second name of the same file goes again.
    std::error_code undo;
    fs::remove(to, undo);
    return false;
  }
  std::error_code probe;
  if (fs::exists(to, probe)) return false;
  // A file system without links: a rename to a name just seen free.
  ec.clear();
  fs::rename(from, to, ec);
  return !ec;
}

// Kept, never deleted: whatever the catalog file is, it goes aside whole,
// with its write-ahead log and shared memory, to the first name
// "FILE.WORD-N" that no earlier file has. The log goes first, so that a
// new catalog never meets the old one's; a failure puts back what moved.
bool MoveAside(const std::string& file, const char* word, std::string* aside,
               std::error_code& ec) {
  constexpr const char* kSides[] = {"-wal", "-shm"};
  for (int n = 1; n < 1000; ++n) {
    *aside = file + "." + word + "-" + std::to_string(n);
    if (fs::exists(fs::path(*aside), ec) || fs::exists(fs::path(*aside + "-wal"), ec) ||
        fs::exists(fs::path(*aside + "-shm"), ec)) {
      continue;
    }
    std::vector<const char*> moved;
    bool ok = true;
    for (const char* side : kSides) {
      if (!fs::exists(fs::path(file + side), ec)) continue;
      ok = MoveNoReplace(fs::path(file + side), fs::path(*aside + side), ec);
      if (!ok) break;
      moved.push_back(side);
    }
    ok = ok && MoveNoReplace(fs::path(file), fs::path(*aside), ec);
    if (ok) return true;
    const std::error_code why = ec;
    for (const char* side : moved) {
      std::error_code back;
      MoveNoReplace(fs::path(*aside + side), fs::path(file + side), back);
    }
    ec = why;
    // Only another process that took the name first is worth the next one.
    std::error_code probe;
    if (!fs::exists(fs::path(file), probe) || !fs::exists(fs::path(*aside), probe)) return false;
  }
  return false;
}

}  // namespace

std::unique_ptr<Catalog> OpenCatalog(const Output& io, const char* command,
                                     const CatalogPlace& place, bool start_afresh,
                                     bool read_only_ok) {
  std::string error;
  Catalog::OpenFailure why = Catalog::OpenFailure::kNone;
  std::error_code ec;
  if (CatalogBuiltIn()) fs::create_directories(fs::path(place.data_folder), ec);
  std::unique_ptr<Catalog> catalog =
      Catalog::Open(place.catalog_file, &error, &why, read_only_ok);
  const bool not_ours = why == Catalog::OpenFailure::kUnreadable ||
                        why == Catalog::OpenFailure::kForeign ||
                        why == Catalog::OpenFailure::kNewer;
  if (catalog == nullptr && not_ours && start_afresh) {
    std::string aside;
    if (!MoveAside(place.catalog_file, AsideWord(why), &aside, ec)) {
      Say(io, command, "cannot move the catalog %s aside: %s", ShownPath(place.catalog_file),
          ShownPath(ec ? ec.message() : "no free name beside it"));
      return nullptr;
    }
    Say(io, command, "the catalog %s %s; it is kept as %s and a new one is built",
        ShownPath(place.catalog_file), ShownPath(AsideReason(why)), ShownPath(aside));
    catalog = Catalog::Open(place.catalog_file, &error, &why, read_only_ok);
  }
  if (catalog == nullptr) {
    const bool rebuild = why == Catalog::OpenFailure::kUnreadable ||
                         why == Catalog::OpenFailure::kForeign ||
                         why == Catalog::OpenFailure::kNewer;
    Say(io, command, "%s: %s%s", ShownPath(place.catalog_file), ShownPath(error),
        rebuild ? Literal("; it is left as it is: run mvra catalog --rebuild to keep it aside "
                          "and build a new one")
        : why == Catalog::OpenFailure::kReadOnly
            ? Literal("; make it writable, or set DataFolder to a folder of your own")
            : Literal(""));
    return nullptr;
  }
  if (!catalog->notice().empty()) {
    Say(io, command, "%s", ShownPath(catalog->notice()));
  }
  // The queue is kept only while a server is set (and a build can push).
  const std::string office =
      ServerBuiltIn() && !place.server.server.empty() ? place.server.office : std::string();
  if (!catalog->KeepQueueFor(office)) {
    Say(io, command, "the queue for the catalog server: %s", ShownPath(catalog->error()));
  }
  return catalog;
}

void PushCatalogQueue(const Output& io, const char* command, Catalog& catalog,
                      const CatalogPlace& place) {
  if (catalog.read_only()) return;
  const PushResult pushed = PushQueue(catalog, place.server);
  if (pushed.outcome == PushResult::Outcome::kNothing ||
      pushed.outcome == PushResult::Outcome::kPushed) {
    return;
  }
  Say(io, command, "%s", ShownPath(pushed.message));
}

namespace {

// Decodes `f` (not kept) into a new entry of *entries; a file held open
// by another process is counted busy and left out.
void DecodeEntry(const RecordFile& f, RefreshCounts* counts, std::vector<CatalogEntry>* entries) {
  CatalogEntry e;
  if (!CatalogueFile(f, &e)) {
    ++counts->busy;
    return;
  }
  ++counts->decoded;
  if (e.status != 0) ++counts->unreadable;
  entries->push_back(std::move(e));
}

// In the catalog's order: by start, then path.
void SortEntries(std::vector<CatalogEntry>* entries) {
  std::stable_sort(entries->begin(), entries->end(),
                   [](const CatalogEntry& a, const CatalogEntry& b) {
                     return a.figures.start != b.figures.start ? a.figures.start < b.figures.start
                                                               : a.path < b.path;
                   });
}

// The entries of `folder` from a catalog that cannot be written, made true
// to the files without a refresh: a file new, changed or whose row is
// damaged is decoded now (and not kept), a file gone is left out.
bool ReadOnlyEntries(Catalog& catalog, const std::string& folder,
                     std::span<const RecordFile> files, RefreshCounts* counts,
                     std::vector<CatalogEntry>* entries, bool with_rules) {
  *counts = RefreshCounts{};
  std::vector<CatalogEntry> rows;
  std::vector<std::string> damaged;
  if (!catalog.Entries(folder, &rows, with_rules, &damaged)) return false;
  counts->repaired = damaged.size();
  std::map<std::string, CatalogEntry*> by_path;
  for (CatalogEntry& e : rows) by_path[e.path] = &e;
  entries->clear();
  for (const RecordFile& f : files) {
    const auto it = by_path.find(f.path);
    if (it != by_path.end() && it->second->stamp == f.stamp) {
      ++counts->unchanged;
      entries->push_back(std::move(*it->second));
      continue;
    }
    DecodeEntry(f, counts, entries);
  }
  SortEntries(entries);
  return true;
}

}  // namespace

void DecodeEntries(std::span<const RecordFile> files, RefreshCounts* counts,
                   std::vector<CatalogEntry>* entries) {
  *counts = RefreshCounts{};
  entries->clear();
  for (const RecordFile& f : files) DecodeEntry(f, counts, entries);
  SortEntries(entries);
}

bool ReadCatalogFolder(const Output& io, const char* command, const CatalogPlace& place,
                       const std::string& folder, std::span<const RecordFile> files,
                       bool rebuild, RefreshCounts* counts, std::vector<CatalogEntry>* entries,
                       bool read_only_ok, bool with_rules) {
  const std::unique_ptr<Catalog> catalog =
      OpenCatalog(io, command, place, rebuild, read_only_ok && !rebuild);
  if (catalog == nullptr) return false;
  if (catalog->read_only()) {
    Say(io, command,
        "the catalog %s cannot be written (the file or its folder is read-only): answering "
        "from it without a refresh, with the record files changed since decoded now and not "
        "kept",
        ShownPath(place.catalog_file));
    if (!ReadOnlyEntries(*catalog, folder, files, counts, entries, with_rules)) {
      Say(io, command, "%s: %s", ShownPath(place.catalog_file), ShownPath(catalog->error()));
      return false;
    }
    return true;
  }
  if (!RefreshCatalog(*catalog, folder, files, rebuild, io, counts) ||
      !catalog->Entries(folder, entries, with_rules)) {
    Say(io, command, "%s: %s", ShownPath(place.catalog_file), ShownPath(catalog->error()));
    return false;
  }
  ReportRepaired(io, command, *counts);
  return true;
}

void ReportRepaired(const Output& io, const char* command, const RefreshCounts& counts) {
  if (counts.repaired == 0) return;
  Say(io, command,
      "the catalog's rows of %zu record file%s had been damaged; %s made again from the file%s",
      counts.repaired, Plural(counts.repaired), Plural(counts.repaired, "it was", "they were"),
      Plural(counts.repaired));
}

int PrepareRecordFolder(const char* command, const ParsedArgs& parsed, const Output& io,
                        CatalogPlace* place, std::string* folder,
                        std::vector<RecordFile>* files, bool need_catalog) {
  // The settings file first: it names the data folder, and on first use it
  // is made here, so that the folder read is the one it announces.
  if (std::string ini; !ResolveSettingsFile(command, parsed, io, &ini)) return kExitFailure;
  *place = CatalogPlaceOf(parsed);
  *folder = parsed.positional.empty() ? place->records_folder : CatalogKey(parsed.positional[0]);
  // A FOLDER named but not there is a typo (or a share not mounted), never
  // an empty fleet.
  if (std::error_code ec; !parsed.positional.empty() && !fs::is_directory(*folder, ec)) {
    return Failure(io, command, parsed.positional[0] + " is not a folder: check the path");
  }
  if (need_catalog && !CatalogBuiltIn()) {
    std::string why;
    (void)Catalog::Open(place->catalog_file, &why);
    return Failure(io, command, why);
  }
  std::string error;
  if (!FindRecordFiles(*folder, files, &error)) {
    return Failure(io, command, error);
  }
  return kExitOk;
}

int PrepareCatalogFolder(const char* command, const ParsedArgs& parsed, const Output& io,
                         CatalogPlace* place, std::string* folder,
                         std::vector<RecordFile>* files) {
  return PrepareRecordFolder(command, parsed, io, place, folder, files, true);
}

void CatalogRecordsChanged(const ParsedArgs& parsed, const Output& io, const char* command,
                           std::span<const std::string> paths, CachedRecords* catalogued) {
  bool any = false;
  for (const std::string& p : paths) any = any || !p.empty();
  if (!CatalogBuiltIn() || !any) return;
  const CatalogPlace place = CatalogPlaceOf(parsed);
  const std::unique_ptr<Catalog> catalog = OpenCatalog(io, command, place, false);
  if (catalog == nullptr) {
    Say(io, command, "the catalog was not updated");
    return;
  }
  std::vector<CatalogEntry> entries;
  std::set<std::string> folders;
  Progress progress(io.err, "cataloguing record files", paths.size());
  std::vector<RecordFile> files;
  for (const std::string& p : paths) {
    if (p.empty()) continue;
    RecordFile f;
    f.path = CatalogKey(p);
    folders.insert(f.path.substr(0, f.path.rfind('/')));
    if (StampOf(f.path, &f.stamp)) {
      files.push_back(std::move(f));
    } else {
      progress.Step();
    }
  }
  std::vector<const RecordFile*> changed;
  for (const RecordFile& f : files) changed.push_back(&f);
  CatalogueAll(changed, [&](std::size_t, bool decoded, CatalogEntry&& e) {
    progress.Step();
    if (decoded) entries.push_back(std::move(e));
    return true;
  });
  progress.Done();
  bool ok = catalog->Put(entries);
  if (catalogued != nullptr) {
    // Each stamp was taken right before its decode.
    for (const CatalogEntry& e : entries) {
      if (e.has_rules) (*catalogued)[e.path] = CachedRecord{e, true};
    }
  }
  // Records of files that are no longer there (older copies an import
  // replaced) go.
  for (const std::string& folder : folders) {
    std::map<std::string, FileStamp> known;
    ok = ok && catalog->Stamps(folder, &known);
    std::vector<std::string> gone;
    for (const auto& [path, stamp] : known) {
      FileStamp now;
      if (!StampOf(path, &now)) gone.push_back(path);
    }
    ok = ok && catalog->Remove(gone);
  }
  if (!ok) {
    Say(io, command, "the catalog %s was not updated: %s", ShownPath(place.catalog_file),
        ShownPath(catalog->error()));
  }
  PushCatalogQueue(io, command, *catalog, place);
}

}  // namespace mvra::app
