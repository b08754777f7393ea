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
#include "frame/state.h"
#include "import/import_basic_info.h"
#include "import/operations.h"
#include "import/saved_paths.h"
#include "mvra.h"
#include "platform/platform.h"
#include "record/record_file.h"

namespace mvra {
namespace {

constexpr int kMaxSequence = 1000;
constexpr const char* kCompanionSuffix = ".org";
constexpr const char* kStoreLockName = "store.lock";
// How long the removal of an older copy waits for a file another process
// holds open: 20 times 50 ms.
constexpr int kBusyRetries = 20;
constexpr int kBusyRetryMs = 50;

// One run of the store: the data folder's store lock, taken before the
// first name is claimed and held to the end, and the record files written.
struct StoreRun {
  bool lock_tried = false;
  std::unique_ptr<platform::FileLock> lock;
  std::vector<std::string> written;
};
StoreRun* g_run = nullptr;

// Makes `run` the current run for the life of the scope.
class ScopedStoreRun {
 public:
  explicit ScopedStoreRun(StoreRun* run) { g_run = run; }
  ~ScopedStoreRun() { g_run = nullptr; }
  ScopedStoreRun(const ScopedStoreRun&) = delete;
  ScopedStoreRun& operator=(const ScopedStoreRun&) = delete;
};

// A loaded card file: its buffer up to the size its record gives.
Bytes Loaded(const ByteBuffer& buf, int file) {
  const CardFileRecord& rec = State().card.files[file];
  if (!rec.present || !buf) return {};
  return {buf.data(), std::min<std::size_t>(buf.size(), rec.size)};
}

// The sections of everything loaded, in record-file entry order.
RecordFileContents LoadedContents(RecordFileKind kind) {
  CardState& card = State().card;
  RecordFileContents c;
  c.kind = kind;
  c.read_time = static_cast<std::uint32_t>(State().import.lReadTime);
  c.section[kSectionMgmt] = card.mgmt_block.span();
  c.section[kSectionSpeed] = LoadedSpeedData();
  c.section[kSectionEngine] = Loaded(card.engine_data, kFileEngDat);
  c.section[kSectionEvents] = Loaded(State().import.event_records, kFileEveReco);
  c.section[kSection24H] = Loaded(card.data_24h, kFile24H);
  c.stamp[kSectionSpeed] = StampBytes(card.files[kFileSpdDat].stamp);
  c.stamp[kSectionEngine] = StampBytes(card.files[kFileEngDat].stamp);
  c.stamp[kSectionEvents] = StampBytes(card.files[kFileEveReco].stamp);
  c.stamp[kSection24H] = StampBytes(card.files[kFile24H].stamp);
  return c;
}

// Makes the folder and its parents up to the data folder durable, so that
// the files flushed into it survive a crash.
void SyncFolderChain(const std::string& folder) {
  platform::Env* env = platform::GetEnv();
  std::string f = folder;
  for (int level = 0; level < 4 && !f.empty(); ++level) {
    (void)env->SyncFolder(f);
    const std::string parent = FolderOf(f);
    if (parent == f || parent == ".") break;
    f = parent;
  }
}

// Imports into one data folder side by side take turns: the lock keeps
// one store's naming, writing and removal of older copies whole. It lies
// beside the dated folders, which exist by now. When it cannot be had,
// names are still claimed one by one, so every file is written whole under
// a name of its own; only older copies stay.
void TakeStoreLock() {
  if (g_run == nullptr || g_run->lock_tried) return;
  g_run->lock_tried = true;
  (void)LockDataFolder(&g_run->lock);
}

// Picks the folder and the record file name for a start time and codes,
// and writes the companion file of everything loaded. On success
// *record_path holds the record file's name.
Status NameAndWriteCompanion(std::uint32_t start_time, std::uint32_t driver, std::uint32_t car,
                             std::string* record_path) {
  const CalendarTime t = SecondsToCalendar(TimeValueSeconds(start_time));
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", t.year % 10000, t.month % 100, t.day % 100);
  const std::string folder =
      JoinPath({FieldText(State().frame.settings.szDataFolder), "Data", "Public", "RecData", date});
  Status st = fnCreateFolders(folder);
  if (st != kOk) return st;
  TakeStoreLock();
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
    {
      std::unique_ptr<platform::File> claim;
      const platform::IoError claimed =
          env->OpenFile(companion, platform::Access::kWrite, platform::Share::kNone,
                        platform::Disposition::kCreateNew, &claim);
      if (claimed == platform::IoError::kExists) continue;
      if (claimed != platform::IoError::kOk) return kFileCreate;
    }
    *record_path = name;
    st = WriteRecordFile(companion, LoadedContents(RecordFileKind::kCompanion),
                         WriteMode::kReplace);
    // An empty claim holds nothing; the number is free again.
    if (st != kOk) (void)env->RemoveFile(companion);
    SyncFolderChain(folder);
    return st;
  }
  return kFileCreate;
}

// True when this run of the store wrote `path`.
bool WrittenByThisRun(const std::string& path) {
  if (g_run == nullptr) return false;
  return std::find(g_run->written.begin(), g_run->written.end(), path) != g_run->written.end();
}

// True when a record file's option part is exactly as an import writes it.
// MVRA_OptionDataWrite leaves a part of 372 bytes (and a new stamp when the
// basic info was set); a part that differs in any way from the import's
// layout has been rewritten or made elsewhere and may hold what a person
// typed.
bool AsImported(const OptionPartOf& file) {
  const RecordFileHeader& h = file.header;
  if (h.option_size != kImportedOptionSize || file.part.size() != kImportedOptionSize) {
    return false;
  }
  if (h.data_offset != kDataPartOffset || h.read_time2 != h.read_time ||
      std::uint64_t{h.option_offset} != std::uint64_t{kDataPartOffset} + h.data_size ||
      file.file_size != std::uint64_t{h.option_offset} + kImportedOptionSize) {
    return false;
  }
  const std::uint8_t* o = file.part.data();
  if (LoadBe32(o + kOptBasicInfoOffset) != kOptionHeaderSize ||
      LoadBe32(o + kOptBasicInfoSize) != kRecordBasicInfoSize ||
      LoadBe32(o + kOptStampTime) != h.read_time ||
      LoadBe32(o + kOptionHeaderSize) != h.read_time) {  // the record's lReadTime
    return false;
  }
  for (std::uint32_t i = kOptRecKind + 1; i < kOptionHeaderSize; ++i) {
    if (o[i] != 0) return false;
  }
  for (std::uint32_t i = kOptionHeaderSize + kRecordBasicInfoSize; i < kImportedOptionSize; ++i) {
    if (o[i] != 0) return false;
  }
  return true;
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
int RemoveOlderCopies(std::uint32_t start_time, std::uint8_t kind, const std::string& new_path) {
  if (g_run == nullptr || !g_run->lock) return 0;
  const std::string folder = FolderOf(new_path);
  std::string name = new_path.substr(folder.size() + 1);
  const std::size_t cut = name.rfind('_');
  if (cut == std::string::npos) return 0;
  const std::string pattern = JoinPath({folder, name.substr(0, cut + 1) + "*.bin"});
  platform::Env* env = platform::GetEnv();
  std::vector<std::string> names;
  if (env->FindFiles(pattern, &names) != platform::IoError::kOk) return 0;
  for (const std::string& other : names) {
    if (other == name) continue;
    const std::string path = JoinPath({folder, other});
    if (WrittenByThisRun(path)) continue;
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
    if (file.part.size() < kOptionHeaderSize + kRecordBasicInfoSize) continue;
    const std::uint8_t* o = file.part.data();
    if (o[kOptRecKind] != kind) continue;
    if (LoadBe32(o + kOptionHeaderSize + offsetof(OptData_BasicInfo, lRecStartTime)) !=
        start_time) {
      continue;
    }
    if (!AsImported(file)) continue;
    file.part.Reset();
    if (env->RemoveFile(path) != platform::IoError::kOk) return 1;
  }
  (void)env->SyncFolder(folder);
  return 0;
}

// Notes a record file this run wrote.
void NoteWritten(const std::string& path) {
  if (g_run != nullptr) g_run->written.push_back(path);
}

Status WriteOperationRecordFile(const std::string& record_path, const OptData_BasicInfo& info) {
  RecordFileContents c = LoadedContents(RecordFileKind::kOperation);
  c.basic_info = &info;
  Status st = WriteRecordFile(record_path, c, WriteMode::kCreateNew);
  if (st != kOk) return st;
  NoteWritten(record_path);
  // A full list leaves the file complete on disk, unlisted.
  (void)AddSavedPath(record_path);
  (void)RemoveOlderCopies(static_cast<std::uint32_t>(info.lRecStartTime), kRecKindOperation,
                          record_path);
  return kOk;
}

Status StoreOperation(const OperationEntry& op) {
  const ByteBuffer& events = State().import.event_records;
  const std::size_t start_at = op.lEventStart & ~std::size_t{15};
  if (start_at + kEventRecordSize > Loaded(events, kFileEveReco).size()) return kDataMissing;
  std::uint32_t start_time, start_distance;
  ReadTimeAndValue(events.data() + start_at, &start_time, &start_distance);

  std::string record_path;
  Status st = NameAndWriteCompanion(start_time, op.lDriverCode, op.lCarCode, &record_path);
  if (st != kOk) return st;
  OptData_BasicInfo info{};
  FillTimesFromRecords(op, &info);
  st = FillMaxSpeed(op, &info);
  if (st == kNoData) return kOk;  // nothing in the operation's range: companion only
  if (st != kOk) return st;
  FillNames(op.lDriverCode, op.lCarCode, /*with_crew_extras=*/true, &info);
  return WriteOperationRecordFile(record_path, info);
}

// One record file per day entry of the 24-hour data. A failure to write
// ends the phase with its status: the card must then keep its 24-hour data.
// 24-hour data that cannot be taken apart into days is not saved whole.
Status Store24HourData() {
  CardState& card = State().card;
  const Bytes data = Loaded(card.data_24h, kFile24H);
  if (data.empty()) return kOk;
  Status st = fn24HDayTable(State().expand, data);
  if (st == kNoMemory) return st;
  if (st != kOk) {
    State().import.unsaved_files |= 1u << kFile24H;
    return kOk;
  }
  // Day entries carry no event records: their companions leave them out.
  CardFileRecord& eve = card.files[kFileEveReco];
  const std::uint8_t eve_present = eve.present;
  eve.present = 0;
  const BlockIndex& table = *State().expand.block_index;
  const std::uint32_t count = std::min<std::uint32_t>(table.count, kBlockIndexCapacity);
  for (std::uint32_t i = 0; i < count && st == kOk; ++i) {
    const std::uint32_t* e = table.entry[i];
    const std::uint32_t offset = e[kBlockOffset];
    const std::uint32_t length = e[kBlockLength];
    if (offset > data.size() || data.size() - offset < length || length == 0) {
      State().import.unsaved_files |= 1u << kFile24H;
      continue;
    }
    std::string record_path;
    st = NameAndWriteCompanion(e[kBlockStartTime], e[kBlockDriverCode], e[kBlockCarCode],
                               &record_path);
    if (st != kOk) break;
    const Bytes entry = data.subspan(offset, length);
    const Status decoded = fn24HDataExpand(State().expand, entry, /*with_table=*/false);
    if (decoded == kNoMemory) {
      st = decoded;
      break;
    }
    OptData_BasicInfo info{};
    info.lRecStartTime = static_cast<std::int32_t>(e[kBlockStartTime]);
    FillNames(e[kBlockDriverCode], e[kBlockCarCode], /*with_crew_extras=*/false, &info);
    // A day whose samples cannot be decoded, or give no maximum, is saved
    // all the same, its basic info without what the decode would give.
    if (decoded == kOk) {
      const ExpansionState& ex = State().expand.expansion;
      info.lRecEndTime = static_cast<std::int32_t>(ex.end_position / 2);
      info.lRecEndDistance = static_cast<std::int32_t>(ex.running_distance);
      (void)FillMaxSpeedOf(info.lRecStartTime, info.lRecEndTime, &info);
    }

    RecordFileContents c;
    c.kind = RecordFileKind::kDay24;
    c.read_time = static_cast<std::uint32_t>(State().import.lReadTime);
    c.section[kSectionMgmt] = card.mgmt_block.span();
    c.section[kSection24H] = entry;
    c.stamp[kSection24H] = StampBytes(card.files[kFile24H].stamp);
    c.basic_info = &info;
    st = WriteRecordFile(record_path, c, WriteMode::kCreateNew);
    if (st != kOk) break;
    NoteWritten(record_path);
    // A full list leaves the file complete on disk, unlisted.
    (void)AddSavedPath(record_path);
    (void)RemoveOlderCopies(e[kBlockStartTime], kRecKindDay24, record_path);
  }
  eve.present = eve_present;
  return st;
}

}  // namespace

platform::IoError LockDataFolder(std::unique_ptr<platform::FileLock>* lock) {
  const std::string path = JoinPath(
      {FieldText(State().frame.settings.szDataFolder), "Data", "Public", "RecData", kStoreLockName});
  const platform::IoError e = platform::GetEnv()->AcquireLock(path, lock);
  if (e != platform::IoError::kOk) lock->reset();
  return e;
}

Status StoreRecordFiles() {
  StoreRun run;
  const ScopedStoreRun current(&run);
  const HeapPtr<OperationList>& ops = State().import.operations;
  if (ops) {
    // The speed data stays as loaded while the operations are stored, so
    // their decodes share one block index.
    const FrozenSpeedStream frozen(State().expand, LoadedSpeedData());
    for (std::uint32_t i = 0; i < ops->count; ++i) {
      Status st = StoreOperation(ops->entry[i]);
      if (st != kOk) return st;
    }
  }
  return Store24HourData();
}

}  // namespace mvra
