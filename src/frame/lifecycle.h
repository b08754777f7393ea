// The library's open state: MVRA_Open fills the library state, MVRA_Close
// releases what it took.
#ifndef MVRA_FRAME_LIFECYCLE_H_
#define MVRA_FRAME_LIFECYCLE_H_

#include "frame/state.h"

namespace mvra {

// True while the library is open (between a successful MVRA_Open and
// MVRA_Close). Every exported function but MVRA_Open and the two basic-info
// functions returns 9020 when this is false.
inline bool LibraryOpen() { return State().frame.glOpen == 1; }

// The reset of MVRA_Open: clears the driver binding and state, the card
// file records, the settings, the saved-path list, the expansion state and
// the event list with its path, and releases the operation list, the block
// index object and the work buffer. The open flag, the held option part
// and the two paths given to MVRA_Open are left alone.
void ResetLibraryState();

}  // namespace mvra

#endif  // MVRA_FRAME_LIFECYCLE_H_
