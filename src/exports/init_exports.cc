// MVRA_CardInit: checks the reader and the card, tests the storage of a
// card without the recorder's layout, refuses a card that still holds
// recorded operations unless forced (and then images it first), and lays
// the card out anew for one driver.
#include "card/layout.h"
#include "exports/state.h"
#include "frame/log.h"
#include "init/card_init.h"
#include "mvra.h"

using namespace mvra;

namespace {

// The usual line: the step, the status (and the driver's own beside it
// when the step's line carries it) and the five arguments in order.
Status Log(const CardInitRequest& a, const char* step, Status rc,
           const std::optional<std::int32_t>& usb = std::nullopt) {
  if (usb) {
    LogF("MVRA_CardInit,%s,rc=%d:usb=%d,lRWNumber=%d:lSlot=%d:lDriverCode=%08d:l24HDataRec=%d:"
         "lForceInit=%d,NULL",
         step, rc, *usb, a.lRWNumber, a.lSlot, a.lDriverCode, a.l24HDataRec, a.lForceInit);
  } else {
    LogF("MVRA_CardInit,%s,rc=%d,lRWNumber=%d:lSlot=%d:lDriverCode=%08d:l24HDataRec=%d:"
         "lForceInit=%d,NULL",
         step, rc, a.lRWNumber, a.lSlot, a.lDriverCode, a.l24HDataRec, a.lForceInit);
  }
  return rc;
}

bool IsFlag(std::int32_t v) { return v == 0 || v == 1; }

// Argument checks, in the order of their log steps; the failing argument
// leads the line.
Status CheckArguments(const CardInitRequest& a) {
  if (a.lSlot != 1 && a.lSlot != 2) {
    LogF("MVRA_CardInit,MVRA_CardInit(2),rc=%d,lSlot=%d:lRWNumber=%d:lDriverCode=%08d:"
         "l24HDataRec=%d:lForceInit=%d,NULL",
         kBadArgument, a.lSlot, a.lRWNumber, a.lDriverCode, a.l24HDataRec, a.lForceInit);
    return kBadArgument;
  }
  // Compared unsigned: a negative code is out of range too.
  if (static_cast<std::uint32_t>(a.lDriverCode) > kMaxDriverCode) {
    LogF("MVRA_CardInit,MVRA_CardInit(3),rc=%d,lDriverCode=%08d:lRWNumber=%d:lSlot=%d:"
         "l24HDataRec=%d:lForceInit=%d,NULL",
         kBadArgument, a.lDriverCode, a.lRWNumber, a.lSlot, a.l24HDataRec, a.lForceInit);
    return kBadArgument;
  }
  if (!IsFlag(a.l24HDataRec)) {
    LogF("MVRA_CardInit,MVRA_CardInit(4),rc=%d,l24HDataRec=%d:lRWNumber=%d:lSlot=%d:"
         "lDriverCode=%08d:lForceInit=%d,NULL",
         kBadArgument, a.l24HDataRec, a.lRWNumber, a.lSlot, a.lDriverCode, a.lForceInit);
    return kBadArgument;
  }
  if (!IsFlag(a.lForceInit)) {
    LogF("MVRA_CardInit,MVRA_CardInit(5),rc=%d,lForceInit=%d:lSlot=%d:lRWNumber=%d:"
         "lDriverCode=%08d:l24HDataRec=%d,NULL",
         kBadArgument, a.lForceInit, a.lSlot, a.lRWNumber, a.lDriverCode, a.l24HDataRec);
    return kBadArgument;
  }
  return kOk;
}

}  // namespace

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_CardInit(int32_t lRWNumber, int32_t lSlot,
                                                       int32_t lDriverCode, int32_t l24HDataRec,
                                                       int32_t lForceInit) {
  const ExportCall serialized;
  const CardInitRequest a{lRWNumber, lSlot, lDriverCode, l24HDataRec, lForceInit};
  if (!LibraryOpen()) return Log(a, "MVRA_CardInit(1)", kNotOpen);
  const Status args = CheckArguments(a);
  if (args != kOk) return args;
  LibraryState& st = State();
  if (st.frame.glRWState != kOk) return Log(a, "MVRA_CardInit(6)", st.frame.glRWState);
  if (st.frame.driver.VexioGetNum == nullptr || st.frame.driver.VexioNGBlockTblChk == nullptr) {
    return Log(a, "MVRA_CardInit(6)", kNoDriver);
  }

  const CardInitOutcome out =
      fnCardInitRun(a, st.card, st.frame, st.frame.driver, st.frame.settings);
  if (out.status.ok()) return kOk;
  (void)Log(a, out.status.step(), out.status.code(), out.usb);
  return out.image_not_saved ? kImageNotSaved : out.status.code();
}
