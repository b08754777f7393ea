// Exported functions of the decoder not built yet.
#include "base/not_built.h"
#include "frame/state.h"
#include "mvra.h"

using namespace mvra;

extern "C" {
// The open flag alone decides the result: the arguments are unnamed, so nothing reads them, null
// or not.
MVRA_EXPORT int32_t MVRA_CALL MVRA_DataExpand2(const unsigned char*, int32_t, const unsigned char*, int32_t, const MVRA_RANGE_TIME*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
// Writes nothing through the pointer, whichever code it returns.
MVRA_EXPORT int32_t MVRA_CALL MVRA_ExpandDataRead(int32_t, int32_t, MVRA_EXPAND_DATA*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
}
