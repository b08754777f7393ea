// Retention: the record files older than the settings' SavePeriod days,
// and their move, with the files that go with each, into an archive
// folder. Nothing is deleted and nothing is overwritten: a file leaves the
// data folder only once it is safe in the archive.
#ifndef MVRA_APP_SESSION_RECORD_ARCHIVE_H_
#define MVRA_APP_SESSION_RECORD_ARCHIVE_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/session/record_set.h"

namespace mvra::app {

// Today on the recorder's clock (the PC's local date), in days since
// 1970-01-01.
std::int64_t LocalToday();

// The first day a record must start on to be kept: `today` less
// `save_period` days. A record that starts on an earlier day is due.
std::int64_t FirstKeptDay(std::int64_t today, std::int32_t save_period);

// The files that go with the record file `record`, as they are beside it:
// its companion "RECORD.org" and its backups "RECORD.bak", "RECORD.bak.N".
std::vector<std::string> CompanionsOf(const std::string& record);

// A record file due, with its start and the files that go with it.
struct DueRecord {
  std::string record;
  std::uint32_t start = 0;  // lRecStartTime, the recorder's clock
  std::vector<std::string> companions;
};

// The records of `records` (the library open) that start before
// `first_kept_day`, in the order given. A file whose basic info cannot be
// read is noted in `left_out` (NoteNotRead) and never due.
std::vector<DueRecord> DueForPruning(std::span<const std::string> records,
                                     std::int64_t first_kept_day, LeftOut* left_out);

struct ArchiveMove {
  std::string from;
  std::string to;
};

// Where each file of `due` goes: its path below `folder` kept below
// `archive` (both as CatalogKey gives them); a record first, then the
// files that go with it.
std::vector<ArchiveMove> ArchivePlan(std::span<const DueRecord> due, const std::string& folder,
                                     const std::string& archive);

// The targets of `plan` that something is at already.
std::vector<std::string> TakenTargets(std::span<const ArchiveMove> plan);

// Why `archive` (as CatalogKey gives it) cannot take the record files of
// `folder`: it lies inside `folder` or `records_folder` (where it would be
// read as record files again), holds `folder`, or is something other than
// a folder. Empty when it can; a folder not there yet is made by the move.
std::string ArchiveFolderRefusal(const std::string& archive, const std::string& folder,
                                 const std::string& records_folder);

// Carries out `plan` in order, making the archive's folders: each file is
// moved without replacing anything (copied, flushed and then removed where
// it was across file systems). Stops at the first failure, with `error`;
// `moved` gets the moves done.
bool MoveToArchive(std::span<const ArchiveMove> plan, std::vector<ArchiveMove>* moved,
                   std::string* error);

// What ArchiveRecords did.
struct ArchiveOutcome {
  std::vector<std::string> taken;     // targets something is at already: nothing was moved
  std::vector<std::string> busy;      // records another writer held: left where they are
  std::string error;                  // the move that failed; the records after it were left
  std::vector<ArchiveMove> moved;     // every file moved, in order
  std::vector<std::string> archived;  // the records moved (each with the files that go with it)
  bool ok() const { return taken.empty() && busy.empty() && error.empty(); }
};

// Moves the records `due` of `folder` into `archive` (both as CatalogKey
// gives them), each with the files that go with it. Refuses the whole move
// when any target is taken. Each record moves under its folder's edit
// lock, so that no edit or import of it runs meanwhile; a busy one is left
// where it is and the others go on. The first failed move ends it.
ArchiveOutcome ArchiveRecords(std::span<const DueRecord> due, const std::string& folder,
                              const std::string& archive);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_RECORD_ARCHIVE_H_
