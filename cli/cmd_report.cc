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

struct Event {
  bool found = false;
  MVRA_EVENT event{-1, 0};
};

struct ReportData {
  RecordData record;
  Event first_start, last_end;
};

// The days the window touches, counted as the library counts them.
std::uint32_t Days(const RecordData& d) { return (d.end - d.start) / kHalfSecondsPerDay + 1; }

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
  const RecordData& w = r.record;
  const MVRA_EXPAND_INFO_CREW& c = w.crew;
  std::fprintf(io.out, "%s\n",
               w.clipped ? "decoded data, the window asked for" : "decoded data, the whole record");
  Line(io, "start:", FormatPosition(w.start));
  Line(io, "end:", FormatPosition(w.end));
  Line(io, "recorded time:", FormatHalfSeconds(w.end - w.start));
  Line(io, "days:", std::to_string(Days(w)));
  Line(io, "driving time:", FormatHalfSeconds(w.driving_time) + " (vehicle moving)");
  Line(io, "running time:",
       FormatHalfSeconds(w.running_time) + " (stops of 10 min or more left out)");
  Line(io, "longest continuous driving:",
       w.longest.driving == 0 ? "-"
                              : FormatHalfSeconds(w.longest.driving) + " from " +
                                    FormatPosition(w.longest.start));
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
  Line(io, "distance:", FormatDistance(w.distance) + (w.clipped ? " (driven in the window)" : ""));
  if (w.day24) {
    Line(io, "engine:", "no engine data (a day record of 24-hour data holds speed and distance)");
  } else if (!w.has_engine) {
    Line(io, "engine:", "no engine revolutions recorded");
  }
}

void PrintTable(const Output& io, const ReportData& r) {
  const RecordData& w = r.record;
  std::fprintf(io.out, "record file: %s\n", ShowPath(w.path).c_str());
  PrintBasicInfo(io, w.info);
  PrintDecoded(io, r);
  std::fprintf(io.out, "maximum speed: %s at %s\n", FormatSpeed(w.max.speed).c_str(),
               FormatPosition(w.max.at).c_str());
  std::fprintf(io.out, "stops: %zu (of %u min or more)\n", w.stops.size(), w.stop_minutes);
  for (const rules::Stop& s : w.stops) {
    std::fprintf(io.out, "  %s to %s  %s%s\n", FormatPosition(s.start).c_str(),
                 FormatPosition(s.end).c_str(), FormatHalfSeconds(s.end - s.start + 1).c_str(),
                 s.to_end ? "  (to the end)" : "");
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
  const RecordData& w = r.record;
  JsonWriter json;
  json.BeginObject();
  json.PathField("file", w.path);
  json.Key("basic_info").BeginObject();
  for (const BasicInfoField& f : BasicInfoFields()) {
    json.Key(f.name);
    if (f.kind == FieldKind::kText) {
      json.Text(FieldValue(w.info, f));
    } else {
      json.Number(std::stoll(FieldValue(w.info, f)));
    }
  }
  json.EndObject();
  json.Key("summary").BeginObject();
  json.Field("window", w.clipped);
  json.Field("start", FormatIsoPosition(w.start));
  json.Field("end", FormatIsoPosition(w.end));
  json.Key("recorded_time_s").Fixed(std::int64_t{w.end - w.start} * 5, 1);
  json.Field("days", static_cast<std::int64_t>(Days(w)));
  json.Key("driving_time_s").Fixed(std::int64_t{w.driving_time} * 5, 1);
  json.Key("running_time_s").Fixed(std::int64_t{w.running_time} * 5, 1);
  json.Key("longest_continuous_driving_s").Fixed(std::int64_t{w.longest.driving} * 5, 1);
  json.Key("longest_continuous_driving_start");
  if (w.longest.driving == 0) {
    json.Null();
  } else {
    json.Text(FormatIsoPosition(w.longest.start));
  }
  JsonCrew(json, "card_first_driver", w.crew.lDriverCode, w.crew.szDriverName,
           sizeof w.crew.szDriverName);
  JsonCrew(json, "share", w.crew.lShareCode, w.crew.szShareName, sizeof w.crew.szShareName);
  JsonCrew(json, "card_first_car", w.crew.lCarCode, w.crew.szCarName, sizeof w.crew.szCarName);
  json.Key("distance_km").Fixed(w.distance, 2);
  json.Field("engine_data", w.has_engine);
  json.Field("day_record", w.day24);
  json.EndObject();
  json.Key("max_speed").BeginObject();
  json.Key("kmh").Fixed(w.max.speed, 1);
  json.Field("at", FormatIsoPosition(w.max.at));
  json.EndObject();
  json.Field("stop_minutes", static_cast<std::int64_t>(w.stop_minutes));
  json.Key("stops").BeginArray();
  for (const rules::Stop& s : w.stops) {
    json.BeginObject();
    json.Field("start", FormatIsoPosition(s.start));
    json.Field("end", FormatIsoPosition(s.end));
    json.Key("seconds").Fixed(std::int64_t{s.end - s.start + 1} * 5, 1);
    json.Field("to_the_end", s.to_end);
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
  if (const int rc = DecodeForCommand(io, command, path, range, DecodeOptions{}, &r.record);
      rc != kExitOk) {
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
