#include "app/session/expansion.h"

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
  if (status == 3003 || status == 3501) {
    return LibraryFailure(io, command, what + ": " + path + " is not a record file", status);
  }
  return LibraryFailure(io, command, what + " (" + path + ")", status);
}

namespace {

std::uint32_t Position(std::int32_t seconds, std::int32_t half) {
  return static_cast<std::uint32_t>(seconds) * 2 + (half != 0 ? 1 : 0);
}

int Summarise(const Output& io, const char* command, const std::string& path,
              DecodedWindow* out) {
  if (const std::int32_t rc = MVRA_GetExpandDataInfo(&out->time, &out->crew, &out->distance);
      rc != 0) {
    return RecordFailure(io, command, path, "the decoded data cannot be summed up", rc);
  }
  out->extent = ExtentOf(out->time);
  return kExitOk;
}

// The running distance of the sample at `position` of the decoded series.
std::int32_t DistanceAt(const SeriesExtent& extent, std::uint32_t position,
                        std::int32_t* distance) {
  MVRA_EXPAND_DATA d{};
  const std::int32_t rc =
      MVRA_ExpandDataRead(static_cast<std::int32_t>(extent.Index(position)), 1, &d);
  *distance = d.lDistStart;
  return rc;
}

}  // namespace

int DecodeWindow(const Output& io, const char* command, const std::string& path,
                 const MVRA_RANGE_TIME& range, DecodedWindow* out) {
  *out = DecodedWindow{};
  const MVRA_RANGE_TIME whole{0, 0, 0, 0};
  if (const std::int32_t rc = MVRA_DataExpand(path.c_str(), &whole); rc != 0) {
    return RecordFailure(io, command, path, "the record file cannot be decoded", rc);
  }
  if (const int rc = Summarise(io, command, path, out); rc != kExitOk) return rc;
  out->record_start = out->extent.start;
  out->record_end = out->extent.end;
  if (range.lStart != 0) {
    const std::uint32_t from = Position(range.lStart, range.lStart_05sec);
    const std::uint32_t to = Position(range.lEnd, range.lEnd_05sec);
    const std::uint32_t start = from > out->record_start ? from : out->record_start;
    const std::uint32_t end = to < out->record_end ? to : out->record_end;
    if (start > end || start >= out->record_end) {
      // Open bounds (ParseRange's 1 and 2^31 - 1) read as the record's.
      const std::string a = range.lStart > 1 ? FormatPosition(from) : "the start";
      const std::string b = range.lEnd < 0x7FFFFFFF ? FormatPosition(to) : "the end";
      return NothingToDo(io, command,
                         "no data between " + a + " and " + b + " in " + path +
                             " (its data runs from " + FormatPosition(out->record_start) +
                             " to " + FormatPosition(out->record_end) + ")");
    }
    if (start != out->record_start || end != out->record_end) {
      // The distance driven in the window, from the whole record's series:
      // a decode clipped to a window counts its running distance from the
      // block the window starts in, not from the window's first sample.
      std::int32_t at_start = 0;
      std::int32_t at_end = 0;
      if (const std::int32_t rc = DistanceAt(out->extent, start, &at_start); rc != 0) {
        return RecordFailure(io, command, path, "the decoded data cannot be read", rc);
      }
      if (const std::int32_t rc = DistanceAt(out->extent, end, &at_end); rc != 0) {
        return RecordFailure(io, command, path, "the decoded data cannot be read", rc);
      }
      const MVRA_RANGE_TIME clip{static_cast<std::int32_t>(start / 2),
                                 static_cast<std::int32_t>(start % 2),
                                 static_cast<std::int32_t>(end / 2),
                                 static_cast<std::int32_t>(end % 2)};
      if (const std::int32_t rc = MVRA_DataExpand(path.c_str(), &clip); rc != 0) {
        return RecordFailure(io, command, path, "the record file cannot be decoded", rc);
      }
      if (const int rc = Summarise(io, command, path, out); rc != kExitOk) return rc;
      out->clipped = true;
      out->distance = at_end - at_start;
    }
  }
  const std::uint32_t first = out->extent.Index(out->extent.start);
  std::uint32_t count = out->extent.end - out->extent.start + 1;
  if (count > kSeriesSamples - first) count = kSeriesSamples - first;
  MVRA_EXPAND_DATA d{};
  if (const std::int32_t rc = MVRA_ExpandDataRead(static_cast<std::int32_t>(first),
                                                  static_cast<std::int32_t>(count), &d);
      rc != 0) {
    return RecordFailure(io, command, path, "the decoded data cannot be read", rc);
  }
  out->engine = d.lEngMax > 0;
  std::int32_t serial = -1;
  out->day_record = MVRA_GetExpandDataSerial(&serial) == 0 && serial == 0 && !out->engine;
  return kExitOk;
}

}  // namespace mvra::app
