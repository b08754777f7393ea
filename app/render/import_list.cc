#include "app/render/import_list.h"

#include <cstdio>

#include "app/render/check_report.h"
#include "app/render/json.h"
#include "app/render/names.h"
#include "app/render/text.h"

namespace mvra::app {
namespace {

void PrintList(const Output& io, const char* title, const std::vector<std::string>& paths) {
  std::fprintf(io.out, "%s: %zu\n", title, paths.size());
  for (const std::string& p : paths) std::fprintf(io.out, "%s\n", ShowPath(p).c_str());
}

// A driver's name as the summary gives it: its name today, or that the
// crew master lacks it (the library's no-match text said in words).
std::string SummaryName(const NoMatchTexts& no_match, const CrewName& d) {
  return d.name.empty() ? std::string("(not in the crew master)")
                        : MasterNameOf(no_match, Master::kCrew, d.code, d.name,
                                       sizeof OptData_BasicInfo::szDriverName);
}

std::string DriverShown(const NoMatchTexts& no_match, const CrewName& d) {
  return CodeNamed(d.code, SummaryName(no_match, d));
}

// The name as the text names it, so that a page or script shows what the
// clerk reads on the terminal.
void CrewJson(JsonWriter& json, const NoMatchTexts& no_match, const CrewName& d) {
  json.BeginObject().Field("code", std::int64_t{d.code}).Key("name");
  json.Text(SummaryName(no_match, d));
  json.EndObject();
}

void PrintSummary(const Output& io, const ImportSummary& s, const NoMatchTexts& no_match) {
  if (s.from_card) {
    std::fprintf(io.out, "card: driver %s\n", DriverShown(no_match, s.card_driver).c_str());
  }
  std::string drivers;
  for (const CrewName& d : s.drivers) {
    drivers += (drivers.empty() ? "" : ", ") + DriverShown(no_match, d);
  }
  std::fprintf(io.out, "drivers: %s\n", drivers.empty() ? "none" : drivers.c_str());
  std::string days;
  for (const std::string& d : s.days) days += (days.empty() ? "" : " ") + d;
  std::fprintf(io.out, "days: %s\n", days.c_str());
  std::fprintf(io.out, "records: %zu operation%s, %zu day file%s\n", s.operations.size(),
               s.operations.size() == 1 ? "" : "s", s.day_files.size(),
               s.day_files.size() == 1 ? "" : "s");
  std::fprintf(io.out, "older copies: %zu replaced (removed), %zu kept (edited by hand)\n",
               s.replaced.size(), s.kept.size());
  for (const Duplicate& d : s.set_aside) {
    std::fprintf(io.out, "set aside: %s holds the same operation as %s (%s)\n",
                 ShowPath(d.set_aside).c_str(), ShowPath(d.counted).c_str(),
                 d.counted_edited ? "edited by hand, it counts" : "it counts");
  }
  PrintFindingRows(io.out, no_match, s.findings);
}

void SummaryJson(JsonWriter& json, const NoMatchTexts& no_match, const ImportSummary& s) {
  json.Key("card");
  if (s.from_card) {
    json.BeginObject().Key("driver");
    CrewJson(json, no_match, s.card_driver);
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("drivers").BeginArray();
  for (const CrewName& d : s.drivers) CrewJson(json, no_match, d);
  json.EndArray();
  json.Key("days").BeginArray();
  for (const std::string& d : s.days) json.Text(d);
  json.EndArray();
  json.Key("operations").BeginArray();
  for (const std::string& p : s.operations) json.Path(p);
  json.EndArray();
  json.Key("day_files").BeginArray();
  for (const std::string& p : s.day_files) json.Path(p);
  json.EndArray();
  json.Key("set_aside").BeginArray();
  for (const Duplicate& d : s.set_aside) {
    json.BeginObject().PathField("file", d.set_aside).PathField("counted", d.counted);
    json.Field("counted_edited", d.counted_edited).EndObject();
  }
  json.EndArray();
  FindingsJson(json, s.findings);
  json.Key("unreadable").BeginArray();
  for (const Unreadable& u : s.left_out.unreadable) {
    json.BeginObject().PathField("file", u.file).Field("status", std::int64_t{u.status});
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace

void PrintImportOutcome(const Output& io, const ImportOutcome& o, const ImportSummary* summary,
                        const NoMatchTexts& no_match, std::int32_t status, bool as_json) {
  if (as_json) {
    JsonWriter json;
    json.BeginObject();
    json.Field("status", static_cast<std::int64_t>(status));
    json.Key("saved").BeginArray();
    for (const std::string& p : o.saved) json.Path(p);
    json.EndArray();
    json.Field("listed", static_cast<std::int64_t>(o.listed));
    json.Key("replaced").BeginArray();
    for (const std::string& p : o.replaced) json.Path(p);
    json.EndArray();
    json.Key("kept").BeginArray();
    for (const std::string& p : o.kept) json.Path(p);
    json.EndArray();
    SummaryJson(json, no_match, summary != nullptr ? *summary : ImportSummary{});
    json.EndObject();
    std::fputs(json.str().c_str(), io.out);
    return;
  }
  if (summary != nullptr) PrintSummary(io, *summary, no_match);
  std::fprintf(io.out, "saved files: %zu\n", o.saved.size());
  if (summary != nullptr) {
    PrintList(io, "operation files", summary->operations);
    PrintList(io, "day files", summary->day_files);
  } else {
    for (const std::string& p : o.saved) std::fprintf(io.out, "%s\n", ShowPath(p).c_str());
  }
  if (!o.replaced.empty()) PrintList(io, "older copies replaced (removed)", o.replaced);
  if (!o.kept.empty()) PrintList(io, "older copies kept (edited by hand)", o.kept);
}

}  // namespace mvra::app
