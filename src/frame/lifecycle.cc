// MVRA_Open and MVRA_Close: the library's open state and what it holds.
#include <cstring>

#include "expand/series.h"
#include "frame/driver.h"
#include "frame/lifecycle.h"
#include "frame/log.h"
#include "frame/state.h"
#include "mvra.h"
#include "vexio_status.h"

namespace mvra {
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

void StorePath(char (&field)[kMaxPathLength], const char* path, int length) {
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, path, static_cast<std::size_t>(length));
}

// A path as it may appear in a log line: "NULL" for none, and at most 259
// bytes of an over-long one.
const char* Printable(const char* path) { return path != nullptr ? path : "NULL"; }

}  // namespace

void ResetLibraryState() {
  LibraryState& st = State();
  st.frame.Clear();
  st.card.Clear();
  st.import.Clear();
  st.expand.Clear();
}

}  // namespace mvra

using namespace mvra;

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_Open(HWND hWnd, int32_t* plRWNumber,
                                                   const char* pszIniFile,
                                                   const char* pszLogFile) {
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
  st.frame.ghWnd = hWnd;
  StorePath(st.frame.gszIniFile, pszIniFile, ini_length);
  StorePath(st.frame.gszLogFile, pszLogFile, log_length);
  ResetLibraryState();
  (void)fnIniFileRead();
  LogRetention(st.frame.gszLogFile, st.frame.settings.lDllLogPeriod);
  (void)fnLanguageRead(st.frame.settings.szLanguageFile);

  if (!st.expand.gpWorkBuf.Allocate(kWorkBufferSize, 0)) {
    st.frame.glOpen = 0;
    LogF("MVRA_Open,fnGetMem(1),rc=%d,HWND=%d:pszIniFile=%s:pszLogFile=%s,NULL", kNoMemory, hwnd,
         st.frame.gszIniFile, st.frame.gszLogFile);
    return kNoMemory;
  }

  const Status rc = fnRWDriverInit(plRWNumber);
  st.frame.glRWState = rc;
  if (rc == kOk || rc == kNoReader || rc == kNoDriver) {
    st.frame.glOpen = 1;
    if (rc != kOk) {
      LogF("MVRA_Open,MVRA_Open(1),rc=%d,HWND=%d:pszIniFile=%s:pszLogFile=%s,NULL", rc, hwnd,
           st.frame.gszIniFile, st.frame.gszLogFile);
    }
    return rc;
  }
  st.frame.glOpen = 0;
  LogF("MVRA_Open,fnRWDriverInit(1),rc=%d,HWND=%d:pszIniFile=%s:pszLogFile=%s,NULL", rc, hwnd,
       st.frame.gszIniFile, st.frame.gszLogFile);
  st.expand.gpWorkBuf.Reset();
  return rc;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_Close(HWND hWnd) {
  LibraryState& st = State();
  const std::int32_t hwnd = LogHandle(hWnd);
  if (st.frame.glOpen != 1) {
    LogF("MVRA_Close,MVRA_Close(1),rc=%d,HWND=%d,NULL", kNotOpen, hwnd);
    return kNotOpen;
  }
  st.expand.gpWorkBuf.Reset();
  EventList& events = st.expand.events;
  events.records.Reset();
  events.count = 0;

  if (st.frame.glRWState == kOk && st.frame.driver.VexioClose != nullptr) {
    const std::int32_t raw = st.frame.driver.VexioClose();
    if (raw != VEXIO_OK && raw != VEXIO_NOT_OPEN) {
      LogF("MVRA_Close,Lumox2_Close(1),rc=%d,HWND=%d,NULL", raw, hwnd);
      return OtherDriverStatus(raw);
    }
  }
  st.frame.glOpen = 0;
  return kOk;
}
