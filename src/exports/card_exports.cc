// MVRA_GetDriverCode: the driver code of the card in the reader.
#include <optional>

#include "card/reader.h"
#include "exports/state.h"
#include "frame/log.h"
#include "frame/reader.h"
#include "mvra.h"

using namespace mvra;

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetDriverCode(int32_t lRWNumber, int32_t lSlot,
                                                            int32_t* plDriverCode) {
  const ExportCall serialized;
  const FrameState& frame = State().frame;
  const Status checked = fnCardCheck(frame, lRWNumber, lSlot);
  if (checked != kOk) {
    LogF("MVRA_GetDriverCode,MVRA_CardCheck(1),rc=%d,lRWNumber=%d:lSlot=%d,NULL", checked,
         lRWNumber, lSlot);
    return checked;
  }
  if (plDriverCode == nullptr) {
    LogF("MVRA_GetDriverCode,MVRA_GetDriverCode(1),rc=%d,lRWNumber=%d:lSlot=%d,plDriverCode=NULL",
         kBadArgument, lRWNumber, lSlot);
    return kBadArgument;
  }
  std::uint32_t code = 0;
  std::optional<std::int32_t> usb;
  const StepStatus read = fnReadDriverCode(frame.driver, &code, &usb);
  if (!read.ok()) {
    if (usb) {
      LogF("MVRA_GetDriverCode,%s,rc=%d:usb=%d,lRWNumber=%d:lSlot=%d,NULL", read.step(),
           read.code(), *usb, lRWNumber, lSlot);
    } else {
      LogF("MVRA_GetDriverCode,%s,rc=%d,lRWNumber=%d:lSlot=%d,NULL", read.step(), read.code(),
           lRWNumber, lSlot);
    }
    return read.code();
  }
  *plDriverCode = static_cast<std::int32_t>(code);
  return kOk;
}
