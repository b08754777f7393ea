// Exported functions on record files not built yet.
#include "base/not_built.h"
#include "frame/state.h"
#include "mvra.h"

using namespace mvra;

extern "C" {
MVRA_EXPORT int32_t MVRA_CALL MVRA_DataExpand(const char*, const MVRA_RANGE_TIME*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetEvent_Start(const char*, MVRA_EVENT*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetEvent_End(const char*, MVRA_EVENT*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_OptionDataRead(const char*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_OptionDataWrite(const char*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetOpt_BasicInfo(OptData_BasicInfo*) { return kNotBuiltYet; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_SetOpt_BasicInfo(const OptData_BasicInfo*) { return kNotBuiltYet; }
}
