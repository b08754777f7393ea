// MVRA_Open, MVRA_Close, MVRA_CardCheck and MVRA_ControlLed: the library's
// open state and the reader.
#include <cstring>
#include <string_view>

#include "exports/state.h"
#include "frame/driver.h"
#include "frame/lifecycle.h"
#include "frame/log.h"
#include "frame/reader.h"
#include "mvra.h"
#include "vexio_status.h"

using namespace mvra;

namespace {

constexpr std::size_t kPathFieldSize = sizeof(FrameState::gszIniFile);

// The length of `path` when it fits a 260-byte path field with its
// terminator; -1 when it is null or too long. Never reads past the field.
int FittingLength(const char* path) {
  if (path == nullptr) return -1;
  const void* nul = std::memchr(path, 0, kPathFieldSize);
  if (nul == nullptr) return -1;
  return static_cast<int>(static_cast<const char*>(nul) - path);
}

// A path as it may appear in a log line: "NULL" for none, and at most 259
// bytes of an over-long one.
const char* Printable(const char* path) { return path != nullptr ? path : "NULL"; }

}  // namespace

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_Open(MVRA_HWND hWnd, int32_t* plRWNumber,
                                                   const char* pszIniFile,
                                                   const char* pszLogFile) {
  const ExportCall serialized;
  const std::int32_t hwnd = LogHandle(hWnd);
  // A refused argument changes nothing: the state stays as it was.
  if (plRWNumber == nullptr) {
    LogF("MVRA_Open,MVRA_Open(2),rc=%d,HWND=%d:pszIniFile=%.259s:pszLogFile=%.259s,"
         "plRWNumber=NULL",
         kBadArgument, hwnd, Printable(pszIniFile), Printable(pszLogFile));
    return kBadArgument;
  }
  const int ini_length = FittingLength(pszIniFile);
  if (ini_length < 0) {
    LogF("MVRA_Open,MVRA_Open(3),rc=%d,pszIniFile=%.259s:HWND=%d:pszLogFile=%.259s,NULL",
         kBadArgument, Printable(pszIniFile), hwnd, Printable(pszLogFile));
    return kBadArgument;
  }
  const int log_length = FittingLength(pszLogFile);
  if (log_length < 0) {
    LogF("MVRA_Open,MVRA_Open(4),rc=%d,pszLogFile=%.259s:HWND=%d:pszIniFile=%s,NULL",
         kBadArgument, Printable(pszLogFile), hwnd, pszIniFile);
    return kBadArgument;
  }

  LibraryState& st = State();
  FrameState& frame = st.frame;
  TakeOpenPaths(frame, std::string_view(pszIniFile, static_cast<std::size_t>(ini_length)),
                std::string_view(pszLogFile, static_cast<std::size_t>(log_length)));
  ResetLibraryState();
  LoadSettings(frame);

  if (!st.expand.AllocateWorkBuffer()) {
    frame.glOpen = 0;
    LogF("MVRA_Open,fnGetMem(1),rc=%d,HWND=%d:pszIniFile=%s:pszLogFile=%s,NULL", kNoMemory, hwnd,
         frame.gszIniFile, frame.gszLogFile);
    return kNoMemory;
  }

  const StepStatus r = OpenDriver(frame, plRWNumber);
  if (!r.ok()) {
    LogF("MVRA_Open,%s,rc=%d,HWND=%d:pszIniFile=%s:pszLogFile=%s,NULL", r.step(), r.code(), hwnd,
         frame.gszIniFile, frame.gszLogFile);
  }
  if (!frame.IsOpen()) st.expand.ReleaseAtClose();
  return r.code();
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_Close(MVRA_HWND hWnd) {
  const ExportCall serialized;
  LibraryState& st = State();
  const std::int32_t hwnd = LogHandle(hWnd);
  if (!st.frame.IsOpen()) {
    LogF("MVRA_Close,MVRA_Close(1),rc=%d,HWND=%d,NULL", kNotOpen, hwnd);
    return kNotOpen;
  }
  st.expand.ReleaseAtClose();
  const std::int32_t raw = CloseDriver(st.frame.driver, st.frame.glRWState);
  if (raw != VEXIO_OK) {
    LogF("MVRA_Close,Lumox2_Close(1),rc=%d,HWND=%d,NULL", raw, hwnd);
    return OtherDriverStatus(raw);
  }
  st.frame.glOpen = 0;
  return kOk;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_CardCheck(int32_t lRWNumber, int32_t lSlot) {
  const ExportCall serialized;
  return fnCardCheck(State().frame, lRWNumber, lSlot);
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_ControlLed(int32_t lRWNumber, int32_t lSlot,
                                                         int32_t lLedKind, int32_t lLedSet,
                                                         int32_t AutoReset) {
  const ExportCall serialized;
  const FrameState& frame = State().frame;
  if (!frame.IsOpen()) {
    LogF("MVRA_ControlLed,MVRA_ControlLed(1),rc=%d,lRWNumber=%d:lSlot=%d:lLedKind=%d:lLedSet=%d:"
         "AutoReset=%d,NULL",
         kNotOpen, lRWNumber, lSlot, lLedKind, lLedSet, AutoReset);
    return kNotOpen;
  }
  if (!ValidSlot(lSlot)) {
    LogF("MVRA_ControlLed,MVRA_ControlLed(2),rc=%d,lSlot=%d:lRWNumber=%d:lLedKind=%d:lLedSet=%d:"
         "AutoReset=%d,NULL",
         kBadArgument, lSlot, lRWNumber, lLedKind, lLedSet, AutoReset);
    return kBadArgument;
  }
  if (lLedKind != 1 && lLedKind != 2) {
    LogF("MVRA_ControlLed,MVRA_ControlLed(3),rc=%d,lLedKind=%d:lRWNumber=%d:lSlot=%d:lLedSet=%d:"
         "AutoReset=%d,NULL",
         kBadArgument, lLedKind, lRWNumber, lSlot, lLedSet, AutoReset);
    return kBadArgument;
  }
  if (lLedSet != 0 && lLedSet != 1) {
    LogF("MVRA_ControlLed,MVRA_ControlLed(4),rc=%d,lLedSet=%d:lRWNumber=%d:lSlot=%d:lLedKind=%d:"
         "AutoReset=%d,NULL",
         kBadArgument, lLedSet, lRWNumber, lSlot, lLedKind, AutoReset);
    return kBadArgument;
  }
  if (frame.glRWState != kOk) {
    LogF("MVRA_ControlLed,MVRA_ControlLed(5),rc=%d,lRWNumber=%d:lSlot=%d:lLedKind=%d:lLedSet=%d:"
         "AutoReset=%d,NULL",
         frame.glRWState, lRWNumber, lSlot, lLedKind, lLedSet, AutoReset);
    return frame.glRWState;
  }
  return kOk;
}
