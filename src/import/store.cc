#include "import/store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/calendar.h"
#include "card/folders.h"
#include "card/layout.h"
#include "expand/block_index_cache.h"
#include "expand/day24.h"
#include "frame/state.h"
#include "import/import_basic_info.h"
#include "import/operations.h"
#include "import/record_file.h"
#include "import/saved_paths.h"
#include "mvra.h"
#include "platform/platform.h"

namespace mvra {
namespace {

constexpr int kMaxSequence = 1000;
constexpr const char* kCompanionSuffix = ".org";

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

// Picks the folder and the record file name for a start time and codes,
// and writes the companion file of everything loaded. On success
// *record_path holds the record file's name.
Status NameAndWriteCompanion(std::uint32_t start_time, std::uint32_t driver, std::uint32_t car,
                             std::string* record_path) {
  const CalendarTime t = SecondsToCalendar(start_time & 0x7FFFFFFFu);
  char folder[kMaxPathLength + 64];
  std::snprintf(folder, sizeof folder, "%s\\Data\\Public\\RecData\\%04d%02d%02d",
                State().settings.szDataFolder, t.year, t.month, t.day);
  Status st = fnCreateFolders(folder);
  if (st != kOk) return st;
  platform::Env* env = platform::GetEnv();
  for (int seq = 1; seq <= kMaxSequence; ++seq) {
    char name[kMaxPathLength + 96];
    std::snprintf(name, sizeof name, "%s\\%08d_%08d_%03d.bin", folder,
                  static_cast<std::int32_t>(driver), static_cast<std::int32_t>(car), seq);
    // The companion name must fit a path, and the record file's name the
    // saved-path list.
    if (std::strlen(name) + std::strlen(kCompanionSuffix) >= kMaxPathLength) return kFolderCreate;
    if (env->FileExists(name)) continue;
    *record_path = name;
    st = WriteRecordFile(*record_path + kCompanionSuffix,
                         LoadedContents(RecordFileKind::kCompanion), WriteMode::kReplace);
    SyncFolderChain(folder);
    return st;
  }
  return kFileCreate;
}

// True when this import has already saved `path`.
bool SavedByThisImport(const std::string& path) {
  const ImportState& im = State().import;
  for (std::int32_t i = 0; i < im.saved_count; ++i) {
    if (path == im.saved_path[i]) return true;
  }
  for (const std::string& unlisted : im.unlisted) {
    if (path == unlisted) return true;
  }
  return false;
}

// Deletes the other record files of the same folder, driver and car whose
// basic info has the same start time. Returns 1 when a deletion failed.
// Files saved earlier in this import are the recording's own operations
// (two blocks may share codes and start time) and stay, as they are listed.
int RemoveOlderCopies(std::uint32_t start_time, const std::string& new_path) {
  const std::string folder = FolderOf(new_path);
  std::string name = new_path.substr(folder.size() + 1);
  const std::size_t cut = name.rfind('_');
  if (cut == std::string::npos) return 0;
  const std::string pattern = folder + "\\" + name.substr(0, cut + 1) + "*.bin";
  platform::Env* env = platform::GetEnv();
  std::vector<std::string> names;
  if (env->FindFiles(pattern, &names) != platform::IoError::kOk) return 0;
  for (const std::string& other : names) {
    if (other == name) continue;
    const std::string path = folder + "\\" + other;
    if (SavedByThisImport(path)) continue;
    OptData_BasicInfo info{};
    if (MVRA_OptionDataRead(path.c_str()) != kOk) continue;
    if (MVRA_GetOpt_BasicInfo(&info) != kOk) continue;
    if (static_cast<std::uint32_t>(info.lRecStartTime) != start_time) continue;
    if (env->RemoveFile(path) != platform::IoError::kOk) return 1;
  }
  (void)env->SyncFolder(folder);
  return 0;
}

Status WriteOperationRecordFile(const std::string& record_path, const OptData_BasicInfo& info) {
  RecordFileContents c = LoadedContents(RecordFileKind::kOperation);
  c.basic_info = &info;
  Status st = WriteRecordFile(record_path, c, WriteMode::kCreateNew);
  if (st != kOk) return st;
  // A full list leaves the file complete on disk, unlisted.
  (void)AddSavedPath(record_path);
  (void)RemoveOlderCopies(static_cast<std::uint32_t>(info.lRecStartTime), record_path);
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
  Status st = fn24HDayTable(data);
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
    const Status decoded = fn24HDataExpand(entry, /*with_table=*/false);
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
      MVRA_MAX_SPEED max{};
      if (MVRA_GetMaxSpeed(info.lRecStartTime, info.lRecEndTime, &max) == kOk) {
        info.lMaxSpd = max.lMaxSpd;
        info.lMaxSpdTime = max.lMaxSpdTime;
        info.lMaxSpdTime05sec = max.lMaxSpdTime05sec;
      }
    }

    RecordFileContents c;
    c.kind = RecordFileKind::kDay24;
    c.read_time = static_cast<std::uint32_t>(State().import.lReadTime);
    c.section[kSectionMgmt] = card.mgmt_block.span();
    c.section[kSection24H] = entry;
    c.stamp[kSection24H] = StampBytes(card.files[kFile24H].stamp);
    c.basic_info = &info;
    st = WriteRecordFile(record_path, c, WriteMode::kCreateNew);
    // A full list leaves the file complete on disk, unlisted.
    if (st == kOk) (void)AddSavedPath(record_path);
  }
  eve.present = eve_present;
  return st;
}

}  // namespace

Status StoreRecordFiles() {
  const HeapPtr<OperationList>& ops = State().import.operations;
  if (ops) {
    // The speed data stays as loaded while the operations are stored, so
    // their decodes share one block index.
    const FrozenSpeedStream frozen(LoadedSpeedData());
    for (std::uint32_t i = 0; i < ops->count; ++i) {
      Status st = StoreOperation(ops->entry[i]);
      if (st != kOk) return st;
    }
  }
  return Store24HourData();
}

}  // namespace mvra
