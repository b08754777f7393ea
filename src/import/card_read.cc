#include "import/card_read.h"

#include <cstring>
#include <memory>
#include <string>

#include "base/bytes.h"
#include "base/text.h"
#include "card/layout.h"
#include "card/reader.h"
#include "card/rebuild.h"
#include "frame/driver.h"
#include "frame/state.h"
#include "import/operations.h"
#include "import/saved_paths.h"
#include "import/store.h"
#include "mvra.h"
#include "platform/platform.h"

namespace mvra {
namespace {

constexpr std::uint32_t kSavedHeaderSize = 256;

void ReleaseImportBuffers() {
  (void)fnCardRead_FreeMem(State().card);
  (void)fnCardInit_FreeMem(State().card);
  State().import.operations.reset();
  State().import.operation_entries.Reset();
}

// The operation list of the loaded recording, held with the card buffers.
Status AllocateOperations() {
  State().import.operations = AllocateZeroed<OperationList>();
  return State().import.operations ? kOk : kNoMemory;
}

// Reports what was saved: the count and the first path.
void ReportSaved(std::int32_t* plSaveFileNum, char* pszDataPath) {
  const std::int32_t count = State().import.saved_count;
  if (count == 0) return;
  *plSaveFileNum = count;
  const Status rc = fnGetSavedPath(1, pszDataPath);
  if (rc != kOk && rc != kMorePaths) LogGetSavedPathFailure(rc, 1);
}

// The recorder's event-record file, when the card lists one, delimits the
// operations itself; a file that cannot be held is taken as absent.
Status LoadEventRecords(const CardSource& src) {
  CardFileRecord& eve = State().card.files[kFileEveReco];
  ByteBuffer& buf = State().import.event_records;
  buf.Reset();
  if (!eve.present || eve.size == 0) return kOk;
  if (eve.start < kFirstAreaAddress || eve.start >= kCardAreaEnd ||
      eve.size > kCardAreaEnd - eve.start) {
    eve = {};
    eve.damaged = 1;
    return kOk;
  }
  if (!buf.Allocate(eve.size, 0xFF)) return kNoMemory;
  return fnCardRead_File(eve, src, buf.span());
}

// The recorder's data files whose directory slots are damaged cannot be
// saved whole: they keep the card from being rebuilt.
void NoteDamagedFiles() {
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    if (State().card.files[k].damaged) State().import.unsaved_files |= 1u << k;
  }
}

// Steps 2-8 of the card variant; the caller rebuilds and releases.
Status LoadAndStoreCard(std::int32_t lRWNumber, std::int32_t lSlot) {
  std::int32_t count = 0;
  const std::int32_t raw = State().frame.driver.VexioGetNum(&count);
  Status st = MapReaderCount(raw, count);
  if (st != kOk) return st;
  const CardSource src{State().frame, State().frame.driver, lRWNumber, lSlot,
                       CardReadChunk(State().frame.settings.lCardReadSize)};
  st = fnCardRead_Manage(State().card, src);
  if (st != kOk) return st;
  st = fnCardRead_GetMem(State().card);
  if (st == kOk) st = AllocateOperations();
  if (st != kOk) return st;
  st = fnCardInit_GetMem(State().card);
  if (st != kOk) return st;
  st = fnCardRead_DigiSpd(State().card, src);
  if (st != kOk && st != kDataMissing) return st;
  st = LoadEventRecords(src);
  if (st != kOk) return st;
  NoteDamagedFiles();
  st = ParseOperationsCard();
  if (st != kOk && st != kNoData) return st;
  st = fnCardRead_Digi24H(State().card, src);
  if (st != kOk && st != kDataMissing) return st;
  st = fnCardRead_DigiEng(State().card, src);
  if (st != kOk && st != kDataMissing) return st;
  return StoreRecordFiles();
}

// Lays the card out anew in the management block copy and writes it.
Status RebuildCard() {
  MgmtBlock block(State().card.mgmt_block.data(), kMgmtSize);
  Status st = fnCardInit_MakeWriteFile(State().card,
                                       FieldText(State().frame.settings.szDataFolder), block);
  if (st != kOk) return st;
  st = fnCardInit_Manage(State().card, BlockDriverCode(block), block, 0);
  if (st != kOk) return st;
  st = fnCardInit_WriteBlock(State().frame.driver, block);
  if (st != kOk) return st;
  return fnCardInit_Data(State().frame.driver, State().card, block);
}

// Opens a saved data file for reading; others may read it too.
Status OpenSaved(const char* path, std::unique_ptr<platform::File>* file) {
  return platform::GetEnv()->OpenFile(path, platform::Access::kRead, platform::Share::kRead,
                                      platform::Disposition::kOpenExisting,
                                      file) == platform::IoError::kOk
             ? kOk
             : kFileOpen;
}

// Reads `dest.size()` bytes at `offset` of a saved data file into `dest`.
Status ReadSavedRange(const char* path, std::uint32_t offset, MutableBytes dest) {
  std::unique_ptr<platform::File> file;
  Status st = OpenSaved(path, &file);
  if (st != kOk) return st;
  std::size_t got = 0;
  if (file->Seek(offset) != platform::IoError::kOk) return kFileRead;
  if (file->Read(dest, &got) != platform::IoError::kOk || got != dest.size()) return kFileRead;
  return kOk;
}

// The header of a saved data file: its speed and engine entries become
// the card file records, and the header (filled up with zeros) the
// management block of the record files. Entries that claim bytes beyond
// the file's end are refused; an entry of size 0 claims none.
Status ReadSavedHeader(const char* path) {
  CardState& card = State().card;
  if (!card.mgmt_block.Allocate(kMgmtSize)) return kNoMemory;
  std::unique_ptr<platform::File> file;
  Status st = OpenSaved(path, &file);
  if (st != kOk) return st;
  std::size_t got = 0;
  std::uint64_t file_size = 0;
  if (file->Read(card.mgmt_block.span().first(kSavedHeaderSize), &got) !=
          platform::IoError::kOk ||
      got != kSavedHeaderSize || file->Size(&file_size) != platform::IoError::kOk) {
    return kFileRead;
  }
  std::memset(card.files, 0, sizeof card.files);
  const std::uint8_t* h = card.mgmt_block.data();
  const struct {
    int file;
    std::uint32_t at;
  } entries[] = {{kFileSpdDat, 0}, {kFileEngDat, 16}};
  for (const auto& e : entries) {
    const std::uint32_t offset = LoadBe32(h + e.at);
    const std::uint32_t size = LoadBe32(h + e.at + 4);
    if (size != 0 && static_cast<std::uint64_t>(offset) + size > file_size) return kFileRead;
    CardFileRecord& rec = card.files[e.file];
    rec.present = 1;
    rec.start = offset;
    rec.end = offset + size - 1;
    rec.size = size;
    // Kept so that the record files carry the stamp little-endian.
    std::uint8_t le[4];
    StoreLe32(le, LoadBe32(h + e.at + 8));
    std::memcpy(&rec.stamp, le, 4);
  }
  return kOk;
}

Status LoadAndStoreSavedFile(const char* path) {
  Status st = ReadSavedHeader(path);
  if (st != kOk) return st;
  st = fnCardRead_GetMem(State().card);
  if (st == kOk) st = AllocateOperations();
  if (st != kOk) return st;
  st = fnCardInit_GetMem(State().card);
  if (st != kOk) return st;
  CardState& card = State().card;

  const CardFileRecord& spd = card.files[kFileSpdDat];
  if (spd.size == 0) return kDataMissing;
  if (card.speed_data.size() < spd.size) return kNoMemory;
  st = ReadSavedRange(path, spd.start, card.speed_data.span().first(spd.size));
  if (st != kOk) return st;
  const std::int64_t at = FindFirstBlockHeader(card.speed_data.span(), spd.size);
  if (at < 0) return kDataMissing;
  const std::uint8_t* header = card.speed_data.data() + at;
  std::memcpy(card.first_header, header, sizeof card.first_header);
  for (int i = 0; i < 6; ++i) {
    const std::uint32_t w = LoadBe32(header + 4 * i);
    std::memcpy(card.first_header + 4 * i, &w, 4);
  }
  st = ParseOperationsFile();
  if (st != kOk) return st;

  const CardFileRecord& eng = card.files[kFileEngDat];
  if (eng.size != 0) {
    if (card.engine_data.size() < eng.size) return kNoMemory;
    st = ReadSavedRange(path, eng.start, card.engine_data.span().first(eng.size));
    if (st != kOk) return st;
  }
  return StoreRecordFiles();
}

}  // namespace

Status fnCardReadRun(std::int32_t lRWNumber, std::int32_t lSlot, std::int32_t* plSaveFileNum,
                     char* pszDataPath) {
  ReleaseImportBuffers();
  State().import.unsaved_files = 0;
  Status st = LoadAndStoreCard(lRWNumber, lSlot);
  if (st != kOk) {
    ReleaseImportBuffers();
    return st;
  }
  ReportSaved(plSaveFileNum, pszDataPath);
  if (State().import.unsaved_files != 0) {
    // What could be read is saved; the rest is still only on the card,
    // which therefore keeps its recording.
    ReleaseImportBuffers();
    return kDataMissing;
  }
  const Status rebuilt = RebuildCard();
  ReleaseImportBuffers();
  if (rebuilt == kOk) return kOk;
  // The recording is saved: erase it so that it is not imported twice.
  (void)fnCardInit_EraseRecorded(State().frame.driver, State().card.files);
  return rebuilt == kLayoutTooLarge ? kLayoutTooLarge : kCardRebuild;
}

Status fnCardReadRun(const char* pszReadDataPath, std::int32_t* plSaveFileNum,
                     char* pszDataPath) {
  ReleaseImportBuffers();
  State().import.unsaved_files = 0;
  Status st = LoadAndStoreSavedFile(pszReadDataPath);
  if (st == kOk) ReportSaved(plSaveFileNum, pszDataPath);
  if (st == kOk && State().import.unsaved_files != 0) st = kDataMissing;
  ReleaseImportBuffers();
  return st;
}

}  // namespace mvra
