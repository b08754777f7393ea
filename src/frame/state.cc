#include "frame/state.h"

#include "expand/series.h"

namespace mvra {

LibraryState& State() {
  static LibraryState state{};
  return state;
}

Sample* Series() {
  ByteBuffer& buf = State().expand.gpWorkBuf;
  return buf ? reinterpret_cast<Sample*>(buf.data()) : nullptr;
}

}  // namespace mvra
