#include "app/catalog/catalog_sync.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/text.h"
#include "app/session/library.h"
#include "app/session/record_set.h"
#include "app/render/progress.h"
#include "app/session/settings.h"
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
  std::error_code ec;
  const fs::path p(path);
  const auto status = fs::status(p, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  const std::uintmax_t size = fs::file_size(p, ec);
  if (ec) return false;
  const fs::file_time_type t = fs::last_write_time(p, ec);
  if (ec) return false;
  stamp->size = static_cast<std::int64_t>(size);
  stamp->mtime = static_cast<std::int64_t>(t.time_since_epoch().count());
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

namespace {

// Decodes one record file into *entry. A file another process holds open
// (RetryWhileBusy) is left for the next refresh (false).
bool Catalogue(const RecordFile& file, CatalogEntry* entry) {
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

}  // namespace

bool RefreshCatalog(Catalog& catalog, const std::string& folder,
                    std::span<const RecordFile> files, bool everything, const Output& io,
                    RefreshCounts* counts) {
  *counts = RefreshCounts{};
  std::map<std::string, FileStamp> known;
  if (!catalog.Stamps(folder, &known)) return false;
  std::vector<const RecordFile*> changed;
  std::set<std::string> present;
  for (const RecordFile& f : files) {
    present.insert(f.path);
    const auto it = known.find(f.path);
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
  if (!catalog.Remove(gone)) return false;
  counts->removed = gone.size();

  // Each batch is written as soon as it is decoded: an interrupted refresh
  // keeps what it did, and no writer holds the catalog for long.
  Progress progress(io.err, "cataloguing record files", changed.size());
  std::vector<CatalogEntry> batch;
  for (const RecordFile* f : changed) {
    progress.Step();
    CatalogEntry e;
    if (!Catalogue(*f, &e)) {
      ++counts->busy;
      continue;
    }
    if (e.status != 0) ++counts->unreadable;
    ++counts->decoded;
    batch.push_back(std::move(e));
    if (batch.size() >= kBatch) {
      if (!catalog.Put(batch)) return false;
      batch.clear();
    }
  }
  progress.Done();
  return catalog.Put(batch);
}

std::unique_ptr<Catalog> OpenCatalog(const Output& io, const char* command,
                                     const CatalogPlace& place, bool start_afresh) {
  std::string error;
  Catalog::OpenFailure why = Catalog::OpenFailure::kNone;
  std::error_code ec;
  if (CatalogBuiltIn()) fs::create_directories(fs::path(place.data_folder), ec);
  std::unique_ptr<Catalog> catalog = Catalog::Open(place.catalog_file, &error, &why);
  if (catalog == nullptr && why == Catalog::OpenFailure::kUnreadable && start_afresh) {
    // Kept, never deleted: whatever the file is, it goes aside whole.
    std::string aside;
    for (int n = 1; n < 1000; ++n) {
      aside = place.catalog_file + ".unreadable-" + std::to_string(n);
      if (!fs::exists(fs::path(aside), ec)) break;
    }
    fs::rename(fs::path(place.catalog_file), fs::path(aside), ec);
    if (ec) {
      std::fprintf(io.err, "mvra %s: cannot move the unreadable catalog %s aside: %s\n", command,
                   ShowPath(place.catalog_file).c_str(), ec.message().c_str());
      return nullptr;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
      const fs::path side(place.catalog_file + suffix);
      if (fs::exists(side, ec)) fs::rename(side, fs::path(aside + suffix), ec);
    }
    std::fprintf(io.err, "mvra %s: the catalog %s was unreadable; it is kept as %s\n", command,
                 ShowPath(place.catalog_file).c_str(), ShowPath(aside).c_str());
    catalog = Catalog::Open(place.catalog_file, &error, &why);
  }
  if (catalog == nullptr) {
    std::fprintf(io.err, "mvra %s: %s: %s%s\n", command, ShowPath(place.catalog_file).c_str(),
                 ShowPath(error).c_str(),
                 why == Catalog::OpenFailure::kUnreadable
                     ? "; mvra catalog --rebuild keeps it aside and builds a new one"
                     : "");
  }
  return catalog;
}

bool ReadCatalogFolder(const Output& io, const char* command, const CatalogPlace& place,
                       const std::string& folder, std::span<const RecordFile> files,
                       bool rebuild, RefreshCounts* counts, std::vector<CatalogEntry>* entries) {
  const std::unique_ptr<Catalog> catalog = OpenCatalog(io, command, place, rebuild);
  if (catalog == nullptr) return false;
  if (!RefreshCatalog(*catalog, folder, files, rebuild, io, counts) ||
      !catalog->Entries(folder, entries)) {
    std::fprintf(io.err, "mvra %s: %s: %s\n", command, ShowPath(place.catalog_file).c_str(),
                 ShowPath(catalog->error()).c_str());
    return false;
  }
  return true;
}

int PrepareCatalogFolder(const char* command, const ParsedArgs& parsed, const Output& io,
                         CatalogPlace* place, std::string* folder,
                         std::vector<RecordFile>* files) {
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
  if (!CatalogBuiltIn()) {
    std::string why;
    (void)Catalog::Open(place->catalog_file, &why);
    std::fprintf(io.err, "mvra %s: %s\n", command, ShowPath(why).c_str());
    return kExitFailure;
  }
  std::string error;
  if (!FindRecordFiles(*folder, files, &error)) {
    std::fprintf(io.err, "mvra %s: %s\n", command, ShowPath(error).c_str());
    return kExitFailure;
  }
  return kExitOk;
}

void CatalogRecordsChanged(const ParsedArgs& parsed, const Output& io, const char* command,
                           std::span<const std::string> paths) {
  bool any = false;
  for (const std::string& p : paths) any = any || !p.empty();
  if (!CatalogBuiltIn() || !any) return;
  const CatalogPlace place = CatalogPlaceOf(parsed);
  const std::unique_ptr<Catalog> catalog = OpenCatalog(io, command, place, false);
  if (catalog == nullptr) {
    std::fprintf(io.err, "mvra %s: the catalog was not updated\n", command);
    return;
  }
  std::vector<CatalogEntry> entries;
  std::set<std::string> folders;
  Progress progress(io.err, "cataloguing record files", paths.size());
  for (const std::string& p : paths) {
    progress.Step();
    if (p.empty()) continue;
    RecordFile f;
    f.path = CatalogKey(p);
    folders.insert(f.path.substr(0, f.path.rfind('/')));
    CatalogEntry e;
    if (StampOf(f.path, &f.stamp) && Catalogue(f, &e)) entries.push_back(std::move(e));
  }
  progress.Done();
  bool ok = catalog->Put(entries);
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
    std::fprintf(io.err, "mvra %s: the catalog %s was not updated: %s\n", command,
                 ShowPath(place.catalog_file).c_str(), ShowPath(catalog->error()).c_str());
  }
}

}  // namespace mvra::app
