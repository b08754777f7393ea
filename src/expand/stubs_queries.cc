// Exported queries not built yet.
#include "base/not_built.h"
#include "frame/state.h"
#include "mvra.h"

using namespace mvra;

extern "C" {
// Neither code comes with output: what the three pointers address keeps its old contents, so
// callers must test the result before reading.
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetExpandDataInfo(MVRA_EXPAND_INFO_TIME*, MVRA_EXPAND_INFO_CREW*, int32_t*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetExpandDataSerial(int32_t*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetSpdEngDistData(int32_t, uint32_t*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
// Unlike FindStop, which zeroes its result first, this leaves the caller's MVRA_STOP_TIME as it
// was, even when glOpen is set.
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetStopTime(int32_t, int32_t, int32_t, MVRA_STOP_TIME*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetMaxSpeed(int32_t, int32_t, MVRA_MAX_SPEED*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
MVRA_EXPORT int32_t MVRA_CALL MVRA_GetRunTime(int32_t, int32_t, int32_t*) { return State().glOpen ? kNotBuiltYet : kNotOpen; }
}
