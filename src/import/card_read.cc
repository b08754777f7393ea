#include "import/card_read.h"

#include <cstring>
#include <memory>

#include "base/bytes.h"
#include "card/layout.h"
#include "card/reader.h"
#include "import/operations.h"
#include "import/saved_paths.h"
#include "import/store.h"
#include "platform/platform.h"

namespace mvra {
namespace {

constexpr std::uint32_t kSavedHeaderSize = 256;

// Where a saved data file's header places one stream.
struct SavedEntry {
  std::uint32_t offset;
  std::uint32_t size;
  std::uint32_t stamp;  // little-endian in memory, as the record files carry it
};

// A saved data file as read: its header (filled up with zeros to a
// management block) and its two streams.
struct SavedFile {
  ByteBuffer header;
  ByteBuffer speed;
  ByteBuffer engine;
  SavedEntry speed_entry;
  SavedEntry engine_entry;
};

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

// The header of a saved data file and its speed and engine entries.
// Entries that claim bytes beyond the file's end are refused; an entry of
// size 0 claims none.
Status ReadSavedHeader(const char* path, SavedFile* saved) {
  if (!saved->header.Allocate(kMgmtSize)) return kNoMemory;
  std::unique_ptr<platform::File> file;
  Status st = OpenSaved(path, &file);
  if (st != kOk) return st;
  std::size_t got = 0;
  std::uint64_t file_size = 0;
  if (file->Read(saved->header.span().first(kSavedHeaderSize), &got) != platform::IoError::kOk ||
      got != kSavedHeaderSize || file->Size(&file_size) != platform::IoError::kOk) {
    return kFileRead;
  }
  const std::uint8_t* h = saved->header.data();
  const struct {
    SavedEntry* entry;
    std::uint32_t at;
  } entries[] = {{&saved->speed_entry, 0}, {&saved->engine_entry, 16}};
  for (const auto& e : entries) {
    const std::uint32_t offset = LoadBe32(h + e.at);
    const std::uint32_t size = LoadBe32(h + e.at + 4);
    if (size != 0 && static_cast<std::uint64_t>(offset) + size > file_size) return kFileRead;
    e.entry->offset = offset;
    e.entry->size = size;
    std::uint8_t le[4];
    StoreLe32(le, LoadBe32(h + e.at + 8));
    std::memcpy(&e.entry->stamp, le, 4);
  }
  return kOk;
}

Status LoadAndStoreSavedFile(const ImportContext& ctx, const char* path) {
  SavedFile saved{};
  Status st = ReadSavedHeader(path, &saved);
  if (st != kOk) return st;
  const SavedEntry& spd = saved.speed_entry;
  const SavedEntry& eng = saved.engine_entry;
  if (!saved.speed.Allocate(spd.size, 0xFF) || !saved.engine.Allocate(eng.size)) return kNoMemory;
  st = AllocateOperationList(ctx.im);
  if (st != kOk) return st;
  if (spd.size == 0) return kDataMissing;
  st = ReadSavedRange(path, spd.offset, saved.speed.span());
  if (st != kOk) return st;

  LoadedRecording rec;
  rec.mgmt_block = saved.header.span();
  rec.speed = saved.speed.span();
  rec.speed_stamp = spd.stamp;
  rec.engine_stamp = eng.stamp;
  const std::int64_t at = FindFirstBlockHeader(rec.speed, spd.size);
  if (at < 0) return kDataMissing;
  for (int i = 0; i < 6; ++i) rec.first_header[i] = LoadBe32(rec.speed.data() + at + 4 * i);
  st = ParseOperationsFile(ctx, rec);
  if (st != kOk) return st;

  if (eng.size != 0) {
    st = ReadSavedRange(path, eng.offset, saved.engine.span());
    if (st != kOk) return st;
    rec.engine = saved.engine.span();
  }
  return StoreRecordFiles(ctx, rec);
}

}  // namespace

void ReportSaved(const ImportState& im, SavedReport* report) {
  report->copied = kOk;
  if (im.saved_count == 0) return;
  *report->plSaveFileNum = im.saved_count;
  report->copied = fnGetSavedPath(im, /*library_open=*/true, 1, report->pszDataPath);
}

StepStatus ImportOutcome(Status st, const ImportState& im) {
  if (st == kOk) return {};
  if (st == kDataMissing && im.unsaved_files != 0) return {st, kStepLeftUnsaved};
  return {st, kStepImportFailed};
}

StepStatus ImportSavedFile(const ImportContext& ctx, const char* pszReadDataPath,
                           SavedReport* report) {
  ImportState& im = ctx.im;
  im.ReleaseOperations();
  im.unsaved_files = 0;
  // A saved data file carries no event records: the operations' records
  // are made from its speed data.
  im.event_size = 0;
  im.event_stamp = 0;
  Status st = LoadAndStoreSavedFile(ctx, pszReadDataPath);
  if (st == kOk) ReportSaved(im, report);
  if (st == kOk && im.unsaved_files != 0) st = kDataMissing;
  im.ReleaseOperations();
  return ImportOutcome(st, im);
}

}  // namespace mvra
