#include "expand/series.h"

namespace mvra {

namespace {

// Lower bounds of the 28 ratio classes, highest first.
constexpr std::uint32_t kRatioClassBounds[28] = {150, 140, 130, 120, 110, 100, 90, 80, 70, 60,
                                                 52,  48,  44,  42,  40,  38,  36, 34, 32, 30,
                                                 28,  26,  24,  22,  20,  16,  8,  0};

// The class of every ratio below the first bound, found once by binary
// search for the first bound not above it.
struct RatioClassTable {
  std::uint8_t of[150];
  constexpr RatioClassTable() : of{} {
    for (std::uint32_t ratio = 0; ratio < 150; ++ratio) {
      std::int32_t low = 0;
      std::int32_t high = 27;
      std::int32_t result = 1;
      while (low <= high) {
        const std::int32_t middle = (low + high) / 2;
        if (ratio < kRatioClassBounds[middle]) {
          low = middle + 1;
        } else {
          result = middle + 1;
          high = middle - 1;
        }
      }
      of[ratio] = static_cast<std::uint8_t>(result);
    }
  }
};
constexpr RatioClassTable kRatioClasses;

}  // namespace

std::int32_t RatioClass(std::uint32_t ratio) {
  return ratio >= kRatioClassBounds[0] ? 1 : kRatioClasses.of[ratio];
}

}  // namespace mvra
