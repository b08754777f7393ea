// mvra report RECORDFILE [--from T] [--to T]: decodes one record file and
// prints what the library tells about it: the stored basic info, the
// summary of the decoded data, the maximum speed, the stops and the first
// start and last end events.
#include <cstdint>
#include <cstdio>
#include <string>

#include "basic_info_fields.h"
#include "command.h"
#include "expansion.h"
#include "format.h"
#include "html_report.h"
#include "library.h"
#include "mvra.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {kFromOption, kToOption, kIniOption, kLogOption};
constexpr std::int32_t kStopFound = 0;
constexpr std::int32_t kStopAtEnd = 7;     // the stop runs to the end of the data
constexpr std::int32_t kNoStop = 10;
constexpr std::int32_t kStopsAtLeastStopTime = 2;
constexpr int kMaxStops = 100000;  // bounds the walk whatever the library answers

std::string Text(const char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return std::string(field, n);
}

std::string Crew(std::int32_t code, const std::string& name) {
  char text[16];
  std::snprintf(text, sizeof text, "%08d", static_cast<int>(code));
  return name.empty() ? text : std::string(text) + " " + name;
}

void Line(const Output& io, const char* key, const std::string& value) {
  std::fprintf(io.out, "  %-28s %s\n", key, value.c_str());
}

void PrintBasicInfo(const Output& io, const OptData_BasicInfo& b) {
  std::fprintf(io.out, "basic info\n");
  Line(io, "read time:", b.lReadTime != 0 ? FormatTime(b.lReadTime) : "-");
  std::string driver = Crew(b.lDriverCode, Text(b.szDriverName, sizeof b.szDriverName));
  const std::string post = Text(b.szDriverPostName, sizeof b.szDriverPostName);
  if (!post.empty()) driver += " (" + post + ")";
  Line(io, "driver:", driver);
  Line(io, "share:", Crew(b.lShareCode, Text(b.szShareName, sizeof b.szShareName)));
  Line(io, "car:", Crew(b.lCarCode, Text(b.szCarName, sizeof b.szCarName)));
  Line(io, "operation:", FormatTime(b.lRecStartTime) + " to " + FormatTime(b.lRecEndTime));
  Line(io, "work days:", std::to_string(b.lWorkDayNum));
  Line(io, "work time:", FormatSeconds(b.lWorkTime));
  Line(io, "distance reading:",
       FormatDistance(b.lRecStartDistance) + " to " + FormatDistance(b.lRecEndDistance));
  Line(io, "maximum speed:",
       FormatSpeed(b.lMaxSpd) + " at " + FormatTime(b.lMaxSpdTime, b.lMaxSpdTime05sec != 0));
  for (const BasicInfoField& f : BasicInfoFields()) {
    if (std::string(f.name).rfind("szEtcTollName", 0) != 0) continue;
    const std::string value = FieldValue(b, f);
    if (!value.empty()) Line(io, (std::string(f.name) + ":").c_str(), value);
  }
}

void PrintSummary(const Output& io, const MVRA_EXPAND_INFO_TIME& t,
                  const MVRA_EXPAND_INFO_CREW& c, std::int32_t distance) {
  std::fprintf(io.out, "decoded data\n");
  Line(io, "start:", FormatTime(t.lStart, t.lStart_05sec != 0));
  Line(io, "end:", FormatTime(t.lEnd, t.lEnd_05sec != 0));
  Line(io, "recorded time:", FormatHalfSeconds(t.lRecTime));
  Line(io, "days:", std::to_string(t.lDrvDay));
  Line(io, "running time:", FormatHalfSeconds(t.lRunTime));
  Line(io, "longest continuous driving:",
       FormatSeconds(t.lContRunTime) + " from " +
           FormatTime(t.lContRunStart, t.lContRunStart_05sec != 0));
  // The library names the driver and car of the first block of the
  // decoded recording (a record file carries the whole card's recording).
  Line(io, "first block's driver:",
       Crew(c.lDriverCode, Text(c.szDriverName, sizeof c.szDriverName)));
  if (c.lShareCode != 0) {
    Line(io, "share:", Crew(c.lShareCode, Text(c.szShareName, sizeof c.szShareName)));
  }
  Line(io, "first block's car:", Crew(c.lCarCode, Text(c.szCarName, sizeof c.szCarName)));
  Line(io, "distance:", FormatDistance(distance));
}

// Walks the stops from the start of the decoded data: each search starts
// after the stop found before. Only stops of at least the StopTime setting
// are listed, also at the end of the data.
int PrintStops(const Output& io, const char* command, std::uint32_t start) {
  std::string lines;
  int count = 0;
  std::uint32_t search = start;
  for (; count < kMaxStops; ++count) {
    MVRA_STOP_TIME stop{};
    const std::int32_t rc =
        MVRA_GetStopTime(static_cast<std::int32_t>(search / 2), static_cast<std::int32_t>(search % 2),
                         kStopsAtLeastStopTime, &stop);
    if (rc == kNoStop) break;
    if (rc != kStopFound && rc != kStopAtEnd) {
      return LibraryFailure(io, command, "the stop search failed", rc);
    }
    if (stop.lStopLength <= 0) break;  // a search before the data finds nothing
    lines += "  " + FormatTime(stop.lStart, stop.lStart_05sec != 0) + " to " +
             FormatTime(stop.lEnd, stop.lEnd_05sec != 0) + "  " +
             FormatHalfSeconds(stop.lStopLength) + (rc == kStopAtEnd ? "  (to the end)" : "") +
             "\n";
    const std::uint32_t next =
        static_cast<std::uint32_t>(stop.lEnd) * 2 + (stop.lEnd_05sec != 0 ? 1 : 0) + 1;
    if (rc == kStopAtEnd || next <= search) {
      ++count;
      break;
    }
    search = next;
  }
  std::fprintf(io.out, "stops: %d\n%s", count, lines.c_str());
  return kExitOk;
}

// The first operation start or last operation end of the record file;
// "none" when it lists no such event.
int PrintEvent(const Output& io, const char* command, const char* key, const std::string& path,
               bool start) {
  MVRA_EVENT event{-1, 0};
  const std::int32_t rc = start ? MVRA_GetEvent_Start(path.c_str(), &event)
                                : MVRA_GetEvent_End(path.c_str(), &event);
  if (rc != 0) return LibraryFailure(io, command, "the events cannot be read", rc);
  std::fprintf(io.out, "%-14s %s\n", key,
               event.lEventTime == -1
                   ? "none"
                   : (FormatTime(event.lEventTime) + ", " + FormatDistance(event.lEventDistance))
                         .c_str());
  return kExitOk;
}

int Report(const Output& io, const char* command, const std::string& path,
           const MVRA_RANGE_TIME& range) {
  if (const std::int32_t rc = MVRA_DataExpand(path.c_str(), &range); rc != 0) {
    return LibraryFailure(io, command, "the record file cannot be decoded", rc);
  }
  std::fprintf(io.out, "record file: %s\n", path.c_str());
  OptData_BasicInfo basic{};
  if (const std::int32_t rc = MVRA_OptionDataRead(path.c_str()); rc != 0) {
    return LibraryFailure(io, command, "the basic info cannot be read", rc);
  }
  if (const std::int32_t rc = MVRA_GetOpt_BasicInfo(&basic); rc != 0) {
    return LibraryFailure(io, command, "the basic info cannot be read", rc);
  }
  PrintBasicInfo(io, basic);

  MVRA_EXPAND_INFO_TIME time{};
  MVRA_EXPAND_INFO_CREW crew{};
  std::int32_t distance = 0;
  if (const std::int32_t rc = MVRA_GetExpandDataInfo(&time, &crew, &distance); rc != 0) {
    return LibraryFailure(io, command, "the decoded data cannot be summed up", rc);
  }
  PrintSummary(io, time, crew, distance);

  MVRA_MAX_SPEED max{};
  if (const std::int32_t rc = MVRA_GetMaxSpeed(0, 0, &max); rc != 0) {
    return LibraryFailure(io, command, "the maximum speed cannot be found", rc);
  }
  std::fprintf(io.out, "maximum speed: %s at %s\n", FormatSpeed(max.lMaxSpd).c_str(),
               FormatTime(max.lMaxSpdTime, max.lMaxSpdTime05sec != 0).c_str());
  if (const int rc = PrintStops(io, command, ExtentOf(time).start); rc != kExitOk) return rc;
  if (const int rc = PrintEvent(io, command, "first start:", path, true); rc != kExitOk) return rc;
  return PrintEvent(io, command, "last end:", path, false);
}

}  // namespace

int RunReport(std::span<const std::string> args, const Output& io) {
  if (WantsHtmlReport(args)) return RunHtmlReport(args, io);
  const Command& self = *FindCommand("report");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one RECORDFILE expected");
  MVRA_RANGE_TIME range{};
  if (!ParseRange(parsed, &range, &error)) return UsageError(io, self, error);
  const std::string& path = parsed.positional[0];
  if (path.size() >= 260) return UsageError(io, self, "RECORDFILE is longer than 259 bytes");
  return WithLibrary(self.name, parsed, io,
                     [&](std::int32_t) { return Report(io, self.name, path, range); });
}

}  // namespace mvra::cli
