// The one process-wide library state that the C interface needs: one
// object per subsystem, each with its own Clear. Every field starts zero
// or empty when the library is loaded. Only the exported functions reach
// it; they hand each internal step the parts that step works on.
#ifndef MVRA_EXPORTS_STATE_H_
#define MVRA_EXPORTS_STATE_H_

#include <cstdint>
#include <mutex>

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

// True while the library is open (between a successful MVRA_Open and
// MVRA_Close). Every exported function but MVRA_Open and the two basic-info
// functions returns 9020 when this is false.
inline bool LibraryOpen() { return State().frame.IsOpen(); }

// The reset of MVRA_Open: each part's Clear but the option data's (the
// held option part outlives open and close). The open flag and the two
// paths given to MVRA_Open are left alone.
void ResetLibraryState();

// Held by every exported function for the whole of its call, its first
// statement: one call into the library runs at a time in the process,
// whichever thread makes it, so that no call sees the state half-changed
// by another or a buffer another has released. Exported functions never
// call one another, so the lock is never taken twice by one thread.
class ExportCall {
 public:
  ExportCall();
  ExportCall(const ExportCall&) = delete;
  ExportCall& operator=(const ExportCall&) = delete;

 private:
  std::lock_guard<std::mutex> guard_;
};

}  // namespace mvra

#endif  // MVRA_EXPORTS_STATE_H_
