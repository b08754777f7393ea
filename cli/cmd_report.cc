// mvra report RECORDFILE [--from T] [--to T] [--json]: decodes one record
// file and prints what the library tells about it: the basic info stored
// in the file, the figures of the decoded data (of the window when one is
// given), the maximum speed, the stops and the first start and last end of
// the card's recording the file came from.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/session/basic_info_fields.h"
#include "command.h"
#include "app/options/range.h"
#include "app/session/expansion.h"
#include "app/render/format.h"
#include "app/render/json.h"
#include "app/render/html_report.h"
#include "app/session/library.h"
#include "mvra.h"
#include "app/render/text.h"

namespace mvra::cli {
namespace {

constexpr const char* kOptions[] = {kFromOption, kToOption, kIniOption, kLogOption};
constexpr const char* kFlags[] = {kJsonFlag};
constexpr std::int32_t kStopFound = 0;
constexpr std::int32_t kStopAtEnd = 7;     // the stop runs to the end of the data
constexpr std::int32_t kNoStop = 10;
constexpr std::int32_t kStopsAtLeastStopTime = 2;
constexpr int kMaxStops = 100000;  // bounds the walk whatever the library answers

std::string FieldText(const char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return std::string(field, n);
}

// A code with its name beside it (names are code page 932 from the file or
// the masters).
std::string Crew(std::int32_t code, const std::string& name) {
  char text[16];
  std::snprintf(text, sizeof text, "%08d", static_cast<int>(code));
  return name.empty() ? text : std::string(text) + " " + ShowText(name);
}

// "2024-04-01T08:00:00[.5]", the time form of the JSON output.
std::string IsoTime(std::int64_t seconds, bool half) {
  std::string t = FormatTime(seconds, half);
  t[10] = 'T';
  return t;
}

struct Stop {
  MVRA_STOP_TIME stop;
  bool at_end;
};

struct Event {
  bool found = false;
  MVRA_EVENT event{-1, 0};
};

struct ReportData {
  std::string path;
  OptData_BasicInfo basic{};
  DecodedWindow decoded;
  MVRA_MAX_SPEED max{};
  std::int32_t stop_minutes = 0;
  std::vector<Stop> stops;
  Event first_start, last_end;
};

void Line(const Output& io, const char* key, const std::string& value) {
  std::fprintf(io.out, "  %-30s %s\n", key, value.c_str());
}

void PrintBasicInfo(const Output& io, const OptData_BasicInfo& b) {
  std::fprintf(io.out, "basic info (as stored in the record file)\n");
  Line(io, "read time:", b.lReadTime != 0 ? FormatTime(b.lReadTime) : "-");
  std::string driver =
      Crew(b.lDriverCode, MasterName(Master::kCrew, b.lDriverCode,
                                     FieldText(b.szDriverName, sizeof b.szDriverName),
                                     sizeof b.szDriverName));
  const std::string post = FieldText(b.szDriverPostName, sizeof b.szDriverPostName);
  if (!post.empty()) driver += " (" + ShowText(post) + ")";
  Line(io, "driver:", driver);
  Line(io, "share:", Crew(b.lShareCode, FieldText(b.szShareName, sizeof b.szShareName)));
  Line(io, "car:", Crew(b.lCarCode, MasterName(Master::kCar, b.lCarCode,
                                               FieldText(b.szCarName, sizeof b.szCarName),
                                               sizeof b.szCarName)));
  Line(io, "operation:", FormatTime(b.lRecStartTime) + " to " + FormatTime(b.lRecEndTime));
  Line(io, "work days:", std::to_string(b.lWorkDayNum));
  Line(io, "work time:", FormatSeconds(b.lWorkTime));
  Line(io, "odometer:",
       FormatDistance(b.lRecStartDistance) + " to " + FormatDistance(b.lRecEndDistance));
  Line(io, "maximum speed:",
       FormatSpeed(b.lMaxSpd) + " at " + FormatTime(b.lMaxSpdTime, b.lMaxSpdTime05sec != 0));
  for (const BasicInfoField& f : BasicInfoFields()) {
    if (std::string(f.name).rfind("szEtcTollName", 0) != 0) continue;
    const std::string value = FieldValue(b, f);
    if (!value.empty()) Line(io, (std::string(f.name) + ":").c_str(), ShowText(value));
  }
}

void PrintDecoded(const Output& io, const ReportData& r) {
  const DecodedWindow& w = r.decoded;
  const MVRA_EXPAND_INFO_TIME& t = w.time;
  const MVRA_EXPAND_INFO_CREW& c = w.crew;
  std::fprintf(io.out, "%s\n",
               w.clipped ? "decoded data, the window asked for" : "decoded data, the whole record");
  Line(io, "start:", FormatTime(t.lStart, t.lStart_05sec != 0));
  Line(io, "end:", FormatTime(t.lEnd, t.lEnd_05sec != 0));
  Line(io, "recorded time:", FormatHalfSeconds(t.lRecTime));
  Line(io, "days:", std::to_string(t.lDrvDay));
  Line(io, "driving time:", FormatHalfSeconds(t.lRunTime) + " (breaks of 10 min or more left out)");
  Line(io, "longest continuous driving:",
       FormatSeconds(t.lContRunTime) + " from " +
           FormatTime(t.lContRunStart, t.lContRunStart_05sec != 0));
  // The decode names the driver and car of the first block of the card's
  // recording the file carries; the record's own are in its basic info.
  Line(io, "card's first driver:",
       Crew(c.lDriverCode, MasterName(Master::kCrew, c.lDriverCode,
                                      FieldText(c.szDriverName, sizeof c.szDriverName),
                                      sizeof c.szDriverName)));
  if (c.lShareCode != 0) {
    Line(io, "share:", Crew(c.lShareCode, FieldText(c.szShareName, sizeof c.szShareName)));
  }
  Line(io, "card's first car:",
       Crew(c.lCarCode, MasterName(Master::kCar, c.lCarCode,
                                   FieldText(c.szCarName, sizeof c.szCarName),
                                   sizeof c.szCarName)));
  Line(io, "distance:",
       FormatDistance(r.decoded.distance) + (w.clipped ? " (driven in the window)" : ""));
  if (w.day_record) {
    Line(io, "engine:", "no engine data (a day record of 24-hour data holds speed and distance)");
  } else if (!w.engine) {
    Line(io, "engine:", "no engine revolutions recorded");
  }
}

void PrintTable(const Output& io, const ReportData& r) {
  std::fprintf(io.out, "record file: %s\n", ShowPath(r.path).c_str());
  PrintBasicInfo(io, r.basic);
  PrintDecoded(io, r);
  std::fprintf(io.out, "maximum speed: %s at %s\n", FormatSpeed(r.max.lMaxSpd).c_str(),
               FormatTime(r.max.lMaxSpdTime, r.max.lMaxSpdTime05sec != 0).c_str());
  std::fprintf(io.out, "stops: %zu (of %d min or more)\n", r.stops.size(),
               static_cast<int>(r.stop_minutes));
  for (const Stop& s : r.stops) {
    std::fprintf(io.out, "  %s to %s  %s%s\n",
                 FormatTime(s.stop.lStart, s.stop.lStart_05sec != 0).c_str(),
                 FormatTime(s.stop.lEnd, s.stop.lEnd_05sec != 0).c_str(),
                 FormatHalfSeconds(s.stop.lStopLength).c_str(), s.at_end ? "  (to the end)" : "");
  }
  std::fprintf(io.out, "card recording the file came from:\n");
  for (const auto& [key, e] : {std::pair{"first start:", &r.first_start},
                               std::pair{"last end:", &r.last_end}}) {
    std::fprintf(io.out, "%-14s %s\n", key,
                 !e->found ? "none"
                           : (FormatTime(e->event.lEventTime) + ", " +
                              FormatDistance(e->event.lEventDistance))
                                 .c_str());
  }
}

void JsonCrew(JsonWriter& json, const char* key, std::int32_t code, const char* name,
              std::size_t width) {
  json.Key(key).BeginObject();
  json.Field("code", static_cast<std::int64_t>(code));
  json.Key("name").Text(FieldText(name, width));
  json.EndObject();
}

void PrintJson(const Output& io, const ReportData& r) {
  const DecodedWindow& w = r.decoded;
  const MVRA_EXPAND_INFO_TIME& t = w.time;
  JsonWriter json;
  json.BeginObject();
  json.PathField("file", r.path);
  json.Key("basic_info").BeginObject();
  for (const BasicInfoField& f : BasicInfoFields()) {
    json.Key(f.name);
    if (f.kind == FieldKind::kText) {
      json.Text(FieldValue(r.basic, f));
    } else {
      json.Number(std::stoll(FieldValue(r.basic, f)));
    }
  }
  json.EndObject();
  json.Key("summary").BeginObject();
  json.Field("window", w.clipped);
  json.Field("start", IsoTime(t.lStart, t.lStart_05sec != 0));
  json.Field("end", IsoTime(t.lEnd, t.lEnd_05sec != 0));
  json.Key("recorded_seconds").Fixed(std::int64_t{t.lRecTime} * 5, 1);
  json.Field("days", static_cast<std::int64_t>(t.lDrvDay));
  json.Key("driving_seconds").Fixed(std::int64_t{t.lRunTime} * 5, 1);
  json.Field("longest_continuous_driving_seconds", static_cast<std::int64_t>(t.lContRunTime));
  json.Field("longest_continuous_driving_start",
             IsoTime(t.lContRunStart, t.lContRunStart_05sec != 0));
  JsonCrew(json, "card_first_driver", w.crew.lDriverCode, w.crew.szDriverName,
           sizeof w.crew.szDriverName);
  JsonCrew(json, "share", w.crew.lShareCode, w.crew.szShareName, sizeof w.crew.szShareName);
  JsonCrew(json, "card_first_car", w.crew.lCarCode, w.crew.szCarName, sizeof w.crew.szCarName);
  json.Key("distance_km").Fixed(w.distance, 2);
  json.Field("engine_data", w.engine);
  json.Field("day_record", w.day_record);
  json.EndObject();
  json.Key("max_speed").BeginObject();
  json.Key("kmh").Fixed(r.max.lMaxSpd, 1);
  json.Field("at", IsoTime(r.max.lMaxSpdTime, r.max.lMaxSpdTime05sec != 0));
  json.EndObject();
  json.Field("stop_minutes", static_cast<std::int64_t>(r.stop_minutes));
  json.Key("stops").BeginArray();
  for (const Stop& s : r.stops) {
    json.BeginObject();
    json.Field("start", IsoTime(s.stop.lStart, s.stop.lStart_05sec != 0));
    json.Field("end", IsoTime(s.stop.lEnd, s.stop.lEnd_05sec != 0));
    json.Key("seconds").Fixed(std::int64_t{s.stop.lStopLength} * 5, 1);
    json.Field("to_the_end", s.at_end);
    json.EndObject();
  }
  json.EndArray();
  for (const auto& [key, e] : {std::pair{"first_start", &r.first_start},
                               std::pair{"last_end", &r.last_end}}) {
    json.Key(key);
    if (!e->found) {
      json.Null();
      continue;
    }
    json.BeginObject();
    json.Field("time", IsoTime(e->event.lEventTime, false));
    json.Key("odometer_km").Fixed(e->event.lEventDistance, 2);
    json.EndObject();
  }
  json.EndObject();
  std::fputs(json.str().c_str(), io.out);
}

// Walks the stops from the start of the decoded data: each search starts
// after the stop found before. Only stops of at least the StopTime setting
// are listed, also at the end of the data.
int FindStops(const Output& io, const char* command, std::uint32_t start,
              std::vector<Stop>* stops) {
  std::uint32_t search = start;
  for (int count = 0; count < kMaxStops; ++count) {
    MVRA_STOP_TIME stop{};
    const std::int32_t rc =
        MVRA_GetStopTime(static_cast<std::int32_t>(search / 2), static_cast<std::int32_t>(search % 2),
                         kStopsAtLeastStopTime, &stop);
    if (rc == kNoStop) break;
    if (rc != kStopFound && rc != kStopAtEnd) {
      return LibraryFailure(io, command, "the stop search failed", rc);
    }
    if (stop.lStopLength <= 0) break;  // a search before the data finds nothing
    stops->push_back({stop, rc == kStopAtEnd});
    const std::uint32_t next =
        static_cast<std::uint32_t>(stop.lEnd) * 2 + (stop.lEnd_05sec != 0 ? 1 : 0) + 1;
    if (rc == kStopAtEnd || next <= search) break;
    search = next;
  }
  return kExitOk;
}

// The first operation start or last operation end of the record file.
int FindEvent(const Output& io, const char* command, const std::string& path, bool start,
              Event* out) {
  const std::int32_t rc = start ? MVRA_GetEvent_Start(path.c_str(), &out->event)
                                : MVRA_GetEvent_End(path.c_str(), &out->event);
  if (rc != 0) return RecordFailure(io, command, path, "the events cannot be read", rc);
  out->found = out->event.lEventTime != -1;
  return kExitOk;
}

int Report(const Output& io, const char* command, const std::string& path,
           const MVRA_RANGE_TIME& range, bool as_json) {
  ReportData r;
  r.path = path;
  r.stop_minutes = StopTimeSetting();
  if (const std::int32_t rc = MVRA_OptionDataRead(path.c_str()); rc != 0) {
    return RecordFailure(io, command, path, "the basic info cannot be read", rc);
  }
  if (const std::int32_t rc = MVRA_GetOpt_BasicInfo(&r.basic); rc != 0) {
    return RecordFailure(io, command, path, "the basic info cannot be read", rc);
  }
  if (const int rc = DecodeWindow(io, command, path, range, &r.decoded); rc != kExitOk) return rc;
  if (const std::int32_t rc = MVRA_GetMaxSpeed(0, 0, &r.max); rc != 0) {
    return LibraryFailure(io, command, "the maximum speed cannot be found", rc);
  }
  if (const int rc = FindStops(io, command, r.decoded.extent.start, &r.stops); rc != kExitOk) {
    return rc;
  }
  if (const int rc = FindEvent(io, command, path, true, &r.first_start); rc != kExitOk) return rc;
  if (const int rc = FindEvent(io, command, path, false, &r.last_end); rc != kExitOk) return rc;
  if (as_json) {
    PrintJson(io, r);
  } else {
    PrintTable(io, r);
  }
  return kExitOk;
}

}  // namespace

int RunHtmlReport(std::span<const std::string> args, const Output& io);
bool WantsHtmlReport(std::span<const std::string> args);

int RunReport(std::span<const std::string> args, const Output& io) {
  if (WantsHtmlReport(args)) return RunHtmlReport(args, io);
  const Command& self = *FindCommand("report");
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kOptions, &parsed, &error, kFlags)) return UsageError(io, self, error);
  if (parsed.positional.size() != 1) return UsageError(io, self, "one RECORDFILE expected");
  MVRA_RANGE_TIME range{};
  if (!ParseRange(parsed, &range, &error)) return UsageError(io, self, error);
  const std::string& path = parsed.positional[0];
  if (path.size() >= MVRA_MAX_PATH) {
    return UsageError(io, self, "RECORDFILE is longer than 259 bytes");
  }
  const bool as_json = parsed.HasFlag(kJsonFlag);
  return WithLibrary(self.name, parsed, io,
                     [&](std::int32_t) { return Report(io, self.name, path, range, as_json); });
}

}  // namespace mvra::cli
