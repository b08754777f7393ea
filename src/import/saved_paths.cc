#include "import/saved_paths.h"

#include <cstring>

#include "base/calendar.h"
#include "base/text.h"
#include "frame/log.h"
#include "frame/state.h"
#include "mvra.h"
#include "platform/platform.h"

namespace mvra {

void ClearSavedPaths() {
  ImportState& im = State().import;
  std::memset(im.saved_path, 0, sizeof im.saved_path);
  im.saved_count = 0;
  im.unlisted.clear();
}

Status AddSavedPath(std::string_view path) {
  ImportState& im = State().import;
  if (im.saved_count >= kSavedPathMax) {
    im.unlisted.emplace_back(path);
    return kSavedListFull;
  }
  CopyField(im.saved_path[im.saved_count], sizeof im.saved_path[0], path);
  ++im.saved_count;
  return kOk;
}

void TakeImportTime() {
  const platform::CivilTime now = platform::GetEnv()->LocalNow();
  CalendarTime t{now.year % 100, now.month, now.day, now.hour, now.minute, now.second};
  const std::int64_t seconds = CalendarToSeconds(t);
  if (seconds < 0 || seconds >= 2147516048LL) return;
  State().import.lReadTime = static_cast<std::int32_t>(seconds);
}

Status fnGetSavedPath(std::int32_t lNum, char* pszDataPath) {
  const ImportState& im = State().import;
  if (State().frame.glOpen != 1) return kNotOpen;
  if (im.saved_count == 0) return kNothingFound;
  if (lNum < 1 || lNum > im.saved_count) return kBadArgument;
  if (pszDataPath == nullptr) return kBadArgument;
  std::memcpy(pszDataPath, im.saved_path[lNum - 1], sizeof im.saved_path[0]);
  return lNum == im.saved_count ? kOk : kMorePaths;
}

void LogGetSavedPathFailure(Status rc, std::int32_t lNum) {
  const ImportState& im = State().import;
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

}  // namespace mvra

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetCardReadSaveFilePath(int32_t lNum,
                                                                     char* pszDataPath) {
  const mvra::Status rc = mvra::fnGetSavedPath(lNum, pszDataPath);
  if (rc != mvra::kOk && rc != mvra::kMorePaths) mvra::LogGetSavedPathFailure(rc, lNum);
  return rc;
}
