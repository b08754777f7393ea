// The held option part of a record file: read from the file, its
// basic-info block got and set, and the file rewritten with it. The steps
// of MVRA_OptionDataRead, MVRA_OptionDataWrite, MVRA_GetOpt_BasicInfo and
// MVRA_SetOpt_BasicInfo; each returns the status and the step its
// export's log line names.
#ifndef MVRA_OPTION_OPTION_DATA_H_
#define MVRA_OPTION_OPTION_DATA_H_

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/step_status.h"
#include "mvra.h"

namespace mvra {

struct OptionState;

// Where a held option part places its basic-info block; false when no
// part is held or it is too short to say.
struct HeldBasicInfo {
  std::uint32_t offset;  // lBasicInfoOffset
  std::uint32_t size;    // lBasicInfoSize
  std::uint8_t kind;     // cRecKind (0 when the part is too short to hold it)
};
[[nodiscard]] bool HeldOptionHeader(const ByteBuffer& held, HeldBasicInfo* info);

// Reads the option part of the record file at `path` into `held` (left
// empty on failure).
StepStatus ReadOptionPart(const std::string& path, ByteBuffer* held);

// Rewrites the record file at `path` with the option part held in `opt`
// and, when one was set, the pending basic-info block; the file as it
// stood is kept in "<path>.bak".
StepStatus WriteOptionPart(const std::string& path, const OptionState& opt);

// Fills `out` from the held part's basic-info block. `out` is not null.
StepStatus GetBasicInfo(const ByteBuffer& held, OptData_BasicInfo* out);

// Prepares `record` as the block the next write stores and marks the
// option data changed. A part is held.
StepStatus SetBasicInfo(OptionState& opt, const OptData_BasicInfo& record);

}  // namespace mvra

#endif  // MVRA_OPTION_OPTION_DATA_H_
