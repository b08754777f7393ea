// The recorder's time value: the seconds of its clock (local time, no time
// zone) in bits 0-30 and the half-second flag in bit 31. A position counts
// half-seconds: seconds * 2 + flag.
#ifndef MVRA_BASE_TIME_VALUE_H_
#define MVRA_BASE_TIME_VALUE_H_

#include <cstdint>

namespace mvra {

inline constexpr std::uint32_t kHalfSecondFlag = 0x80000000u;

// The seconds of a time value, its half-second flag dropped.
constexpr std::uint32_t TimeValueSeconds(std::uint32_t time_value) {
  return time_value & ~kHalfSecondFlag;
}

constexpr bool TimeValueHalf(std::uint32_t time_value) {
  return (time_value & kHalfSecondFlag) != 0;
}

// The position of a time value in half-seconds.
constexpr std::uint32_t TimeValuePosition(std::uint32_t time_value) {
  return TimeValueSeconds(time_value) * 2u + (time_value >> 31);
}

// The time value of `seconds` (bits 0-30) and a half-second flag.
constexpr std::uint32_t MakeTimeValue(std::uint32_t seconds, bool half) {
  return seconds | (half ? kHalfSecondFlag : 0u);
}

// The time value of a position in half-seconds.
constexpr std::uint32_t TimeValueOfPosition(std::uint32_t position) {
  return MakeTimeValue(position >> 1, (position & 1u) != 0);
}

}  // namespace mvra

#endif  // MVRA_BASE_TIME_VALUE_H_
