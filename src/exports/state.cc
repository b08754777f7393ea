#include "exports/state.h"

namespace mvra {

LibraryState& State() {
  static LibraryState state{};
  return state;
}

const FrameState& LibraryFrame() { return State().frame; }

void ResetLibraryState() {
  LibraryState& st = State();
  st.frame.Clear();
  st.card.Clear();
  st.import.Clear();
  st.expand.Clear();
}

}  // namespace mvra
