// Option data state: the option part held from the last read, the pending
// basic-info block and the changed mark. Not tied to the open state.
#ifndef MVRA_OPTION_OPTION_STATE_H_
#define MVRA_OPTION_OPTION_STATE_H_

#include "base/memory.h"

namespace mvra {

struct OptionState {
  ByteBuffer held;     // option part as stored (big-endian numbers); empty: none
  ByteBuffer pending;  // basic-info block in file byte order
  bool changed = false;

  // Drops the held option part and the pending block and clears the
  // changed mark.
  void Clear() {
    held.Reset();
    pending.Reset();
    changed = false;
  }
};

}  // namespace mvra

#endif  // MVRA_OPTION_OPTION_STATE_H_
