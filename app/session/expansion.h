// The one decode of a record file in a window, which every command takes
// its figures from: the window's extent, its samples, its stops and its
// own distance, and what the rules make of them.
#ifndef MVRA_APP_SESSION_EXPANSION_H_
#define MVRA_APP_SESSION_EXPANSION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "app/options/range.h"
#include "app/output/io.h"
#include "app/rules/rules.h"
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

// The speed x engine distribution: half-seconds by engine revolutions
// (rows of 10 rpm from 0) and speed (columns of 1 km/h from 1 km/h).
inline constexpr int kDistributionRows = 800;
inline constexpr int kDistributionColumns = 140;

// One record file decoded in a window. Positions are the recorder's clock
// in half-seconds; the window holds the samples at positions from `start`
// up to, not including, `end`: those from the range's start through its
// end.
struct RecordData {
  std::string path;
  OptData_BasicInfo info{};      // as stored in the record file
  MVRA_EXPAND_INFO_CREW crew{};  // the driver and car of the card's first block
  bool day24 = false;            // a day of the 24-hour recording: speed and distance only
  bool has_engine = false;       // some sample of the window has engine revolutions
  bool clipped = false;          // the window is narrower than the record's data
  std::uint32_t record_start = 0;  // the record's own data
  std::uint32_t record_end = 0;
  std::uint32_t start = 0;       // the window, within the record's data
  std::uint32_t end = 0;
  // Distance driven inside the window (units of 10 m), from the record's
  // whole series: what its running distance gained from the sample before
  // the window to the window's last sample.
  std::int32_t distance = 0;
  // The window's samples; their distance counts from the window's start.
  std::vector<rules::Sample> samples;
  std::uint32_t first_move = 0;          // 0: the vehicle never moves in the window
  std::vector<rules::Stop> standstills;  // rules::Standstills at the StopTime setting
  std::vector<rules::Stop> stops;        // rules::StopsOf those: the record's stops
  std::uint32_t stop_minutes = 0;        // the StopTime setting they were found with
  std::uint32_t driving_time = 0;        // half-seconds, rules::DrivingTime
  std::uint32_t running_time = 0;        // half-seconds, rules::RunningTime
  rules::PeakSpeed max;                  // rules::HighestSpeed
  rules::Stretch longest;                // the record's longest continuous driving
  // Of the window, [row * kDistributionColumns + column]; only when asked.
  std::vector<std::uint32_t> distribution;
  // The running distance of each sample as the library reads it (10 m
  // units, from the record's start); only when asked, over the window.
  std::vector<std::int32_t> running;

  rules::Series series() const { return {start, samples}; }
};

struct DecodeOptions {
  bool distribution = false;      // read the speed x engine distribution too
  bool running_distance = false;  // keep each sample's running distance (RecordData::running)
  rules::Thresholds limits{};     // the breaks of continuous driving
};

// Reads the basic info of `path` and decodes it whole, then takes the
// window `range` (from ParseRange) within the record's own data: a bound
// left open, or one beyond the record, stays at the record's start or end.
// The range's ends are both inside the window. A window that meets none
// of the data gives start == end and no samples.
// The library must be open. 0, or the library's status with `what` saying
// which step failed.
std::int32_t DecodeRecord(const std::string& path, const MVRA_RANGE_TIME& range,
                          const DecodeOptions& options, RecordData* data, std::string* what);

// DecodeRecord for a command on one record file: a failure prints what
// failed and gives kExitFailure; a window without data says "no data
// between ... and ..." as NothingToDo does and gives kExitNothing; else
// kExitOk.
int DecodeForCommand(const Output& io, const char* command, const std::string& path,
                     const MVRA_RANGE_TIME& range, const DecodeOptions& options,
                     RecordData* data);

// The window `range` of `whole`, a whole decode with its running
// distance, as DecodeRecord would give it, in the fields a series takes:
// path, info, crew, record_start, record_end, start, end, clipped,
// distance, samples and has_engine. Other fields stay empty.
void SeriesWindow(const RecordData& whole, const MVRA_RANGE_TIME& range, RecordData* window);

// What DecodeForCommand gives for a decoded window `data` of `range`:
// kExitOk when it holds data, else "no data between ..." and kExitNothing.
int WindowOutcome(const Output& io, const char* command, const MVRA_RANGE_TIME& range,
                  const RecordData& data);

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
