#include "frame/state.h"

#include "expand/series.h"

namespace mvra {

LibraryState& State() {
  static LibraryState state{};
  return state;
}

void ResetLibraryState() {
  LibraryState& st = State();
  st.frame.Clear();
  st.card.Clear();
  st.import.Clear();
  st.expand.Clear();
}

Sample* Series() {
  ByteBuffer& buf = State().expand.gpWorkBuf;
  return buf ? reinterpret_cast<Sample*>(buf.data()) : nullptr;
}

}  // namespace mvra
