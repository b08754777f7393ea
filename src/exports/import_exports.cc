// MVRA_CardRead and MVRA_DataRead: a card, or a saved data file, imported
// into record files; MVRA_GetCardReadSaveFilePath: the paths they saved.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/text.h"
#include "card/layout.h"
#include "card/reader.h"
#include "card/rebuild.h"
#include "exports/state.h"
#include "frame/log.h"
#include "frame/settings.h"
#include "import/card_read.h"
#include "import/operations.h"
#include "import/saved_paths.h"
#include "import/store.h"
#include "mvra.h"

using namespace mvra;

namespace {

// The parts of the library state an import works on.
ImportContext ContextOf(LibraryState& s) {
  return {s.import, s.frame.gszIniFile, s.frame.settings, s.expand, s.expand.block_index,
          s.expand.expansion};
}

// A loaded card file: its buffer up to the size its record gives.
Bytes Loaded(const ByteBuffer& buf, const CardFileRecord& rec) {
  if (!rec.present || !buf) return {};
  return {buf.data(), std::min<std::size_t>(buf.size(), rec.size)};
}

// The recording as the card reader has loaded it so far.
LoadedRecording RecordingOf(const CardState& card) {
  LoadedRecording rec;
  rec.mgmt_block = card.mgmt_block.span();
  rec.speed = {card.speed_data.data(),
               std::min<std::size_t>(card.speed_data.size(), card.files[kFileSpdDat].size)};
  rec.engine = Loaded(card.engine_data, card.files[kFileEngDat]);
  rec.day24 = Loaded(card.data_24h, card.files[kFile24H]);
  rec.speed_stamp = card.files[kFileSpdDat].stamp;
  rec.engine_stamp = card.files[kFileEngDat].stamp;
  rec.day24_stamp = card.files[kFile24H].stamp;
  std::memcpy(rec.first_header, card.first_header, sizeof rec.first_header);
  return rec;
}

// The buffers of the card variant: the card reader's, the rebuild's and
// the operation list.
void ReleaseImportBuffers(CardState& card, ImportState& im) {
  (void)fnCardRead_FreeMem(card);
  (void)fnCardInit_FreeMem(card);
  im.ReleaseOperations();
}

// The recorder's event-record file, when the card lists one, delimits the
// operations itself; a file that cannot be held is taken as absent, and
// as a file that cannot be saved whole.
Status LoadEventRecords(CardState& card, const CardSource& src, ImportState& im) {
  CardFileRecord& eve = card.files[kFileEveReco];
  im.event_records.Reset();
  im.event_size = 0;
  im.event_stamp = eve.stamp;
  if (!eve.present || eve.size == 0) return kOk;
  if (eve.start < kFirstAreaAddress || eve.start >= kCardAreaEnd ||
      eve.size > kCardAreaEnd - eve.start) {
    im.event_stamp = 0;
    im.unsaved_files |= 1u << kFileEveReco;
    return kOk;
  }
  if (!im.event_records.Allocate(eve.size, 0xFF)) return kNoMemory;
  const Status st = fnCardRead_File(eve, src, im.event_records.span());
  im.event_size = eve.size;  // the bytes read
  return st;
}

// The recorder's data files whose directory slots are damaged cannot be
// saved whole: they keep the card from being rebuilt.
void NoteDamagedFiles(const CardState& card, ImportState& im) {
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    if (card.files[k].damaged) im.unsaved_files |= 1u << k;
  }
}

// Steps 2-8 of the card variant; the caller rebuilds and releases.
Status LoadAndStoreCard(CardState& card, const ImportContext& ctx, const FrameState& frame,
                        std::int32_t lRWNumber, std::int32_t lSlot) {
  std::int32_t count = 0;
  const std::int32_t raw = frame.driver.VexioGetNum(&count);
  Status st = MapReaderCount(raw, count);
  if (st != kOk) return st;
  const CardSource src{frame, frame.driver, lRWNumber, lSlot,
                       CardReadChunk(frame.settings.lCardReadSize)};
  st = fnCardRead_Manage(card, src);
  if (st != kOk) return st;
  st = fnCardRead_GetMem(card);
  if (st == kOk) st = AllocateOperationList(ctx.im);
  if (st != kOk) return st;
  st = fnCardInit_GetMem(card);
  if (st != kOk) return st;
  st = fnCardRead_DigiSpd(card, src);
  if (st != kOk && st != kDataMissing) return st;
  st = LoadEventRecords(card, src, ctx.im);
  if (st != kOk) return st;
  NoteDamagedFiles(card, ctx.im);
  st = ParseOperationsCard(ctx, RecordingOf(card));
  if (st != kOk && st != kNoData) return st;
  st = fnCardRead_Digi24H(card, src);
  if (st != kOk && st != kDataMissing) return st;
  st = fnCardRead_DigiEng(card, src);
  if (st != kOk && st != kDataMissing) return st;
  return StoreRecordFiles(ctx, RecordingOf(card));
}

// Lays the card out anew in the management block copy and writes it.
Status RebuildCard(CardState& card, const FrameState& frame) {
  MgmtBlock block(card.mgmt_block.data(), kMgmtSize);
  Status st = fnCardInit_MakeWriteFile(card, FieldText(frame.settings.szDataFolder), block);
  if (st != kOk) return st;
  st = fnCardInit_Manage(card, BlockDriverCode(block), block, 0);
  if (st != kOk) return st;
  st = fnCardInit_WriteBlock(frame.driver, block);
  if (st != kOk) return st;
  return fnCardInit_Data(frame.driver, card, block);
}

// Card variant: loads the card's recording, stores the record files and
// rebuilds the card for a fresh recording period. The card is rebuilt only
// when every operation and every day the card holds has its record file:
// when a data file could not be read whole (ImportState::unsaved_files)
// the files that could be made are saved and reported, the card is left as
// it was and 2020 returned. When the rebuild fails the recorded data is
// erased anyway (it is saved) and 9050 or 9051 returned.
StepStatus ImportCard(CardState& card, const ImportContext& ctx, const FrameState& frame,
                      std::int32_t lRWNumber, std::int32_t lSlot, SavedReport* report) {
  ImportState& im = ctx.im;
  ReleaseImportBuffers(card, im);
  im.unsaved_files = 0;
  const Status st = LoadAndStoreCard(card, ctx, frame, lRWNumber, lSlot);
  if (st != kOk) {
    ReleaseImportBuffers(card, im);
    return ImportOutcome(st, im);
  }
  ReportSaved(im, report);
  if (im.unsaved_files != 0) {
    // What could be read is saved; the rest is still only on the card,
    // which therefore keeps its recording.
    ReleaseImportBuffers(card, im);
    return ImportOutcome(kDataMissing, im);
  }
  const Status rebuilt = RebuildCard(card, frame);
  ReleaseImportBuffers(card, im);
  if (rebuilt == kOk) return {};
  // The recording is saved: erase it so that it is not imported twice.
  (void)fnCardInit_EraseRecorded(frame.driver, card.files);
  return ImportOutcome(rebuilt == kLayoutTooLarge ? kLayoutTooLarge : kCardRebuild, im);
}

// After a failed import the path buffer holds whatever the caller left in
// it (the first path is returned only on success): it is logged cut to the
// 259 bytes a path buffer holds before its terminator.
const char* SavedPathForLog(const std::int32_t* plSaveFileNum, const char* pszDataPath) {
  if (plSaveFileNum == nullptr || *plSaveFileNum == 0 || pszDataPath == nullptr) {
    return "No Data Path";
  }
  return pszDataPath;
}

// The recorder's data files the last import could not save whole, for a
// log line: their card names joined by '+'.
std::string UnsavedFileNames(const ImportState& im) {
  std::string names;
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    if ((im.unsaved_files & (1u << k)) == 0) continue;
    if (!names.empty()) names += '+';
    names += kKnownCardFiles[k].name;
  }
  return names;
}

// The log line of MVRA_GetCardReadSaveFilePath for a failure `rc` of
// fnGetSavedPath. The import, which hands back its first path the same
// way, writes it too.
void LogGetSavedPathFailure(const ImportState& im, Status rc, std::int32_t lNum) {
  if (rc == kNotOpen) {
    LogF("MVRA_GetCardReadSaveFilePath,MVRA_GetCardReadSaveFilePath(1),rc=%d,lNum=%d,NULL", rc,
         lNum);
  } else if (rc == kNothingFound) {
    LogF("MVRA_GetCardReadSaveFilePath,MVRA_GetCardReadSaveFilePath(2),rc=%d,lNum=%d,NULL", rc,
         lNum);
  } else if (lNum < 1 || lNum > im.saved_count) {
    LogF("MVRA_GetCardReadSaveFilePath,MVRA_GetCardReadSaveFilePath(3),rc=%d,lNum=%d,NULL", rc,
         lNum);
  } else {
    LogF("MVRA_GetCardReadSaveFilePath,MVRA_GetCardReadSaveFilePath(4),rc=%d,pszDataPath=NULL:"
         "lNum=%d,NULL",
         rc, lNum);
  }
}

void LogReportFailure(const ImportState& im, const SavedReport& report) {
  if (report.copied != kOk && report.copied != kMorePaths) {
    LogGetSavedPathFailure(im, report.copied, 1);
  }
}

bool LeftUnsaved(const StepStatus& run) {
  return std::string_view(run.step()) == kStepLeftUnsaved;
}

}  // namespace

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_CardRead(int32_t lRWNumber, int32_t lSlot,
                                                      int32_t* plSaveFileNum, char* pszDataPath) {
  const ExportCall serialized;
  if (!LibraryOpen()) {
    LogF("MVRA_CardRead,MVRA_CardRead(1),rc=%d,lRWNumber=%d:lSlot=%d,NULL", kNotOpen, lRWNumber,
         lSlot);
    return kNotOpen;
  }
  if (lSlot != 1 && lSlot != 2) {
    LogF("MVRA_CardRead,MVRA_CardRead(2),rc=%d,lRWNumber=%d:lSlot=%d,NULL", kBadArgument,
         lRWNumber, lSlot);
    return kBadArgument;
  }
  if (plSaveFileNum == nullptr) {
    LogF("MVRA_CardRead,MVRA_CardRead(4),rc=%d,plSaveFileNum=NULL:lRWNumber=%d:lSlot=%d,NULL",
         kBadArgument, lRWNumber, lSlot);
    return kBadArgument;
  }
  LibraryState& s = State();
  if (s.frame.glRWState != kOk) {
    LogF("MVRA_CardRead,MVRA_CardRead(3),rc=%d,lRWNumber=%d:lSlot=%d,NULL", s.frame.glRWState,
         lRWNumber, lSlot);
    return s.frame.glRWState;
  }
  ImportState& im = s.import;
  TakeImportTime(im);
  const Status ini = fnIniFileRead(s.frame.gszIniFile, s.frame.settings);
  if (ini != kOk) {
    LogF("MVRA_CardRead,fnIniFileRead(1),rc=%d,lRWNumber=%d:lSlot=%d:gszIniFile=%s,NULL", ini,
         lRWNumber, lSlot, s.frame.gszIniFile);
    return ini;
  }
  ClearSavedPaths(im);
  SavedReport report{plSaveFileNum, pszDataPath};
  const StepStatus run =
      ImportCard(s.card, ContextOf(s), s.frame, lRWNumber, lSlot, &report);
  LogReportFailure(im, report);
  if (!im.unlisted.empty()) {
    LogF("MVRA_CardRead,AddSavedPath(1),rc=%d,lRWNumber=%d:lSlot=%d,lSaveFileNum=%d:"
         "lUnlisted=%d:pszUnlisted=%.259s",
         kSavedListFull, lRWNumber, lSlot, im.saved_count,
         static_cast<std::int32_t>(im.unlisted.size()), im.unlisted.front().c_str());
  }
  if (LeftUnsaved(run)) {
    LogF("MVRA_CardRead,%s,rc=%d,lRWNumber=%d:lSlot=%d:szCardFile=%s,"
         "plSaveFileNum=%d:pszDataPath=%.259s",
         run.step(), run.code(), lRWNumber, lSlot, UnsavedFileNames(im).c_str(), *plSaveFileNum,
         SavedPathForLog(plSaveFileNum, pszDataPath));
  } else if (!run.ok()) {
    LogF("MVRA_CardRead,%s,rc=%d,lRWNumber=%d:lSlot=%d,plSaveFileNum=%d:"
         "pszDataPath=%.259s",
         run.step(), run.code(), lRWNumber, lSlot, *plSaveFileNum,
         SavedPathForLog(plSaveFileNum, pszDataPath));
  }
  return run.code();
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_DataRead(const char* pszReadDataPath,
                                                      int32_t* plSaveFileNum, char* pszDataPath) {
  const ExportCall serialized;
  if (!LibraryOpen()) {
    LogF("MVRA_DataRead,MVRA_CardRead(1),rc=%d", kNotOpen);
    return kNotOpen;
  }
  if (pszReadDataPath == nullptr) {
    LogF("MVRA_DataRead,MVRA_DataRead(2),rc=%d,pszReadDataPath=NULL,NULL", kBadArgument);
    return kBadArgument;
  }
  if (plSaveFileNum == nullptr) {
    LogF("MVRA_DataRead,MVRA_DataRead(3),rc=%d,plSaveFileNum=NULL:pszReadDataPath=%s,NULL",
         kBadArgument, pszReadDataPath);
    return kBadArgument;
  }
  LibraryState& s = State();
  ImportState& im = s.import;
  TakeImportTime(im);
  const Status ini = fnIniFileRead(s.frame.gszIniFile, s.frame.settings);
  if (ini != kOk) {
    LogF("MVRA_DataRead,fnIniFileRead(1),rc=%d,gszIniFile=%s", ini, s.frame.gszIniFile);
    return ini;
  }
  ClearSavedPaths(im);
  SavedReport report{plSaveFileNum, pszDataPath};
  const StepStatus run = ImportSavedFile(ContextOf(s), pszReadDataPath, &report);
  LogReportFailure(im, report);
  if (!im.unlisted.empty()) {
    LogF("MVRA_DataRead,AddSavedPath(1),rc=%d,pszReadDataPath=%s,lSaveFileNum=%d:"
         "lUnlisted=%d:pszUnlisted=%.259s",
         kSavedListFull, pszReadDataPath, im.saved_count,
         static_cast<std::int32_t>(im.unlisted.size()), im.unlisted.front().c_str());
  }
  if (LeftUnsaved(run)) {
    LogF("MVRA_DataRead,%s,rc=%d,pszReadDataPath=%s:szCardFile=%s,"
         "plSaveFileNum=%d:pszDataPath=%.259s",
         run.step(), run.code(), pszReadDataPath, UnsavedFileNames(im).c_str(), *plSaveFileNum,
         SavedPathForLog(plSaveFileNum, pszDataPath));
  } else if (!run.ok()) {
    LogF("MVRA_DataRead,%s,rc=%d,pszReadDataPath=%s,plSaveFileNum=%d:"
         "pszDataPath=%.259s",
         run.step(), run.code(), pszReadDataPath, *plSaveFileNum,
         SavedPathForLog(plSaveFileNum, pszDataPath));
  }
  return run.code();
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetCardReadSaveFilePath(int32_t lNum,
                                                                     char* pszDataPath) {
  const ExportCall serialized;
  const ImportState& im = State().import;
  const Status rc = fnGetSavedPath(im, LibraryOpen(), lNum, pszDataPath);
  if (rc != kOk && rc != kMorePaths) LogGetSavedPathFailure(im, rc, lNum);
  return rc;
}
