// What the report and the chart share: the --from/--to range of a decode
// and where the decoded series lies.
#ifndef MVRA_CLI_EXPANSION_H_
#define MVRA_CLI_EXPANSION_H_

#include <cstdint>
#include <string>

#include "command.h"
#include "mvra.h"

namespace mvra::cli {

inline constexpr const char* kFromOption = "--from";
inline constexpr const char* kToOption = "--to";

// The range of --from and --to (times as ParseTime reads them). Without
// either the range is empty: nothing is clipped. One alone leaves the
// other end open.
bool ParseRange(const ParsedArgs& parsed, MVRA_RANGE_TIME* range, std::string* error);

// The series holds 15 days of half-second samples from the start of the
// day of the first decoded position.
inline constexpr std::uint32_t kSeriesSamples = 2592000;
inline constexpr std::uint32_t kHalfSecondsPerDay = 172800;

struct SeriesExtent {
  std::uint32_t start = 0;  // position of the first decoded sample
  std::uint32_t end = 0;    // position where the decoded data ends
  std::uint32_t base = 0;   // position of series index 0
  std::uint32_t Index(std::uint32_t position) const { return position - base; }
};

// The extent of the time record of MVRA_GetExpandDataInfo.
SeriesExtent ExtentOf(const MVRA_EXPAND_INFO_TIME& time);

}  // namespace mvra::cli

#endif  // MVRA_CLI_EXPANSION_H_
