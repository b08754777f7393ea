#include "import/store.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/path.h"
#include "base/text.h"
#include "base/time_value.h"
#include "card/folders.h"
#include "card/layout.h"
#include "expand/block_index_cache.h"
#include "expand/day24.h"
#include "expand/codec.h"
#include "frame/settings.h"
#include "import/import_basic_info.h"
#include "import/operations.h"
#include "import/saved_paths.h"
#include "mvra.h"
#include "platform/platform.h"
#include "record/record_file.h"
#include "record/record_folder.h"

namespace mvra {
namespace {

constexpr int kMaxSequence = 1000;
constexpr const char* kCompanionSuffix = ".org";
// How long the removal of an older copy waits for a file another process
// holds open, to look into it and again to remove it: 20 times 50 ms each.
constexpr int kBusyRetries = 20;
constexpr int kBusyRetryMs = 50;

// One run of the store over a loaded recording: the data folder's store
// lock, taken before the first name is claimed and held to the end, and
// the record files written.
struct StoreRun {
  StoreRun(const ImportContext& c, const LoadedRecording& r) : ctx(c), rec(r) {}

  const ImportContext& ctx;
  const LoadedRecording& rec;
  bool lock_tried = false;
  std::unique_ptr<platform::FileLock> lock;
  std::vector<std::string> written;
  // The dated folders whose names changed since they were last flushed.
  std::vector<std::string> unflushed;
};

void NoteChanged(StoreRun& run, const std::string& folder) {
  if (std::find(run.unflushed.begin(), run.unflushed.end(), folder) == run.unflushed.end())
    run.unflushed.push_back(folder);
}

// Flushes `folder` when its names changed since it was last flushed.
void FlushIfChanged(StoreRun& run, const std::string& folder) {
  const auto at = std::find(run.unflushed.begin(), run.unflushed.end(), folder);
  if (at == run.unflushed.end()) return;
  (void)platform::GetEnv()->SyncFolder(folder);
  run.unflushed.erase(at);
}

// The sections of everything loaded, in record-file entry order. Day
// entries carry no event records: their companions leave them out.
RecordFileContents LoadedContents(const StoreRun& run, RecordFileKind kind, bool with_events) {
  const LoadedRecording& rec = run.rec;
  RecordFileContents c;
  c.kind = kind;
  c.read_time = static_cast<std::uint32_t>(run.ctx.im.lReadTime);
  c.section[kSectionMgmt] = rec.mgmt_block;
  c.section[kSectionSpeed] = rec.speed;
  c.section[kSectionEngine] = rec.engine;
  if (with_events) c.section[kSectionEvents] = run.ctx.im.Events();
  c.section[kSection24H] = rec.day24;
  c.stamp[kSectionSpeed] = StampBytes(rec.speed_stamp);
  c.stamp[kSectionEngine] = StampBytes(rec.engine_stamp);
  c.stamp[kSectionEvents] = StampBytes(run.ctx.im.event_stamp);
  c.stamp[kSection24H] = StampBytes(rec.day24_stamp);
  return c;
}

// Makes the dated folders written into and their parents up to the data
// folder durable, each once, so that the files flushed into them survive
// a crash: the store ends with this before the card may be erased.
void FlushChangedFolders(StoreRun& run) {
  platform::Env* env = platform::GetEnv();
  std::vector<std::string> flushed;
  for (const std::string& folder : run.unflushed) {
    std::string f = folder;
    for (int level = 0; level < 4 && !f.empty(); ++level) {
      if (std::find(flushed.begin(), flushed.end(), f) == flushed.end()) {
        (void)env->SyncFolder(f);
        flushed.push_back(f);
      }
      const std::string parent = FolderOf(f);
      if (parent == f || parent == ".") break;
      f = parent;
    }
  }
  run.unflushed.clear();
}

// Imports into one data folder side by side take turns: the lock keeps
// one store's naming, writing and removal of older copies whole. It lies
// beside the dated folders, which exist by now. When it cannot be had,
// names are still claimed one by one, so every file is written whole under
// a name of its own; only older copies stay.
void TakeStoreLock(StoreRun& run) {
  if (run.lock_tried) return;
  run.lock_tried = true;
  (void)LockDataFolder(run.ctx.settings, &run.lock);
}

// The dated folder of a record starting at time value `start_time`,
// made with its parents.
Status MakeDatedFolder(const Settings& settings, std::uint32_t start_time, std::string* folder) {
  const CalendarTime t = SecondsToCalendar(TimeValueSeconds(start_time));
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", t.year % 10000, t.month % 100, t.day % 100);
  *folder = JoinPath({RecordRoot(settings), date});
  return fnCreateFolders(*folder);
}

// Claims the first free sequence number of the codes in `folder`: on
// success *record_path holds the record file's name and its companion's
// name exists, created empty by this call.
Status ClaimRecordName(const std::string& folder, std::uint32_t driver, std::uint32_t car,
                       std::string* record_path) {
  platform::Env* env = platform::GetEnv();
  for (int seq = 1; seq <= kMaxSequence; ++seq) {
    char file[64];
    std::snprintf(file, sizeof file, "%08d_%08d_%03d.bin", static_cast<std::int32_t>(driver),
                  static_cast<std::int32_t>(car), seq);
    const std::string name = JoinPath({folder, file});
    // The companion name must fit a path, and the record file's name the
    // saved-path list.
    if (name.size() + std::strlen(kCompanionSuffix) >= kMaxPathLength) return kFolderCreate;
    const std::string companion = name + kCompanionSuffix;
    // A number stays taken while either name exists. Companions are never
    // removed, so the number of a record file removed as an older copy is
    // never given again: a path listed by one import never comes to hold
    // another import's record.
    if (env->FileExists(name) || env->FileExists(companion)) continue;
    // The number is claimed by creating the companion's name, which only
    // one writer can do; a writer that loses the race takes the next one.
    std::unique_ptr<platform::File> claim;
    const platform::IoError claimed =
        env->OpenFile(companion, platform::Access::kWrite, platform::Share::kNone,
                      platform::Disposition::kCreateNew, &claim);
    if (claimed == platform::IoError::kExists) continue;
    if (claimed != platform::IoError::kOk) return kFileCreate;
    *record_path = name;
    return kOk;
  }
  return kFileCreate;
}

// Picks the folder and the record file name for a start time and codes,
// and writes the companion file of everything loaded (`with_events`: the
// event records too). On success *record_path holds the record file's name.
Status NameAndWriteCompanion(StoreRun& run, std::uint32_t start_time, std::uint32_t driver,
                             std::uint32_t car, bool with_events, std::string* record_path) {
  std::string folder;
  Status st = MakeDatedFolder(run.ctx.settings, start_time, &folder);
  if (st != kOk) return st;
  TakeStoreLock(run);
  st = ClaimRecordName(folder, driver, car, record_path);
  if (st != kOk) return st;
  const std::string companion = *record_path + kCompanionSuffix;
  NoteChanged(run, folder);
  st = WriteRecordFile(companion, LoadedContents(run, RecordFileKind::kCompanion, with_events),
                       WriteMode::kReplace, FolderFlush::kByCaller);
  // An empty claim holds nothing; the number is free again.
  if (st != kOk) (void)platform::GetEnv()->RemoveFile(companion);
  return st;
}

// True when this run of the store wrote `path`.
bool WrittenByThisRun(const StoreRun& run, const std::string& path) {
  return std::find(run.written.begin(), run.written.end(), path) != run.written.end();
}

// Deletes the other record files of the same folder, driver, car and kind
// (operation or day of 24-hour data) whose basic info has the same start
// time and whose option part is still as the import wrote it; edited
// copies are kept. Returns 1 when a deletion failed.
//
// The files are looked into with a reader of their own: the option data
// the application holds, and a basic info it has set but not written, stay
// as they are. Files written earlier in this run are the recording's own
// (two blocks may share codes and start time) and stay. Without the store
// lock nothing is deleted: two imports of one recording side by side would
// each delete the other's file.
int RemoveOlderCopies(StoreRun& run, std::uint32_t start_time, std::uint8_t kind,
                      const std::string& new_path) {
  if (!run.lock) return 0;
  const std::string folder = FolderOf(new_path);
  std::string name = new_path.substr(folder.size() + 1);
  const std::size_t cut = name.rfind('_');
  if (cut == std::string::npos) return 0;
  const std::string pattern = JoinPath({folder, name.substr(0, cut + 1) + "*.bin"});
  platform::Env* env = platform::GetEnv();
  std::vector<std::string> names;
  if (env->FindFiles(pattern, &names) != platform::IoError::kOk) return 0;
  int kept = 0;
  for (const std::string& other : names) {
    if (other == name) continue;
    const std::string path = JoinPath({folder, other});
    if (WrittenByThisRun(run, path)) continue;
    // A reader in another process (an application reading the basic info
    // of what was just imported) may hold the file for a moment; a copy
    // that cannot be looked into is kept.
    OptionPartOf file;
    Status read = ReadOptionPartOf(path, &file);
    for (int retry = 0; read == kFileOpen && retry < kBusyRetries; ++retry) {
      env->SleepMilliseconds(kBusyRetryMs);
      read = ReadOptionPartOf(path, &file);
    }
    if (read != kOk) continue;
    RecordClaim claim;
    if (!ReadRecordClaim(file.header, file.file_size, file.part.span(), &claim)) continue;
    if (claim.kind != kind || claim.start_time != start_time) continue;
    // An edited copy may hold what a person typed.
    if (!claim.as_imported) continue;
    file.part.Reset();
    // The copy goes only once the name of the file that replaces it is
    // durable.
    FlushIfChanged(run, folder);
    // The reader may come back between the look and the removal: wait for
    // it the same way. A copy that cannot be removed stays; the others are
    // still removed.
    platform::IoError removed = env->RemoveFile(path);
    for (int retry = 0; removed == platform::IoError::kBusy && retry < kBusyRetries; ++retry) {
      env->SleepMilliseconds(kBusyRetryMs);
      removed = env->RemoveFile(path);
    }
    if (removed != platform::IoError::kOk) kept = 1;
    NoteChanged(run, folder);
  }
  return kept;
}

// Writes a record file under the name its companion claimed, notes and
// lists it, and removes the older copies it replaces. A full list leaves
// the file complete on disk, unlisted.
Status WriteListedRecordFile(StoreRun& run, const std::string& record_path,
                             const RecordFileContents& c, std::uint32_t start_time,
                             std::uint8_t kind) {
  const Status st = WriteRecordFile(record_path, c, WriteMode::kCreateNew, FolderFlush::kByCaller);
  if (st != kOk) return st;
  run.written.push_back(record_path);
  (void)AddSavedPath(run.ctx.im, record_path);
  (void)RemoveOlderCopies(run, start_time, kind, record_path);
  return kOk;
}

Status StoreOperation(StoreRun& run, const OperationEntry& op) {
  const ImportContext& ctx = run.ctx;
  const Bytes events = ctx.im.Events();
  const std::size_t start_at = op.lEventStart & ~std::size_t{15};
  if (start_at + kEventRecordSize > events.size()) return kDataMissing;
  std::uint32_t start_time, start_distance;
  ReadTimeAndValue(events.data() + start_at, &start_time, &start_distance);

  std::string record_path;
  Status st = NameAndWriteCompanion(run, start_time, op.lDriverCode, op.lCarCode,
                                    /*with_events=*/true, &record_path);
  if (st != kOk) return st;
  OptData_BasicInfo info{};
  FillTimesFromRecords(events, op, &info);
  st = FillMaxSpeed(ctx, run.rec, op, &info);
  if (st == kNoData) return kOk;  // nothing in the operation's range: companion only
  if (st != kOk) return st;
  FillNames(ctx, op.lDriverCode, op.lCarCode, /*with_crew_extras=*/true, &info);
  RecordFileContents c = LoadedContents(run, RecordFileKind::kOperation, /*with_events=*/true);
  c.basic_info = &info;
  return WriteListedRecordFile(run, record_path, c, static_cast<std::uint32_t>(info.lRecStartTime),
                               kRecKindOperation);
}

// The record file of day entry `e` (a row of the day table) of the 24-hour
// data: its companion, the decode of its samples for the basic info, the
// file itself. A day whose samples cannot be decoded, or give no maximum,
// is saved all the same, its basic info without what the decode would
// give. Returns 0, 9030 or the failure of a write.
Status StoreDay(StoreRun& run, const std::uint32_t* e, Bytes entry) {
  const ImportContext& ctx = run.ctx;
  std::string record_path;
  Status st = NameAndWriteCompanion(run, e[kBlockStartTime], e[kBlockDriverCode],
                                    e[kBlockCarCode], /*with_events=*/false, &record_path);
  if (st != kOk) return st;
  const Status decoded = fn24HDataExpand(ctx.ex, entry, /*with_table=*/false);
  if (decoded == kNoMemory) return decoded;
  OptData_BasicInfo info{};
  info.lRecStartTime = static_cast<std::int32_t>(e[kBlockStartTime]);
  FillNames(ctx, e[kBlockDriverCode], e[kBlockCarCode], /*with_crew_extras=*/false, &info);
  if (decoded == kOk) {
    info.lRecEndTime = static_cast<std::int32_t>(ctx.expansion.end_position / 2);
    info.lRecEndDistance = static_cast<std::int32_t>(ctx.expansion.running_distance);
    (void)FillMaxSpeedOf(ctx.ex, /*library_open=*/true, info.lRecStartTime, info.lRecEndTime,
                         &info);
  }

  RecordFileContents c;
  c.kind = RecordFileKind::kDay24;
  c.read_time = static_cast<std::uint32_t>(ctx.im.lReadTime);
  c.section[kSectionMgmt] = run.rec.mgmt_block;
  c.section[kSection24H] = entry;
  c.stamp[kSection24H] = StampBytes(run.rec.day24_stamp);
  c.basic_info = &info;
  return WriteListedRecordFile(run, record_path, c, e[kBlockStartTime], kRecKindDay24);
}

// One record file per day entry of the 24-hour data. A failure to write
// ends the phase with its status: the card must then keep its 24-hour data.
// 24-hour data that cannot be taken apart into days is not saved whole.
Status Store24HourData(StoreRun& run) {
  const Bytes data = run.rec.day24;
  if (data.empty()) return kOk;
  ImportState& im = run.ctx.im;
  const Status st = fn24HDayTable(run.ctx.ex, data);
  if (st == kNoMemory) return st;
  if (st != kOk) {
    im.unsaved_files |= 1u << kFile24H;
    return kOk;
  }
  const BlockIndex& table = *run.ctx.block_index;
  const std::uint32_t count = std::min<std::uint32_t>(table.count, kBlockIndexCapacity);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t* e = table.entry[i];
    const std::uint32_t offset = e[kBlockOffset];
    const std::uint32_t length = e[kBlockLength];
    // No card reaches this: the table is made from these same bytes, each
    // day starting at a start marker found in them and ending where the
    // next day starts or the data ends, so every day lies inside the data
    // and holds at least its marker. The check stays for a table made
    // otherwise; a day left out keeps the card's 24-hour data.
    if (offset > data.size() || data.size() - offset < length || length == 0) {
      im.unsaved_files |= 1u << kFile24H;
      continue;
    }
    const Status stored = StoreDay(run, e, data.subspan(offset, length));
    if (stored != kOk) return stored;
  }
  return kOk;
}

// Every record file of the recording.
Status StoreAll(StoreRun& run) {
  if (const HeapPtr<OperationList>& ops = run.ctx.im.operations) {
    // The speed data stays as loaded while the operations are stored, so
    // their decodes share one block index.
    const FrozenSpeedStream frozen(run.ctx.ex, run.rec.speed);
    for (std::uint32_t i = 0; i < ops->count; ++i) {
      const Status st = StoreOperation(run, ops->entry[i]);
      if (st != kOk) return st;
    }
  }
  return Store24HourData(run);
}

}  // namespace

Status StoreRecordFiles(const ImportContext& ctx, const LoadedRecording& rec) {
  StoreRun run(ctx, rec);
  const Status st = StoreAll(run);
  // Also after a failure: what was written stays, whole and durable.
  FlushChangedFolders(run);
  return st;
}

}  // namespace mvra
