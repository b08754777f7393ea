// The catalog: a SQLite database in the data folder with one row per
// record file (its stamp, its basic info and the figures
// of one decode) and the rule findings of each record, so that listings
// and checks over many records decode only what changed. Several mvra
// processes may use one catalog at once: every change is one transaction,
// the database runs in write-ahead-log mode and waits for a busy writer.
// One Catalog object is used by one thread at a time.
// Schema: docs/catalog.md.
//
// The catalog is optional at build time (the Windows cross build has no
// SQLite); CatalogBuiltIn() tells, and Open() then fails with a reason.
#ifndef MVRA_APP_CATALOG_CATALOG_H_
#define MVRA_APP_CATALOG_CATALOG_H_

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/rules/record_check.h"
#include "app/catalog/record_figures.h"

namespace mvra::app {

inline constexpr const char* kCatalogFileName = "mvra-catalog.sqlite";

// What tells a changed file from the one catalogued. Size and time of
// change alone miss a file replaced by a copy that keeps both (cp -p,
// rsync -t, tar x): its status-change time or its file number differs.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t mtime = 0;    // time of the last write, nanoseconds since 1970
  std::int64_t ctime = 0;    // time of the last status change, nanoseconds since 1970
  std::int64_t file_id = 0;  // the file's number on its volume (inode)
  bool operator==(const FileStamp&) const = default;
};

struct CatalogEntry {
  std::string path;  // absolute
  FileStamp stamp;
  std::int32_t status = 0;  // 0: `figures` hold the decode; else the library's status
  std::string problem;      // what failed, when status is not 0
  RecordFigures figures;
  // What the rules need of the decode (with status 0 only; false when the
  // decoded data could not be read out or was not asked for).
  bool has_rules = false;
  RecordRuleData rules;
};

// One finding of a rule check on a record.
struct Finding {
  std::string rule;  // e.g. "continuous-driving"
  std::int32_t driver = 0;
  std::int32_t car = 0;
  std::uint32_t start = 0;  // positions
  std::uint32_t end = 0;
  double value = 0;
  std::string unit;  // e.g. "s", "km/h"
  std::string file;  // the record file's path, as catalogued
  bool operator==(const Finding&) const = default;
};

// One change waiting to go to the catalog server: the state of one row
// of the catalog when it was queued.
struct QueuedRow {
  std::string kind;  // "record", "findings" or "days": the server's table
  std::string key;   // the record's path
  std::string office;
  std::int64_t revision = 0;  // above every revision given before
  bool deleted = false;       // the record is gone: a tombstone
  std::string content;        // JSON (docs/catalog.md); empty for a tombstone
};

bool CatalogBuiltIn();

class Catalog {
 public:
  enum class OpenFailure {
    kNone,
    kNotBuiltIn,    // this mvra has no SQLite
    kUnreadable,    // the file is no database (or damaged): mvra catalog --rebuild
    kForeign,       // a database, but not a catalog of mvra: mvra catalog --rebuild
    kNewer,         // made by a later mvra with another schema: mvra catalog --rebuild
    kReadOnly,      // the file or its folder cannot be written
    kOther,         // cannot be opened or created
  };

  // Opens the catalog file, creating it (and its schema) when absent. A
  // file that is no catalog of this schema is refused and left as it is,
  // unwritten; a catalog of an earlier schema of mvra is first copied
  // aside whole (notice() names the copy), then made anew. With
  // `read_only_ok` a catalog that cannot be written is opened to be read
  // (read_only() tells); else that is a failure.
  [[nodiscard]] static std::unique_ptr<Catalog> Open(const std::string& file, std::string* error,
                                                     OpenFailure* why = nullptr,
                                                     bool read_only_ok = false);
  ~Catalog();
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  // The stamps of the records at or below `folder` ("" for all). A row
  // whose checksum fails (damage SQLite cannot see) gives no stamp: its
  // path goes to `damaged`, when given.
  [[nodiscard]] bool Stamps(const std::string& folder, std::map<std::string, FileStamp>* out,
                            std::vector<std::string>* damaged = nullptr);
  // Adds or replaces records, all in one transaction, with the findings of
  // their rule data. A replaced record loses its findings: they were found
  // in what the file held before.
  [[nodiscard]] bool Put(std::span<const CatalogEntry> entries);
  // Removes records (and their findings), in one transaction.
  [[nodiscard]] bool Remove(std::span<const std::string> paths);
  // The records at or below `folder` ("" for all), by start and path.
  // With `findings` the rule data of each record comes with its findings.
  // A record whose row or findings fail their checksum is left out, its
  // path in `damaged` when given.
  [[nodiscard]] bool Entries(const std::string& folder, std::vector<CatalogEntry>* out,
                             bool findings = false, std::vector<std::string>* damaged = nullptr);

  // Replaces the findings of the record `file` (which must be catalogued)
  // by `findings`, in one transaction; the findings' own `file` is ignored.
  [[nodiscard]] bool ReplaceFindings(const std::string& file, std::span<const Finding> findings);
  // The findings of `file` ("" for every record), in the order stored.
  [[nodiscard]] bool Findings(const std::string& file, std::vector<Finding>* out);

  // The queue for the catalog server. Every change of the records,
  // findings and driving per day queues the rows' new state in its own
  // transaction while the queue is kept for an office. KeepQueueFor(office)
  // keeps it for `office` ("" for none: no server set, the queue emptied);
  // when that differs from the office it was kept for, every record is
  // queued afresh. A catalog opened to be read only is left as it is.
  [[nodiscard]] bool KeepQueueFor(const std::string& office);
  // At most `most` queued rows, the oldest revision first.
  [[nodiscard]] bool Queued(std::size_t most, std::vector<QueuedRow>* out);
  [[nodiscard]] bool QueueLength(std::size_t* n);
  // Removes queued rows the server has committed, each only while its
  // revision is still the one queued (a row changed since stays).
  [[nodiscard]] bool Unqueue(std::span<const QueuedRow> rows);

  // What the last failed call met.
  const std::string& error() const { return error_; }
  // Opened to be read only: every change fails.
  bool read_only() const { return read_only_; }
  // What Open() did that its caller should say ("" for nothing).
  const std::string& notice() const { return notice_; }

 private:
  struct Db;
  explicit Catalog(std::unique_ptr<Db> db);
  bool ReadEntries(const std::string& folder, std::vector<CatalogEntry>* out, bool findings,
                   std::vector<std::string>* damaged);
  bool Seal(const std::string& path);

  std::unique_ptr<Db> db_;
  std::string error_;
  bool read_only_ = false;
  std::string notice_;
};

}  // namespace mvra::app

#endif  // MVRA_APP_CATALOG_CATALOG_H_
