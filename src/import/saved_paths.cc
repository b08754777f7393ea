/*
 * Fills fixed path slots from the front, with saved_count as the next free index, spills further
 * paths into a vector, and reads the slots back by number; it also sets the import time.
 */
#include "import/saved_paths.h"

#include <cstring>

#include "base/calendar.h"
#include "base/text.h"
#include "platform/platform.h"

namespace mvra {

void ClearSavedPaths(ImportState& im) {
  std::memset(im.saved_path, 0, sizeof im.saved_path);
  im.saved_count = 0;
  im.unlisted.clear();
}

Status AddSavedPath(ImportState& im, std::string_view path) {
  if (im.saved_count >= kSavedPathMax) {
    // Kept at full length, but out of reach of fnGetSavedPath, which reads the slots only.
    im.unlisted.emplace_back(path);
    return kSavedListFull;
  }
  CopyField(im.saved_path[im.saved_count], sizeof im.saved_path[0], path);
  ++im.saved_count;
  return kOk;
}

void TakeImportTime(ImportState& im) {
  const platform::CivilTime now = platform::GetEnv()->LocalNow();
  CalendarTime t{now.year % 100, now.month, now.day, now.hour, now.minute, now.second};
  const std::int64_t seconds = CalendarToSeconds(t);
  if (seconds < 0 || seconds >= 2147516048LL) return;
  // Values from 2147483648 up turn negative here; LoadedContents casts back to unsigned, which
  // restores them.
  im.lReadTime = static_cast<std::int32_t>(seconds);
}

Status fnGetSavedPath(const ImportState& im, bool library_open, std::int32_t lNum,
                      char* pszDataPath) {
  if (!library_open) return kNotOpen;
  if (im.saved_count == 0) return kNothingFound;
  if (lNum < 1 || lNum > im.saved_count) return kBadArgument;
  if (pszDataPath == nullptr) return kBadArgument;
  std::memcpy(pszDataPath, im.saved_path[lNum - 1], sizeof im.saved_path[0]);
  // With three paths saved, 1 and 2 give kMorePaths and 3 gives kOk.
  return lNum == im.saved_count ? kOk : kMorePaths;
}

}  // namespace mvra
