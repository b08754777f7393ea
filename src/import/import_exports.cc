// MVRA_CardRead and MVRA_DataRead: a card, or a saved data file, imported
// into record files.
#include <string>

#include "card/layout.h"
#include "frame/lifecycle.h"
#include "frame/log.h"
#include "frame/settings.h"
#include "frame/state.h"
#include "import/card_read.h"
#include "import/saved_paths.h"
#include "mvra.h"

using namespace mvra;

namespace {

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
std::string UnsavedFileNames() {
  std::string names;
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    if ((State().import.unsaved_files & (1u << k)) == 0) continue;
    if (!names.empty()) names += '+';
    names += kKnownCardFiles[k].name;
  }
  return names;
}

// Whether a failed import's status tells of data left unsaved (its own log
// line) rather than of a failing step.
bool LeftUnsaved(Status st) { return st == kDataMissing && State().import.unsaved_files != 0; }

}  // namespace

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_CardRead(int32_t lRWNumber, int32_t lSlot,
                                                      int32_t* plSaveFileNum, char* pszDataPath) {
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
  if (State().frame.glRWState != kOk) {
    LogF("MVRA_CardRead,MVRA_CardRead(3),rc=%d,lRWNumber=%d:lSlot=%d,NULL", State().frame.glRWState,
         lRWNumber, lSlot);
    return State().frame.glRWState;
  }
  TakeImportTime();
  Status st = fnIniFileRead(State().frame.gszIniFile, State().frame.settings);
  if (st != kOk) {
    LogF("MVRA_CardRead,fnIniFileRead(1),rc=%d,lRWNumber=%d:lSlot=%d:gszIniFile=%s,NULL", st,
         lRWNumber, lSlot, State().frame.gszIniFile);
    return st;
  }
  ClearSavedPaths();
  st = fnCardReadRun(lRWNumber, lSlot, plSaveFileNum, pszDataPath);
  const ImportState& im = State().import;
  if (!im.unlisted.empty()) {
    LogF("MVRA_CardRead,AddSavedPath(1),rc=%d,lRWNumber=%d:lSlot=%d,lSaveFileNum=%d:"
         "lUnlisted=%d:pszUnlisted=%.259s",
         kSavedListFull, lRWNumber, lSlot, im.saved_count,
         static_cast<std::int32_t>(im.unlisted.size()), im.unlisted.front().c_str());
  }
  if (LeftUnsaved(st)) {
    LogF("MVRA_CardRead,fnCardReadRun(2),rc=%d,lRWNumber=%d:lSlot=%d:szCardFile=%s,"
         "plSaveFileNum=%d:pszDataPath=%.259s",
         st, lRWNumber, lSlot, UnsavedFileNames().c_str(), *plSaveFileNum,
         SavedPathForLog(plSaveFileNum, pszDataPath));
  } else if (st != kOk) {
    LogF("MVRA_CardRead,fnCardReadRun(1),rc=%d,lRWNumber=%d:lSlot=%d,plSaveFileNum=%d:"
         "pszDataPath=%.259s",
         st, lRWNumber, lSlot, *plSaveFileNum, SavedPathForLog(plSaveFileNum, pszDataPath));
  }
  return st;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_DataRead(const char* pszReadDataPath,
                                                      int32_t* plSaveFileNum, char* pszDataPath) {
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
  TakeImportTime();
  Status st = fnIniFileRead(State().frame.gszIniFile, State().frame.settings);
  if (st != kOk) {
    LogF("MVRA_DataRead,fnIniFileRead(1),rc=%d,gszIniFile=%s", st, State().frame.gszIniFile);
    return st;
  }
  ClearSavedPaths();
  st = fnCardReadRun(pszReadDataPath, plSaveFileNum, pszDataPath);
  const ImportState& im = State().import;
  if (!im.unlisted.empty()) {
    LogF("MVRA_DataRead,AddSavedPath(1),rc=%d,pszReadDataPath=%s,lSaveFileNum=%d:"
         "lUnlisted=%d:pszUnlisted=%.259s",
         kSavedListFull, pszReadDataPath, im.saved_count,
         static_cast<std::int32_t>(im.unlisted.size()), im.unlisted.front().c_str());
  }
  if (LeftUnsaved(st)) {
    LogF("MVRA_DataRead,fnCardReadRun(2),rc=%d,pszReadDataPath=%s:szCardFile=%s,"
         "plSaveFileNum=%d:pszDataPath=%.259s",
         st, pszReadDataPath, UnsavedFileNames().c_str(), *plSaveFileNum,
         SavedPathForLog(plSaveFileNum, pszDataPath));
  } else if (st != kOk) {
    LogF("MVRA_DataRead,fnCardReadRun(1),rc=%d,pszReadDataPath=%s,plSaveFileNum=%d:"
         "pszDataPath=%.259s",
         st, pszReadDataPath, *plSaveFileNum, SavedPathForLog(plSaveFileNum, pszDataPath));
  }
  return st;
}
