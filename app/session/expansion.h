// What the report and the chart share: the decode of a record within the
// --from/--to range and where the decoded series lies.
#ifndef MVRA_APP_SESSION_EXPANSION_H_
#define MVRA_APP_SESSION_EXPANSION_H_

#include <cstdint>
#include <string>

#include "app/options/range.h"
#include "app/output/io.h"
#include "mvra.h"

namespace mvra::app {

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

// A record file decoded within a window: what the library reports of the
// decoded data, which then is the window's own (its start and end, running
// time, distance driven inside it, maximum speed).
struct DecodedWindow {
  MVRA_EXPAND_INFO_TIME time{};
  MVRA_EXPAND_INFO_CREW crew{};
  std::int32_t distance = 0;  // units of 10 m driven inside the window
  SeriesExtent extent;
  bool clipped = false;             // a window narrower than the record was asked for
  std::uint32_t record_start = 0;   // the record's own data, as positions
  std::uint32_t record_end = 0;
  bool engine = true;               // engine revolutions were recorded in the window
  bool day_record = false;          // a day record of 24-hour data (speed and distance only)
};

// Decodes `path` within `range` (from ParseRange): the whole record first,
// for its extent, then the part of the window that lies inside it. A bound
// left open stays at the record's start or end. A window without data
// prints "no data between ... and ..." and gives kExitNothing; a failure
// prints what failed and gives kExitFailure; else kExitOk.
int DecodeWindow(const Output& io, const char* command, const std::string& path,
                 const MVRA_RANGE_TIME& range, DecodedWindow* out);

// Why a file named on the command line cannot be used, in words ("... does
// not exist", "... is a folder", "... cannot be read: Permission denied"),
// or empty when it is a readable regular file.
std::string FileProblem(const std::string& path);

// LibraryFailure for a call on the record file `path`, with FileProblem's
// reason where there is one.
int RecordFailure(const Output& io, const char* command, const std::string& path,
                  const std::string& what, std::int32_t status);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_EXPANSION_H_
