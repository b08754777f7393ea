// The steps of MVRA_Open and MVRA_Close on the frame's own state: the
// arguments of an open, the settings and the driver.
#ifndef MVRA_FRAME_LIFECYCLE_H_
#define MVRA_FRAME_LIFECYCLE_H_

#include <cstdint>
#include <string_view>

#include "base/step_status.h"

namespace mvra {

struct FrameState;

// Keeps the two paths of an open, each shorter than a path field.
void TakeOpenPaths(FrameState& frame, std::string_view ini_file, std::string_view log_stem);

// Loads the settings from the settings file of the open, removes the log
// file that fell out of the retention period and loads the language texts.
void LoadSettings(FrameState& frame);

// Binds and opens the driver and keeps its state. The library is open
// afterwards when the driver opened (0), or no reader (9000) or no driver
// (9010) was found: a caller may still import saved data files. Returns
// that state, with the step "MVRA_Open(1)" when the library opened without
// the reader and "fnRWDriverInit(1)" when it did not open.
StepStatus OpenDriver(FrameState& frame, std::int32_t* plRWNumber);

}  // namespace mvra

#endif  // MVRA_FRAME_LIFECYCLE_H_
