// Exported functions of the import not built yet.
#include "base/not_built.h"
#include "frame/state.h"
#include "mvra.h"

using namespace mvra;

extern "C" {
MVRA_EXPORT int32_t MVRA_CALL MVRA_CardRead(int32_t, int32_t, int32_t*, char*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_DataRead(const char*, int32_t*, char*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
}
