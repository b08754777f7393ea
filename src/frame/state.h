// The one process-wide library state. Every field starts zero or empty
// when the library is loaded. Each subsystem owns its part.
#ifndef MVRA_FRAME_STATE_H_
#define MVRA_FRAME_STATE_H_

#include <cstdint>

#include "base/memory.h"
#include "base/path.h"
#include "card/card_state.h"
#include "expand/expand_state.h"
#include "frame/driver.h"
#include "frame/settings.h"
#include "import/import_state.h"
#include "option/option_state.h"

namespace mvra {

struct LibraryState {
  std::int32_t glOpen;        // 1 while open
  const void* ghWnd;          // caller's window handle, only logged
  char gszIniFile[kMaxPathLength];
  char gszLogFile[kMaxPathLength];  // log-file stem
  Settings settings;
  DriverBinding driver;
  std::int32_t glRWState;     // driver state at open: 0, 9000 or 9010
  ByteBuffer gpWorkBuf;       // the series, 20,736,000 bytes

  CardState card;
  ImportState import;
  ExpandState expand;
  OptionState option;         // untouched by open and close
};

LibraryState& State();

}  // namespace mvra

#endif  // MVRA_FRAME_STATE_H_
