#include "frame/state.h"

namespace mvra {

LibraryState& State() {
  static LibraryState state{};
  return state;
}

}  // namespace mvra
