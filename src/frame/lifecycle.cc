// The steps of MVRA_Open and MVRA_Close on the frame's own state.
#include "frame/lifecycle.h"

#include <algorithm>
#include <cstring>

#include "frame/driver.h"
#include "frame/frame_state.h"
#include "frame/log.h"
#include "frame/settings.h"

namespace mvra {
namespace {

void StorePath(char (&field)[kMaxPathLength], std::string_view path) {
  // Zeroing the whole field removes the tail of a longer earlier path and supplies the terminator,
  // since at most 259 bytes are copied.
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, path.data(), std::min(path.size(), sizeof(field) - 1));
}

}  // namespace

void TakeOpenPaths(FrameState& frame, std::string_view ini_file, std::string_view log_stem) {
  StorePath(frame.gszIniFile, ini_file);
  StorePath(frame.gszLogFile, log_stem);
}

void LoadSettings(FrameState& frame) {
  (void)fnIniFileRead(frame.gszIniFile, frame.settings);
  // Needs the settings just read: the period is passed in, and the log folder is taken through
  // State(), so `frame` has to be the one held there.
  LogRetention(frame.gszLogFile, frame.settings.lDllLogPeriod);
  (void)fnLanguageRead(frame.settings.szLanguageFile, frame.settings);
}

StepStatus OpenDriver(FrameState& frame, std::int32_t* plRWNumber) {
  const Status rc = fnRWDriverInit(frame.driver, plRWNumber);
  frame.glRWState = rc;
  if (rc == kOk) {
    frame.glOpen = 1;
    return {};
  }
  if (rc == kNoReader || rc == kNoDriver) {
    frame.glOpen = 1;
    return {rc, "MVRA_Open(1)"};
  }
  // Several readers, or an open that failed for another reason, leave the library closed.
  frame.glOpen = 0;
  return {rc, "fnRWDriverInit(1)"};
}

}  // namespace mvra
