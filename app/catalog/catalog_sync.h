// Keeping the catalog in step with the record files: where the catalog of
// the settings' data folder lives, the record files found in a folder,
// the refresh that decodes what is new or changed and drops what is gone,
// and the hook the commands that write record files call.
#ifndef MVRA_APP_CATALOG_CATALOG_SYNC_H_
#define MVRA_APP_CATALOG_CATALOG_SYNC_H_

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/catalog/catalog.h"
#include "app/catalog/rule_cache.h"
#include "app/options/args.h"
#include "app/output/io.h"
#include "app/session/settings.h"

namespace mvra::app {

struct CatalogPlace {
  std::string data_folder;     // the DataFolder setting, as a path of this OS
  std::string catalog_file;    // "<DataFolder>/mvra-catalog.sqlite"
  std::string records_folder;  // where imports put record files
  CatalogServerSettings server;  // [Catalog] Server= and Office=; empty: no server
};

// The place of the catalog for the settings file of the command line
// (--ini; the library's defaults without one).
CatalogPlace CatalogPlaceOf(const ParsedArgs& parsed);

// A path as the catalog keys it: absolute, normalised, '/' between parts.
// Library paths (with '\' between parts) are taken as this OS names them.
std::string CatalogKey(const std::string& path);

struct RecordFile {
  std::string path;  // a catalog key
  FileStamp stamp;
};

// Decodes one record file into *entry (the library must be open): its
// figures and rule data, or the status and step of a decode that failed. A
// file another process holds open (RetryWhileBusy) is left for the next
// refresh (false).
bool CatalogueFile(const RecordFile& file, CatalogEntry* entry);

// The record files ("*.bin") at or below `folder`, by path. Fails when the
// folder cannot be read; a folder that does not exist holds none.
[[nodiscard]] bool FindRecordFiles(const std::string& folder, std::vector<RecordFile>* files,
                                   std::string* error);

// The stamp of one regular file; false when it is gone.
bool StampOf(const std::string& path, FileStamp* stamp);

struct RefreshCounts {
  std::size_t decoded = 0;     // new or changed files decoded now
  std::size_t removed = 0;     // records of files that are gone
  std::size_t unchanged = 0;
  std::size_t unreadable = 0;  // of the decoded, those the library refused
  std::size_t busy = 0;        // held open by another process: left for the next refresh
  std::size_t repaired = 0;    // rows that failed their checksum, made again from their files
};

// Brings the records at or below `folder` in line with `files` (found
// there): decodes the files that are new or changed (every file when
// `everything`), removes the records of files that are gone. The library
// must be open. Shows a progress bar on a terminal.
[[nodiscard]] bool RefreshCatalog(Catalog& catalog, const std::string& folder,
                                  std::span<const RecordFile> files, bool everything,
                                  const Output& io, RefreshCounts* counts);

// What `catalog` and `list` start from: the catalog's place, the folder
// (FOLDER or the data folder's record folder) and its record files, after
// the settings file is resolved (see ResolveSettingsFile). Returns kExitOk
// when all is there; otherwise says why on err and returns the exit code
// (no settings file to use, a FOLDER that is no folder, a catalog not
// built in, a folder that cannot be listed).
int PrepareCatalogFolder(const char* command, const ParsedArgs& parsed, const Output& io,
                         CatalogPlace* place, std::string* folder,
                         std::vector<RecordFile>* files);
// The same for a command that works on the record files themselves: with
// `need_catalog` false it goes on in a build without the catalog.
int PrepareRecordFolder(const char* command, const ParsedArgs& parsed, const Output& io,
                        CatalogPlace* place, std::string* folder,
                        std::vector<RecordFile>* files, bool need_catalog);

// Opens the catalog of `place` for `command`, printing on err why it
// cannot be, and what the opening did. A catalog file that is not one of
// this mvra (unreadable, another program's database, a later schema) is
// refused and left as it is; with `start_afresh` it is moved aside (kept
// beside it, to a name that says why) and a new one made. With
// `read_only_ok` a catalog that cannot be written is opened to be read.
std::unique_ptr<Catalog> OpenCatalog(const Output& io, const char* command,
                                     const CatalogPlace& place, bool start_afresh,
                                     bool read_only_ok = false);

// Pushes the catalog's queue to the catalog server of `place`, if one is
// set, and says once on err, without failing, when it cannot: the rows
// stay queued for the next push.
void PushCatalogQueue(const Output& io, const char* command, Catalog& catalog,
                      const CatalogPlace& place);

// Says on err, when a refresh found rows damaged behind SQLite's back,
// that they were made again from their files.
void ReportRepaired(const Output& io, const char* command, const RefreshCounts& counts);

// The rest of what `catalog` and `list` start from, with the library open:
// the catalog opened, brought up to date with `files` of `folder` and its
// entries of the folder read. With `rebuild` a catalog that is not one of
// this mvra starts afresh and every file is decoded again. With
// `read_only_ok` a catalog that cannot be written is read without a
// refresh (said once on err): the files new or changed since are decoded
// and not kept. With `with_rules` the entries carry their rule data. False,
// having said why on err, when any of it fails.
[[nodiscard]] bool ReadCatalogFolder(const Output& io, const char* command,
                                     const CatalogPlace& place, const std::string& folder,
                                     std::span<const RecordFile> files, bool rebuild,
                                     RefreshCounts* counts, std::vector<CatalogEntry>* entries,
                                     bool read_only_ok = false, bool with_rules = false);

// The entries of `files` decoded now, none kept: what a build without
// the catalog lists (the library must be open). In the catalog's order.
void DecodeEntries(std::span<const RecordFile> files, RefreshCounts* counts,
                   std::vector<CatalogEntry>* entries);

// Called (with the library open) after `command` wrote record files, given
// as the library names them: catalogues them and drops the records of files
// gone from their folders (an import replaces older copies). A catalog that
// cannot be updated is reported on err and does not fail the command: the
// next listing notices the files anyway. With `catalogued`, the entries put
// into the catalog with their rule data are also kept there, by catalog
// key, so that what follows in the same command need not decode them again.
void CatalogRecordsChanged(const ParsedArgs& parsed, const Output& io, const char* command,
                           std::span<const std::string> paths,
                           CachedRecords* catalogued = nullptr);

}  // namespace mvra::app

#endif  // MVRA_APP_CATALOG_CATALOG_SYNC_H_
