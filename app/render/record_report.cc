#include "app/render/record_report.h"

#include <cstdint>
#include <string>
#include <utility>

#include "app/render/basic_info_view.h"
#include "app/render/format.h"
#include "app/render/json.h"
#include "app/render/names.h"
#include "app/render/text.h"
#include "app/session/basic_info_fields.h"

namespace mvra::app {
namespace {

// "2024-04-01T08:00:00[.5]", the time form of the JSON output.
std::string IsoTime(std::int64_t seconds, bool half) {
  std::string t = FormatTime(seconds, half);
  t[10] = 'T';
  return t;
}

// The days the window touches, counted as the library counts them.
std::uint32_t Days(const RecordData& d) { return (d.end - d.start) / kHalfSecondsPerDay + 1; }

void Line(std::FILE* out, const char* key, const std::string& value) {
  std::fprintf(out, "  %-30s %s\n", key, value.c_str());
}

void PrintBasicInfo(std::FILE* out, const NoMatchTexts& no_match, const OptData_BasicInfo& b) {
  std::fprintf(out, "basic info (as stored in the record file)\n");
  Line(out, "read time:", b.lReadTime != 0 ? FormatTime(b.lReadTime) : "-");
  std::string driver =
      CodeNamed(b.lDriverCode, MasterNameOf(no_match, Master::kCrew, b.lDriverCode,
                                     FieldString(b.szDriverName, sizeof b.szDriverName),
                                     sizeof b.szDriverName));
  const std::string post = FieldString(b.szDriverPostName, sizeof b.szDriverPostName);
  if (!post.empty()) driver += " (" + ShowText(post) + ")";
  Line(out, "driver:", driver);
  Line(out, "share:", CodeNamed(b.lShareCode, FieldString(b.szShareName, sizeof b.szShareName)));
  Line(out, "car:", CodeNamed(b.lCarCode, MasterNameOf(no_match, Master::kCar, b.lCarCode,
                                               FieldString(b.szCarName, sizeof b.szCarName),
                                               sizeof b.szCarName)));
  Line(out, "operation:", FormatTime(b.lRecStartTime) + " to " + FormatTime(b.lRecEndTime));
  Line(out, "work days:", std::to_string(b.lWorkDayNum));
  Line(out, "work time:", FormatSeconds(b.lWorkTime));
  Line(out, "odometer:",
       FormatDistance(b.lRecStartDistance) + " to " + FormatDistance(b.lRecEndDistance));
  Line(out, "maximum speed:",
       FormatSpeed(b.lMaxSpd) + " at " + FormatTime(b.lMaxSpdTime, b.lMaxSpdTime05sec != 0));
  for (const BasicInfoField& f : BasicInfoFields()) {
    if (std::string(f.name).rfind("szEtcTollName", 0) != 0) continue;
    const std::string value = FieldValue(b, f);
    if (!value.empty()) Line(out, (std::string(f.name) + ":").c_str(), ShowText(value));
  }
}

void PrintDecoded(std::FILE* out, const NoMatchTexts& no_match, const RecordReport& r) {
  const RecordData& w = r.record;
  const MVRA_EXPAND_INFO_CREW& c = w.crew;
  std::fprintf(out, "%s\n",
               w.clipped ? "decoded data, the window asked for" : "decoded data, the whole record");
  Line(out, "start:", FormatPosition(w.start));
  Line(out, "end:", FormatPosition(w.end));
  Line(out, "recorded time:", FormatHalfSeconds(w.end - w.start));
  Line(out, "days:", std::to_string(Days(w)));
  Line(out, "driving time:", FormatHalfSeconds(w.driving_time) + " (vehicle moving)");
  Line(out, "running time:",
       FormatHalfSeconds(w.running_time) + " (stops of 10 min or more left out)");
  Line(out, "longest continuous driving:",
       w.longest.driving == 0 ? "-"
                              : FormatHalfSeconds(w.longest.driving) + " from " +
                                    FormatPosition(w.longest.start));
  // The decode names the driver and car of the first block of the card's
  // recording the file carries; the record's own are in its basic info.
  Line(out, "card's first driver:",
       CodeNamed(c.lDriverCode, MasterNameOf(no_match, Master::kCrew, c.lDriverCode,
                                      FieldString(c.szDriverName, sizeof c.szDriverName),
                                      sizeof c.szDriverName)));
  if (c.lShareCode != 0) {
    Line(out, "share:", CodeNamed(c.lShareCode, FieldString(c.szShareName, sizeof c.szShareName)));
  }
  Line(out, "card's first car:",
       CodeNamed(c.lCarCode, MasterNameOf(no_match, Master::kCar, c.lCarCode,
                                   FieldString(c.szCarName, sizeof c.szCarName),
                                   sizeof c.szCarName)));
  Line(out, "distance:", FormatDistance(w.distance) + (w.clipped ? " (driven in the window)" : ""));
  if (w.day24) {
    Line(out, "engine:", "no engine data (a day record of 24-hour data holds speed and distance)");
  } else if (!w.has_engine) {
    Line(out, "engine:", "no engine revolutions recorded");
  }
}

void JsonCrew(JsonWriter& json, const char* key, std::int32_t code, const char* name,
              std::size_t width) {
  json.Key(key).BeginObject();
  json.Field("code", static_cast<std::int64_t>(code));
  json.Key("name").Text(FieldString(name, width));
  json.EndObject();
}

}  // namespace

void PrintRecordReport(std::FILE* out, const NoMatchTexts& no_match, const RecordReport& r) {
  const RecordData& w = r.record;
  std::fprintf(out, "record file: %s\n", ShowPath(w.path).c_str());
  PrintBasicInfo(out, no_match, w.info);
  PrintDecoded(out, no_match, r);
  std::fprintf(out, "maximum speed: %s at %s\n", FormatSpeed(w.max.speed).c_str(),
               FormatPosition(w.max.at).c_str());
  std::fprintf(out, "stops: %zu (of %u min or more)\n", w.stops.size(), w.stop_minutes);
  for (const rules::Stop& s : w.stops) {
    std::fprintf(out, "  %s to %s  %s%s\n", FormatPosition(s.start).c_str(),
                 FormatPosition(s.end).c_str(), FormatHalfSeconds(s.end - s.start + 1).c_str(),
                 s.to_end ? "  (to the end)" : "");
  }
  std::fprintf(out, "card recording the file came from:\n");
  for (const auto& [key, e] : {std::pair{"first start:", &r.first_start},
                               std::pair{"last end:", &r.last_end}}) {
    std::fprintf(out, "%-14s %s\n", key,
                 !e->found ? "none"
                           : (FormatTime(e->event.lEventTime) + ", " +
                              FormatDistance(e->event.lEventDistance))
                                 .c_str());
  }
}

void PrintRecordReportJson(std::FILE* out, const RecordReport& r) {
  const RecordData& w = r.record;
  JsonWriter json;
  json.BeginObject();
  json.PathField("file", w.path);
  BasicInfoJson(json, w.info);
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
  std::fputs(json.str().c_str(), out);
}

}  // namespace mvra::app
