// Card initialisation not built yet.
#include "base/not_built.h"
#include "frame/state.h"
#include "mvra.h"

using namespace mvra;

extern "C" {
// Its arguments are ignored: an open library gives kNotBuiltYet, a closed one kNotOpen.
MVRA_EXPORT int32_t MVRA_CALL MVRA_CardInit(int32_t, int32_t, int32_t, int32_t, int32_t) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
}
