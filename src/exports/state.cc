#include "exports/state.h"

#include <mutex>

namespace mvra {

LibraryState& State() {
  static LibraryState state{};
  return state;
}

namespace {

// Constant-initialised: ready before any code of the process runs, so a
// call from a static constructor of the host is serialised too.
constinit std::mutex g_export_mutex;

}  // namespace

ExportCall::ExportCall() : guard_(g_export_mutex) {}

const FrameState& LibraryFrame() { return State().frame; }

void ResetLibraryState() {
  LibraryState& st = State();
  st.frame.Clear();
  st.card.Clear();
  st.import.Clear();
  st.expand.Clear();
}

}  // namespace mvra
