// The frame's own state: the open flag, the two paths given to MVRA_Open,
// the settings loaded from the settings file and the driver binding.
#ifndef MVRA_FRAME_FRAME_STATE_H_
#define MVRA_FRAME_FRAME_STATE_H_

#include <cstdint>
#include <cstring>

#include "base/path.h"
#include "frame/driver.h"
#include "frame/settings.h"

namespace mvra {

struct FrameState {
  std::int32_t glOpen;        // 1 while open
  char gszIniFile[kMaxPathLength];
  char gszLogFile[kMaxPathLength];  // log-file stem
  Settings settings;
  DriverBinding driver;
  std::int32_t glRWState;     // driver state at open: 0, 9000 or 9010

  bool IsOpen() const { return glOpen == 1; }

  // The reset of an open: the driver binding, its state and the settings.
  // The open flag and the two paths stay.
  void Clear() {
    driver = DriverBinding{};
    glRWState = 0;
    std::memset(&settings, 0, sizeof(settings));
  }
};

// The frame's part of the one library state, defined beside State(): the
// diagnostic log reads its folder and stem there, since every export logs
// and none hands them on. Nothing else calls it.
const FrameState& LibraryFrame();

}  // namespace mvra

#endif  // MVRA_FRAME_FRAME_STATE_H_
