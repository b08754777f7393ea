// Reader checks: whether a usable card is in the reader, and LED requests.
#include "frame/reader.h"

#include "frame/lifecycle.h"
#include "frame/log.h"
#include "frame/state.h"
#include "mvra.h"
#include "vexio_status.h"

using namespace mvra;

namespace {

bool ValidSlot(std::int32_t slot) { return slot == 1 || slot == 2; }

}  // namespace

namespace mvra {

Status fnCardCheck(std::int32_t lRWNumber, std::int32_t lSlot) {
  (void)lRWNumber;  // one reader/writer is all the library drives
  if (!LibraryOpen()) return kNotOpen;
  if (!ValidSlot(lSlot)) return kBadArgument;
  const LibraryState& st = State();
  if (st.frame.glRWState == kNoDriver || st.frame.driver.VexioCardCheck == nullptr) return kNoDriver;
  // Every card call checks the card first: the slot chosen here is the one
  // the calls that follow read and write.
  if (st.frame.driver.VexioSelectSlot != nullptr && st.frame.driver.VexioSelectSlot(lSlot) != 0) {
    return kNoCard;
  }
  const std::int32_t raw = st.frame.driver.VexioCardCheck();
  if (raw == 0) return kOk;
  return raw == VEXIO_DEVICE_ERROR ? kDriverStatus1002 : kNoCard;
}

}  // namespace mvra

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_CardCheck(int32_t lRWNumber, int32_t lSlot) {
  return fnCardCheck(lRWNumber, lSlot);
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_ControlLed(int32_t lRWNumber, int32_t lSlot,
                                                         int32_t lLedKind, int32_t lLedSet,
                                                         int32_t AutoReset) {
  if (!LibraryOpen()) {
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
  const Status state = State().frame.glRWState;
  if (state != kOk) {
    LogF("MVRA_ControlLed,MVRA_ControlLed(5),rc=%d,lRWNumber=%d:lSlot=%d:lLedKind=%d:lLedSet=%d:"
         "AutoReset=%d,NULL",
         state, lRWNumber, lSlot, lLedKind, lLedSet, AutoReset);
    return state;
  }
  return kOk;
}
