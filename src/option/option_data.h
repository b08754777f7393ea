// The held option part of a record file, read by MVRA_OptionDataRead and
// rewritten by MVRA_OptionDataWrite; shared with the basic-info getter
// and setter.
#ifndef MVRA_OPTION_OPTION_DATA_H_
#define MVRA_OPTION_OPTION_DATA_H_

#include <cstdint>

#include "base/bytes.h"

namespace mvra {

// Where the held option part places its basic-info block; false when no
// part is held or it is too short to say.
struct HeldBasicInfo {
  std::uint32_t offset;  // lBasicInfoOffset
  std::uint32_t size;    // lBasicInfoSize
  std::uint8_t kind;     // cRecKind (0 when the part is too short to hold it)
};
[[nodiscard]] bool HeldOptionHeader(HeldBasicInfo* info);

// Drops the held option part and the pending block and clears the
// changed mark.
void DropOptionData();

}  // namespace mvra

#endif  // MVRA_OPTION_OPTION_DATA_H_
