// Exported functions of the frame not built yet.
#include "base/not_built.h"
#include "frame/state.h"
#include "mvra.h"

using namespace mvra;

extern "C" {
MVRA_EXPORT int32_t MVRA_CALL MVRA_Open(HWND, int32_t*, const char*, const char*) { return kNotBuiltYet; }
// The open flag is tested first, so a closed library answers kNotOpen and kNotBuiltYet is seen
// only while it is open. MVRA_Open has no such test because it is called before the flag is set.
MVRA_EXPORT int32_t MVRA_CALL MVRA_Close(HWND) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_CardCheck(int32_t, int32_t) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_ControlLed(int32_t, int32_t, int32_t, int32_t, int32_t) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetDriverCode(int32_t, int32_t, int32_t*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
}
