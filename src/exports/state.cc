#include "exports/state.h"

#include <mutex>

namespace mvra {

LibraryState& State() {
  static LibraryState state{};
  return state;
}

namespace {

// Made at the first call, whichever thread makes it (the initialisation of
// a local static is itself serialised), and never destroyed, so that a call
// from a static constructor or destructor of the host still finds it.
std::mutex& ExportMutex() {
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}

}  // namespace

ExportCall::ExportCall() : guard_(ExportMutex()) {}

const FrameState& LibraryFrame() { return State().frame; }

void ResetLibraryState() {
  LibraryState& st = State();
  st.frame.Clear();
  st.card.Clear();
  st.import.Clear();
  st.expand.Clear();
}

}  // namespace mvra
