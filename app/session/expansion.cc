#include "app/session/expansion.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/output/nothing.h"
#include "app/render/format.h"
#include "app/session/library.h"
#include "app/render/text.h"

namespace mvra::app {

SeriesExtent ExtentOf(const MVRA_EXPAND_INFO_TIME& time) {
  SeriesExtent e;
  e.start = static_cast<std::uint32_t>(time.lStart) * 2 + (time.lStart_05sec != 0 ? 1 : 0);
  e.end = static_cast<std::uint32_t>(time.lEnd) * 2 + (time.lEnd_05sec != 0 ? 1 : 0);
  e.base = e.start - e.start % kHalfSecondsPerDay;
  if (e.end < e.start) e.end = e.start;
  if (e.end - e.base > kSeriesSamples) e.end = e.base + kSeriesSamples;
  return e;
}

std::string FileProblem(const std::string& given) {
  const std::string path = LocalPath(given);
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(st)) return path + " does not exist";
  if (std::filesystem::is_directory(st)) return path + " is a folder";
  if (!std::filesystem::is_regular_file(st)) return path + " is not a regular file";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return path + " cannot be read: " + OsReason();
  std::fclose(f);
  return "";
}

int RecordFailure(const Output& io, const char* command, const std::string& path,
                  const std::string& what, std::int32_t status) {
  const std::string problem = FileProblem(path);
  if (!problem.empty()) return LibraryFailure(io, command, what + ": " + problem, status);
  if (status == MVRA_E_FILE_READ || status == MVRA_E_NO_DATA) {
    return LibraryFailure(io, command, what + ": " + path + " is not a record file", status);
  }
  return LibraryFailure(io, command, what + " (" + path + ")", status);
}

namespace {

std::int32_t ReadSample(const SeriesExtent& extent, std::uint32_t position, MVRA_EXPAND_DATA* d) {
  *d = MVRA_EXPAND_DATA{};
  return MVRA_ExpandDataRead(static_cast<std::int32_t>(extent.Index(position)), 1, d);
}

// The library's table of the decode it holds.
std::int32_t ReadDistribution(std::vector<std::uint32_t>* table) {
  table->assign(std::size_t{kDistributionRows} * kDistributionColumns, 0);
  for (int r = 0; r < kDistributionRows; ++r) {
    if (const std::int32_t rc =
            MVRA_GetSpdEngDistData(r + 1, table->data() + std::size_t{kDistributionColumns} * r);
        rc != 0) {
      return rc;
    }
  }
  return 0;
}

// The window [*start, *end) of `range` within the record's data
// [extent.start, extent.end).
void WindowOf(const SeriesExtent& extent, const MVRA_RANGE_TIME& range, std::uint32_t* start,
              std::uint32_t* end) {
  *start = extent.start;
  *end = extent.end;
  if (!IsWholeRange(range)) {
    // The range's end is the last position it takes in.
    const std::uint64_t to = std::uint64_t{RangeTo(range)} + 1;
    *start = std::clamp(RangeFrom(range), extent.start, extent.end);
    *end = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(to, *start, extent.end));
  }
}

}  // namespace

// The record is decoded whole and the window read out of that one series:
// a decode clipped to the window counts its running distance from the
// window's start, so that the first distance mark inside it lifts the
// distance to a whole kilometre that was not driven in the window.
std::int32_t DecodeRecord(const std::string& path, const MVRA_RANGE_TIME& range,
                          const DecodeOptions& options, RecordData* data, std::string* what) {
  *data = RecordData{};
  data->path = path;
  if (path.size() >= MVRA_MAX_PATH) {
    *what = "the path is longer than 259 bytes";
    return MVRA_E_BAD_ARGUMENT;
  }
  if (const std::int32_t rc = MVRA_OptionDataRead(path.c_str()); rc != 0) {
    *what = "the basic info cannot be read";
    return rc;
  }
  if (const std::int32_t rc = MVRA_GetOpt_BasicInfo(&data->info); rc != 0) {
    *what = "the basic info cannot be read";
    return rc;
  }
  const MVRA_RANGE_TIME whole{0, 0, 0, 0};
  if (const std::int32_t rc = MVRA_DataExpand(path.c_str(), &whole); rc != 0) {
    *what = "the record file cannot be decoded";
    return rc;
  }
  MVRA_EXPAND_INFO_TIME time{};
  std::int32_t total = 0;
  if (const std::int32_t rc = MVRA_GetExpandDataInfo(&time, &data->crew, &total); rc != 0) {
    *what = "the decoded data cannot be summed up";
    return rc;
  }
  std::int32_t serial = -1;
  if (const std::int32_t rc = MVRA_GetExpandDataSerial(&serial); rc != 0) {
    *what = "the decoded data cannot be summed up";
    return rc;
  }
  const SeriesExtent extent = ExtentOf(time);
  data->record_start = extent.start;
  data->record_end = extent.end;
  WindowOf(extent, range, &data->start, &data->end);
  data->clipped = data->start != extent.start || data->end != extent.end;

  // The distance the record had driven before the window.
  std::int32_t before = 0;
  if (data->start > extent.start) {
    MVRA_EXPAND_DATA d{};
    if (const std::int32_t rc = ReadSample(extent, data->start - 1, &d); rc != 0) {
      *what = "the decoded data cannot be read";
      return rc;
    }
    before = d.lDistEnd;
  }
  data->samples.resize(data->end - data->start);
  if (options.running_distance) data->running.resize(data->samples.size());
  for (std::uint32_t p = data->start; p < data->end; ++p) {
    MVRA_EXPAND_DATA d{};
    if (const std::int32_t rc = ReadSample(extent, p, &d); rc != 0) {
      *what = "the decoded data cannot be read";
      return rc;
    }
    rules::Sample& s = data->samples[p - data->start];
    s.speed = static_cast<std::uint16_t>(std::clamp(d.lSpdMax, 0, 0xFFFF));
    s.engine = static_cast<std::uint16_t>(std::clamp(d.lEngMax, 0, 0xFFFF));
    s.distance = static_cast<std::uint32_t>(std::max(d.lDistEnd - before, 0));
    if (options.running_distance) data->running[p - data->start] = d.lDistEnd;
    if (s.engine != 0) data->has_engine = true;
  }
  data->distance = data->samples.empty() ? 0 : static_cast<std::int32_t>(data->samples.back().distance);
  // The library gives no kind: a decode without a block serial and without
  // any engine revolutions is a day of the 24-hour recording.
  bool engine = data->has_engine;
  if (data->clipped && !engine && extent.end > extent.start) {
    MVRA_EXPAND_DATA d{};
    engine = MVRA_ExpandDataRead(static_cast<std::int32_t>(extent.Index(extent.start)),
                                 static_cast<std::int32_t>(extent.end - extent.start), &d) == 0 &&
             d.lEngMax > 0;
  }
  data->day24 = serial == 0 && !engine;

  const rules::Series series = data->series();
  data->stop_minutes = static_cast<std::uint32_t>(std::max(StopTimeSetting(), 0));
  const std::uint32_t stop_length = data->stop_minutes * rules::kHalfSecondsPerMinute;
  data->first_move = rules::FirstMovement(series);
  data->standstills = rules::Standstills(series, stop_length);
  data->stops = rules::StopsOf(data->standstills, stop_length);
  data->driving_time = rules::DrivingTime(series);
  data->running_time = rules::RunningTime(series);
  data->max = rules::HighestSpeed(series);
  data->longest = rules::LongestStretch(
      rules::DrivingStretches(data->standstills, data->first_move, data->end, options.limits));

  if (options.distribution) {
    if (data->clipped && data->end > data->start) {
      // The library counts the distribution of a decode clipped to the
      // window's samples, the last one included.
      const std::uint32_t last = data->end - 1;
      const MVRA_RANGE_TIME clip{static_cast<std::int32_t>(data->start / 2),
                                 static_cast<std::int32_t>(data->start % 2),
                                 static_cast<std::int32_t>(last / 2),
                                 static_cast<std::int32_t>(last % 2)};
      if (const std::int32_t rc = MVRA_DataExpand(path.c_str(), &clip); rc != 0) {
        *what = "the record file cannot be decoded";
        return rc;
      }
    }
    if (data->end == data->start) {
      data->distribution.assign(std::size_t{kDistributionRows} * kDistributionColumns, 0);
    } else if (const std::int32_t rc = ReadDistribution(&data->distribution); rc != 0) {
      *what = "the speed and engine distribution cannot be read";
      return rc;
    }
  }
  return 0;
}

int DecodeForCommand(const Output& io, const char* command, const std::string& path,
                     const MVRA_RANGE_TIME& range, const DecodeOptions& options,
                     RecordData* data) {
  std::string what;
  if (const std::int32_t rc = DecodeRecord(path, range, options, data, &what); rc != 0) {
    return RecordFailure(io, command, path, what, rc);
  }
  return WindowOutcome(io, command, range, *data);
}

void SeriesWindow(const RecordData& whole, const MVRA_RANGE_TIME& range, RecordData* window) {
  *window = RecordData{};
  window->path = whole.path;
  window->info = whole.info;
  window->crew = whole.crew;
  window->record_start = whole.record_start;
  window->record_end = whole.record_end;
  SeriesExtent extent;
  extent.start = whole.start;
  extent.end = whole.start + static_cast<std::uint32_t>(
                                 std::min(whole.samples.size(), whole.running.size()));
  WindowOf(extent, range, &window->start, &window->end);
  window->clipped = window->start != whole.record_start || window->end != whole.record_end;
  const std::size_t first = window->start - extent.start;
  // The distance the record had driven before the window, as a decode of
  // the window counts from.
  const std::int32_t before = first == 0 ? 0 : whole.running[first - 1];
  window->samples.resize(window->end - window->start);
  for (std::size_t i = 0; i < window->samples.size(); ++i) {
    rules::Sample s = whole.samples[first + i];
    s.distance = static_cast<std::uint32_t>(std::max(whole.running[first + i] - before, 0));
    if (s.engine != 0) window->has_engine = true;
    window->samples[i] = s;
  }
  window->distance =
      window->samples.empty() ? 0 : static_cast<std::int32_t>(window->samples.back().distance);
}

int WindowOutcome(const Output& io, const char* command, const MVRA_RANGE_TIME& range,
                  const RecordData& data) {
  if (data.end > data.start) return kExitOk;
  // Open bounds (ParseRange's 1 and 2^31 - 1) read as the record's.
  const std::string a = range.lStart > 1 ? FormatPosition(RangeFrom(range)) : "the start";
  const std::string b = range.lEnd < 0x7FFFFFFF ? FormatPosition(RangeTo(range)) : "the end";
  return NothingToDo(io, command,
                     "no data between " + a + " and " + b + " in " + data.path +
                         " (its data runs from " + FormatPosition(data.record_start) + " to " +
                         FormatPosition(data.record_end) + ")");
}

}  // namespace mvra::app
