// The catalog's rows of the records folder kept between requests, so that
// a page or route does not walk the folder, stat every record file and
// read the whole catalog again when nothing changed.
//
// Whether something changed is told cheaply: every folder of the tree
// (a file added, removed or renamed changes its folder's time), the
// catalog file and its write-ahead log (every mvra command that writes a
// record file catalogues it, the CLI's beside the server too) and the
// server's own changes (Invalidate). When all are as at the last refresh,
// the snapshot stands; else the folder is walked and the catalog brought
// up to date as a listing does.
//
// Used on the library thread only, but Invalidate, which any thread may call.
#ifndef MVRA_WEB_SERVER_CATALOG_SNAPSHOT_H_
#define MVRA_WEB_SERVER_CATALOG_SNAPSHOT_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/catalog/catalog_sync.h"
#include "app/catalog/rule_cache.h"
#include "app/output/io.h"

namespace mvra::web {

struct FolderSnapshot {
  app::CatalogPlace place;
  std::vector<app::RecordFile> files;      // the record files found, by path
  std::vector<app::CatalogEntry> entries;  // their rows, with rule data (as a listing reads them)
  // What check takes of the folder (the files as CollectRecordFiles names
  // them, the rule data of each catalogued file as it is now), made when
  // first asked.
  bool have_check = false;
  std::vector<std::string> check_files;
  app::CachedRecords cached;
};

class CatalogSnapshot {
 public:
  // The snapshot of `place`'s records folder, up to date with the folder
  // and the catalog; null, having said why on err, when the folder cannot
  // be read or the catalog cannot be opened.
  const FolderSnapshot* Current(const app::Output& io, const char* command,
                                const app::CatalogPlace& place);
  // The same with what check takes filled in.
  const FolderSnapshot* ForCheck(const app::Output& io, const char* command,
                                 const app::CatalogPlace& place);

  // The server changed something: the next Current() refreshes.
  void Invalidate() { generation_.fetch_add(1); }

 private:
  // A folder's or file's time of the last change and its size (-1 for absent).
  using Mark = std::pair<std::int64_t, std::int64_t>;
  struct Signature {
    std::vector<std::pair<std::string, Mark>> marks;
    bool operator==(const Signature&) const = default;
  };
  Signature SignatureOf(const app::CatalogPlace& place,
                        const std::vector<std::string>& folders) const;

  std::atomic<std::uint64_t> generation_{1};
  std::uint64_t seen_generation_ = 0;
  bool valid_ = false;
  std::vector<std::string> folders_;  // the folders of the last walk
  Signature signature_;
  FolderSnapshot snapshot_;
};

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_CATALOG_SNAPSHOT_H_
