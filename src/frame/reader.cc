// Reader checks: whether a usable card is in the reader.
#include "frame/reader.h"

#include "frame/frame_state.h"
#include "vexio_status.h"

namespace mvra {

Status fnCardCheck(const FrameState& frame, std::int32_t lRWNumber, std::int32_t lSlot) {
  (void)lRWNumber;  // one reader/writer is all the library drives
  if (!frame.IsOpen()) return kNotOpen;
  if (!ValidSlot(lSlot)) return kBadArgument;
  const DriverBinding& driver = frame.driver;
  if (frame.glRWState == kNoDriver || driver.VexioCardCheck == nullptr) return kNoDriver;
  // Every card call checks the card first: the slot chosen here is the one
  // the calls that follow read and write.
  if (driver.VexioSelectSlot != nullptr && driver.VexioSelectSlot(lSlot) != 0) return kNoCard;
  const std::int32_t raw = driver.VexioCardCheck();
  if (raw == 0) return kOk;
  return raw == VEXIO_DEVICE_ERROR ? kDriverStatus1002 : kNoCard;
}

}  // namespace mvra
