// Card initialisation: preparing a card in the reader for one driver.
#ifndef MVRA_INIT_CARD_INIT_H_
#define MVRA_INIT_CARD_INIT_H_

#include <cstdint>

#include "base/status.h"

namespace mvra {

inline constexpr std::uint8_t kRwTestPatterns[2] = {0x55, 0xAA};

// Storage test of a card without the recorder's layout: each of the data
// areas the plan copy gives rows 0-4 (row 1, the 24-hour data, only when
// `l24HDataRec` is 1) is written whole with 0x55 and read back, then with
// 0xAA, areas following each other from 0x82000. The tested areas are
// overwritten. Needs the plan copy of fnCardInit_GetMem. Returns 0, 2002
// (read back differs), 9030 or a mapped driver status.
[[nodiscard]] Status fnCardInit_RWTest(std::int32_t l24HDataRec);

}  // namespace mvra

#endif  // MVRA_INIT_CARD_INIT_H_
