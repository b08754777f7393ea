// Card initialisation: preparing a card in the reader for one driver.
#ifndef MVRA_INIT_CARD_INIT_H_
#define MVRA_INIT_CARD_INIT_H_

#include <cstdint>
#include <optional>

#include "base/status.h"
#include "base/step_status.h"
#include "frame/driver.h"
#include "frame/settings.h"

namespace mvra {

struct CardState;
struct FrameState;

// The arguments of one initialisation, as the caller checked them: a slot
// of 1 or 2, a driver code of 0 to 99,999,999, and flags of 0 or 1.
struct CardInitRequest {
  std::int32_t lRWNumber;
  std::int32_t lSlot;
  std::int32_t lDriverCode;
  std::int32_t l24HDataRec;
  std::int32_t lForceInit;
};

// How an initialisation ended, for the caller's log line.
struct [[nodiscard]] CardInitOutcome {
  StepStatus status;                // the failing step and its status; ok() on success
  std::optional<std::int32_t> usb;  // the driver's own status, when the step's line carries it
  bool image_not_saved = false;     // the forced initialisation's image failed: the call
                                    // returns 3009, the line carries the image's status
};

// Storage test of a card without the recorder's layout: each of the data
// areas the plan of kKnownCardFiles gives rows 0-4 (row 1, the 24-hour
// data, only when `l24HDataRec` is 1) is written whole with 0x55 and read
// back, then with 0xAA, areas following each other from 0x82000. The
// tested areas are overwritten. Returns 0, 2002 (read back differs), 9030
// or a mapped driver status.
[[nodiscard]] Status fnCardInit_RWTest(const DriverBinding& driver, std::int32_t l24HDataRec);

// Initialises the card in slot r.lSlot: counts the readers, checks the
// card and the bad-block table, reads the management block; tests the
// storage of a card without the recorder's layout, refuses (2021) a card
// that still holds recorded operations unless forced, and images it first
// when forced; then lays the card out anew for r.lDriverCode. `frame` is
// what the card checks read, `driver` the bound driver (its reader count,
// bad-block check and transfers), `settings` gives the data folder and the
// card read size. The card's buffers are released on every path.
CardInitOutcome fnCardInitRun(const CardInitRequest& r, CardState& card, const FrameState& frame,
                              const DriverBinding& driver, const Settings& settings);

}  // namespace mvra

#endif  // MVRA_INIT_CARD_INIT_H_
