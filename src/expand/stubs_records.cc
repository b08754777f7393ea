// Exported functions on record files not built yet.
#include "base/not_built.h"
#include "frame/state.h"
#include "mvra.h"

using namespace mvra;

extern "C" {
MVRA_EXPORT int32_t MVRA_CALL MVRA_DataExpand(const char*, const MVRA_RANGE_TIME*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
}
