// The one process-wide library state that the C interface needs: one
// object per subsystem, each with its own Clear. Every field starts zero
// or empty when the library is loaded. Only the exported functions reach
// it; they hand each internal step the parts that step works on.
#ifndef MVRA_FRAME_STATE_H_
#define MVRA_FRAME_STATE_H_

#include <cstdint>

#include "card/card_state.h"
#include "expand/expand_state.h"
#include "frame/frame_state.h"
#include "import/import_state.h"
#include "option/option_state.h"

namespace mvra {

struct LibraryState {
  FrameState frame;
  CardState card;
  ImportState import;
  ExpandState expand;
  OptionState option;         // untouched by open and close
};

LibraryState& State();

}  // namespace mvra

#endif  // MVRA_FRAME_STATE_H_
