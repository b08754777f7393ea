// The 16-byte event records of a card recording and of a record file's
// event section: a kind byte, 14 bytes of contents and a check byte (the
// low 8 bits of the sum of bytes 0..14). Start and end records carry a
// time value at 1..4 (bit 31 the half-second flag) and a distance at 5..8;
// an info record the driver code, car code and block tag.
#ifndef MVRA_RECORD_EVENT_RECORD_H_
#define MVRA_RECORD_EVENT_RECORD_H_

#include <cstdint>

namespace mvra {

inline constexpr std::uint32_t kEventRecordSize = 16;
inline constexpr std::uint8_t kEventStart = 0x10;
inline constexpr std::uint8_t kEventEnd = 0x11;
inline constexpr std::uint8_t kEventInfo = 0x1A;
inline constexpr std::uint8_t kEventNone = 0xFF;  // no more records

}  // namespace mvra

#endif  // MVRA_RECORD_EVENT_RECORD_H_
