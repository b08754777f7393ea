#include "web/server/catalog_snapshot.h"

#include <filesystem>
#include <system_error>

#include "app/session/library.h"
#include "app/session/record_set.h"

namespace mvra::web {
namespace fs = std::filesystem;
namespace {

// The folder and every folder below it, by path.
std::vector<std::string> FoldersOf(const std::string& folder) {
  std::vector<std::string> folders{folder};
  std::error_code ec;
  fs::recursive_directory_iterator it(fs::path(folder),
                                      fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec)) folders.push_back(it->path().string());
  }
  return folders;
}

}  // namespace

CatalogSnapshot::Signature CatalogSnapshot::SignatureOf(
    const app::CatalogPlace& place, const std::vector<std::string>& folders) const {
  Signature s;
  const auto mark = [&](const std::string& path, bool file) {
    std::error_code ec;
    const auto time = fs::last_write_time(fs::path(path), ec);
    Mark m{-1, -1};
    if (!ec) {
      m.first = static_cast<std::int64_t>(time.time_since_epoch().count());
      const auto size = file ? fs::file_size(fs::path(path), ec) : 0;
      m.second = ec ? -1 : static_cast<std::int64_t>(size);
    }
    s.marks.emplace_back(path, m);
  };
  for (const std::string& f : folders) mark(f, false);
  mark(place.catalog_file, true);
  mark(place.catalog_file + "-wal", true);
  return s;
}

const FolderSnapshot* CatalogSnapshot::Current(const app::Output& io, const char* command,
                                               const app::CatalogPlace& place) {
  const std::uint64_t generation = generation_.load();
  if (valid_ && generation == seen_generation_ &&
      snapshot_.place.records_folder == place.records_folder &&
      snapshot_.place.catalog_file == place.catalog_file &&
      SignatureOf(place, folders_) == signature_) {
    return &snapshot_;
  }
  valid_ = false;
  // The marks are taken before the walk: a change while it runs shows at
  // the next request.
  std::vector<std::string> folders = FoldersOf(place.records_folder);
  Signature signature = SignatureOf(place, folders);
  FolderSnapshot next;
  next.place = place;
  std::string problem;
  if (!app::FindRecordFiles(place.records_folder, &next.files, &problem)) {
    (void)app::Failure(io, command, problem);
    return nullptr;
  }
  app::RefreshCounts counts;
  if (app::CatalogBuiltIn()) {
    if (!app::ReadCatalogFolder(io, command, place, place.records_folder, next.files, false,
                                &counts, &next.entries, /*read_only_ok=*/true,
                                /*with_rules=*/true)) {
      return nullptr;
    }
  } else {
    app::DecodeEntries(next.files, &counts, &next.entries);
  }
  snapshot_ = std::move(next);
  signature_ = std::move(signature);
  // A folder made during the walk is watched from the next refresh on.
  valid_ = FoldersOf(place.records_folder) == folders;
  folders_ = std::move(folders);
  seen_generation_ = generation;
  return &snapshot_;
}

const FolderSnapshot* CatalogSnapshot::ForCheck(const app::Output& io, const char* command,
                                                const app::CatalogPlace& place) {
  if (Current(io, command, place) == nullptr) return nullptr;
  FolderSnapshot& s = snapshot_;
  if (s.have_check) return &s;
  s.check_files.clear();
  s.cached.clear();
  std::error_code ec;
  if (fs::is_directory(place.records_folder, ec)) {
    std::string problem;
    if (!app::CollectRecordFiles({{place.records_folder}}, &s.check_files, &problem)) {
      (void)app::Failure(io, command, problem);
      return nullptr;
    }
  }
  // As LoadCachedRules gives them: the catalogued rule data, fresh where
  // the stamp is that of the file found by the walk.
  if (app::CatalogBuiltIn()) {
    std::map<std::string, app::FileStamp> seen;
    for (const app::RecordFile& f : s.files) seen[f.path] = f.stamp;
    for (const app::CatalogEntry& e : s.entries) {
      if (!e.has_rules) continue;
      const auto it = seen.find(e.path);
      const bool fresh = it != seen.end() && it->second == e.stamp;
      s.cached[e.path] = app::CachedRecord{e, fresh};
    }
  }
  s.have_check = true;
  return &s;
}

}  // namespace mvra::web
