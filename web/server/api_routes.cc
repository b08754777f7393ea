// The routes under /api/v1/: each reads and checks its request, posts the
// core's work to the library thread and answers the documents the CLI's
// --json prints (list, check, report, basic-info, card, import), with a
// status a script can act on.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/card/card_init.h"
#include "app/card/card_read.h"
#include "app/card/image_restore.h"
#include "app/card/saved_images.h"
#include "app/catalog/catalog.h"
#include "app/catalog/catalog_sync.h"
#include "app/catalog/fleet_read.h"
#include "app/catalog/fleet_rows.h"
#include "app/catalog/listing.h"
#include "app/catalog/rule_cache.h"
#include "app/options/range.h"
#include "app/output/output_writer.h"
#include "app/output/say.h"
#include "app/render/basic_info_view.h"
#include "app/render/card_view.h"
#include "app/render/check_report.h"
#include "app/render/format.h"
#include "app/render/import_list.h"
#include "app/render/json.h"
#include "app/render/maintenance_view.h"
#include "app/render/text.h"
#include "app/render/period_view.h"
#include "app/render/record_list.h"
#include "app/render/record_report.h"
#include "app/rules/periods.h"
#include "app/rules/record_check.h"
#include "app/session/basic_info_edit.h"
#include "app/session/basic_info_fields.h"
#include "app/session/expansion.h"
#include "app/session/import_outcome.h"
#include "app/session/import_summary.h"
#include "app/session/library.h"
#include "app/session/name_refresh.h"
#include "app/session/record_archive.h"
#include "app/session/record_busy.h"
#include "app/session/record_events.h"
#include "app/session/record_set.h"
#include "mvra.h"
#include "web/server/period_work.h"
#include "web/server/series_points.h"
#include "web/server/service.h"

namespace mvra::web {
namespace {

using app::Output;
using app::ParsedArgs;
using json = nlohmann::json;

constexpr const char* kCommand = "serve";
constexpr std::size_t kDefaultPoints = 2000;
constexpr long long kMostPoints = 100000;

// The messages of a call, without the "mvra serve: " each line starts
// with, as one text.
std::string Message(const std::string& err) {
  const std::string lead = std::string("mvra ") + kCommand + ": ";
  std::string text;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    std::string line = err.substr(at, end - at);
    if (line.rfind(lead, 0) == 0) line = line.substr(lead.size());
    if (!line.empty()) text += (text.empty() ? "" : "\n") + line;
    at = end + 1;
  }
  return text;
}

Response Failed(const Captured& c, int status = 500) {
  const std::string message = Message(c.err);
  return Response::Error(status, message.empty() ? "the call failed" : message);
}

// The document a captured piece of work printed: as it is when the work
// went through; when only part of it did, the document (which says what
// was done) with the error that stopped the rest, as 500.
Response DocumentOf(const Captured& c) {
  if (c.out.empty()) return Failed(c);
  if (c.exit == app::kExitOk) return Response::Json(c.out);
  json doc = json::parse(c.out, nullptr, false);
  if (doc.is_discarded()) return Failed(c);
  doc["error"] = Message(c.err);
  return Response::Json(doc.dump(2) + "\n", 500);
}

// The query of `request` as the options of a command: each name must be
// one of `allowed`, and becomes "--NAME VALUE". The settings file is the
// server's.
bool QueryArgs(const Request& request, Context& context,
               std::initializer_list<const char*> allowed, ParsedArgs* parsed, Response* error) {
  for (const auto& [name, value] : request.query) {
    bool known = false;
    for (const char* a : allowed) known = known || name == a;
    if (!known) {
      *error = Response::Error(400, "unknown query parameter " + name);
      return false;
    }
    if (!value.empty()) parsed->options["--" + name] = value;
  }
  parsed->options[app::kIniOption] = context.settings().ini;
  return true;
}

// The JSON object of the request's body. Answers 415 for another content
// type (a form of another site cannot send JSON), 400 for a body that is
// not a JSON object or holds a name not in `fields`.
bool JsonBody(const Request& request, std::initializer_list<const char*> fields, json* body,
              Response* error, bool may_be_empty = false) {
  if (may_be_empty && request.body.empty()) {
    *body = json::object();
    return true;
  }
  const auto type = request.headers.find("content-type");
  if (type == request.headers.end() || type->second.rfind("application/json", 0) != 0) {
    *error = Response::Error(415, "the body must be JSON (Content-Type: application/json)");
    return false;
  }
  *body = json::parse(request.body, nullptr, /*allow_exceptions=*/false);
  if (body->is_discarded()) {
    *error = Response::Error(400, "the body is not well-formed JSON");
    return false;
  }
  if (!body->is_object()) {
    *error = Response::Error(400, "the body must be a JSON object");
    return false;
  }
  if (fields.size() == 0) return true;
  for (const auto& [name, value] : body->items()) {
    bool known = false;
    for (const char* f : fields) known = known || name == f;
    if (!known) {
      *error = Response::Error(400, "unknown field " + name, name);
      return false;
    }
  }
  return true;
}

bool SlotOf(const Request& request, int* slot, Response* error) {
  const std::string& s = request.Param("slot");
  if (s != "1" && s != "2") {
    *error = Response::Error(400, "the slot is 1 or 2");
    return false;
  }
  *slot = s[0] - '0';
  return true;
}

// The catalog's place and the folder imports put record files in, for
// the server's settings file.
app::CatalogPlace PlaceOf(Context& context) {
  ParsedArgs parsed;
  parsed.options[app::kIniOption] = context.settings().ini;
  return app::CatalogPlaceOf(parsed);
}

// Makes the id table again from the record files below the data folder.
void RefreshIds(Service& service, Context& context) {
  std::vector<std::string> paths;
  bool read = false;
  const app::CatalogPlace place = PlaceOf(context);
  (void)context.Capture([&](const Output& io, std::int32_t) {
    const FolderSnapshot* snapshot = context.catalog().Current(io, kCommand, place);
    if (snapshot == nullptr) return app::kExitFailure;
    for (const app::RecordFile& f : snapshot->files) paths.push_back(f.path);
    read = true;
    return app::kExitOk;
  });
  if (read) service.ids().Reset(paths);
}

// The record file of the request's {id}: 400 for what is not an id, 404
// for an id of no record file.
bool RecordOf(Service& service, const Request& request, Context& context, std::string* path,
              Response* error) {
  const std::string& id = request.Param("id");
  if (!IsRecordId(id)) {
    *error = Response::Error(400, "a record id is 16 hex digits (from GET /api/v1/records)");
    return false;
  }
  if (context.RecordPath(id, path)) return true;
  RefreshIds(service, context);
  if (context.RecordPath(id, path)) return true;
  *error = Response::Error(404, "no record file has the id " + id);
  return false;
}

Response Login(Service& service, const Request& request) {
  json body;
  Response error;
  if (!JsonBody(request, {"user", "password"}, &body, &error)) return error;
  if (!body.contains("user") || !body["user"].is_string() || !body.contains("password") ||
      !body["password"].is_string()) {
    return Response::Error(400, "the body is {\"user\": NAME, \"password\": PASSWORD}");
  }
  const std::string user = body["user"].get<std::string>();
  const std::string password = body["password"].get<std::string>();
  const Clock::time_point now = Clock::now();
  if (const std::chrono::seconds wait = service.throttle().Wait(user, request.client_address, now);
      wait.count() > 0) {
    Response r = Response::Error(429, "too many failed logins; wait " +
                                          std::to_string(wait.count()) + " s and try again");
    r.headers.emplace_back("Retry-After", std::to_string(wait.count()));
    return r;
  }
  if (!CheckLogin(service.admins(), user, password)) {
    service.throttle().Failed(user, request.client_address, now);
    return Response::Error(401, "wrong name or password");
  }
  service.throttle().Succeeded(user, request.client_address);
  const auto created = service.sessions().Create(user, now);
  if (!created) return Response::Error(500, "no session token could be made (the OS's random source failed)");
  json answer = {{"user", user}, {"csrf", created->second.csrf}};
  Response r = Response::Json(answer.dump() + "\n");
  r.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + created->first +
                                           "; HttpOnly; SameSite=Strict; Path=/");
  return r;
}

Response Logout(Service& service, const Request& request) {
  const auto it = request.headers.find("cookie");
  if (it != request.headers.end()) service.sessions().End(CookieValue(it->second, kSessionCookie));
  Response r = Response::Json("{\"logged_out\": true}\n");
  r.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) +
                                           "=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0");
  return r;
}

// The request's office=: "" when not given (this office's own records,
// as without a server), else "all" or an office's name. 400 for a name
// that cannot be one, or without a catalog server.
bool OfficeOf(const Request& request, Context& context, std::string* office, Response* error) {
  *office = request.Query("office");
  if (office->empty()) return true;
  if (!context.settings().catalog_server) {
    *error = Response::Error(400, "office needs a catalog server: set [Catalog] Server= in the "
                                  "settings file", "office");
    return false;
  }
  if (*office != "all" && !app::IsOfficeName(*office)) {
    *error = Response::Error(400, "office is all or an office's name (letters, digits, '-', '_' "
                                  "and '.')", "office");
    return false;
  }
  return true;
}

// Every office's rows from the catalog server, as the office filter asks
// for them (`office` "all" for every office); the server's failure said
// on err.
int ReadOffices(const Output& io, Context& context, const app::ListFilter& filter,
                const std::string& office, app::FleetRows* fleet, app::FleetListing* listing) {
  if (const int rc = app::ReadFleetFor(io, kCommand, context.settings().ini, fleet);
      rc != app::kExitOk) {
    return rc;
  }
  *listing = app::ListFleet(*fleet, filter, office == "all" ? "" : office);
  return app::kExitOk;
}

// A failure to read the catalog server: it is another service's.
Response FleetFailed(const Captured& c) { return Failed(c, c.exit == app::kExitUsage ? 400 : 503); }

// The records of the office filter: ids of this office's records are
// those of its files here; another office's are kept apart (FleetIds).
Response FleetRecords(Service& service, Context& context, const app::ListFilter& filter,
                      const std::string& office) {
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    app::FleetRows fleet;
    app::FleetListing listing;
    if (const int rc = ReadOffices(io, context, filter, office, &fleet, &listing);
        rc != app::kExitOk) {
      return rc;
    }
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < listing.rows.size(); ++i) {
      const std::string& path = listing.rows[i]->path;
      ids.push_back(listing.offices[i] == context.settings().office
                        ? RecordIdOf(path)
                        : service.fleet_ids().Add(listing.offices[i], path));
    }
    const std::string text =
        app::RecordListJson("", "", listing.rows, listing.left_out, ids, nullptr, listing.offices);
    std::fwrite(text.data(), 1, text.size(), io.out);
    return app::kExitOk;
  });
  if (c.exit != app::kExitOk) return FleetFailed(c);
  return Response::Json(c.out);
}

Response Records(Service& service, const Request& request, Context& context) {
  ParsedArgs parsed;
  Response error;
  if (!QueryArgs(request, context, {"driver", "car", "from", "to", "office"}, &parsed, &error)) {
    return error;
  }
  std::string office;
  if (!OfficeOf(request, context, &office, &error)) return error;
  parsed.options.erase("--office");
  app::ListFilter filter;
  std::string why;
  if (!app::ParseListFilter(parsed, &filter, &why)) return Response::Error(400, why);
  if (!office.empty()) return FleetRecords(service, context, filter, office);
  std::vector<std::string> all;
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    const FolderSnapshot* snapshot =
        context.catalog().Current(io, kCommand, app::CatalogPlaceOf(parsed));
    if (snapshot == nullptr) return app::kExitFailure;
    for (const app::RecordFile& f : snapshot->files) all.push_back(f.path);
    const app::Listing listing = app::ListEntries(io, kCommand, snapshot->entries, filter);
    std::vector<std::string> ids;
    for (const app::CatalogEntry* e : listing.rows) ids.push_back(RecordIdOf(e->path));
    const std::string text =
        app::RecordListJson(snapshot->place.records_folder, "", listing.rows, listing.left_out,
                            ids, app::NoMatch().current.get());
    std::fwrite(text.data(), 1, text.size(), io.out);
    return app::kExitOk;
  });
  if (c.exit != app::kExitOk) return Failed(c);
  service.ids().Reset(all);
  return Response::Json(c.out);
}

// A CSV document of the application (its byte-order mark first) to save
// as `file`.
Response CsvDownload(std::string body, const std::string& file) {
  Response r;
  r.content_type = "text/csv; charset=utf-8";
  r.body = std::move(body);
  r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + file + "\"");
  return r;
}

// The findings of the office filter, from the rule data the server holds.
Response FleetFindingsOf(Context& context, const app::RecordFilter& filter,
                         const app::rules::Thresholds& limits, const std::string& office,
                         bool as_csv) {
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    app::FleetRows fleet;
    app::FleetListing listing;
    if (const int rc =
            ReadOffices(io, context, app::ListFilter{filter, false}, office, &fleet, &listing);
        rc != app::kExitOk) {
      return rc;
    }
    std::vector<app::OfficeCheck> checks;
    std::string problem;
    if (!app::CheckFleet(listing, limits, &checks, &problem)) {
      return app::Failure(io, kCommand, problem);
    }
    std::vector<app::FindingRow> findings;
    std::vector<std::string> offices;
    app::FleetFindings(checks, &findings, &offices);
    std::fputs(as_csv ? app::CheckCsv(findings, offices).c_str()
                      : app::CheckJson(limits, findings, listing.left_out, offices).c_str(),
               io.out);
    return app::kExitOk;
  });
  if (c.exit != app::kExitOk) return FleetFailed(c);
  if (as_csv) return CsvDownload(c.out, "findings-" + office + ".csv");
  return Response::Json(c.out);
}

Response Findings(Service&, const Request& request, Context& context) {
  // format=csv: the document of check --csv, to save.
  const std::string format = request.Query("format", "json");
  if (format != "json" && format != "csv") {
    return Response::Error(400, "format is json or csv", "format");
  }
  Request filter_only = request;
  filter_only.query.erase("format");
  ParsedArgs parsed;
  Response error;
  if (!QueryArgs(filter_only, context, {"driver", "car", "from", "to", "office"}, &parsed,
                 &error)) {
    return error;
  }
  std::string office;
  if (!OfficeOf(request, context, &office, &error)) return error;
  parsed.options.erase("--office");
  app::RecordFilter filter;
  app::rules::Thresholds limits;
  std::string why;
  if (!app::ParseCheckArgs(parsed, &filter, &limits, &why)) return Response::Error(400, why);
  if (!office.empty()) return FleetFindingsOf(context, filter, limits, office, format == "csv");
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    const FolderSnapshot* snapshot =
        context.catalog().ForCheck(io, kCommand, app::CatalogPlaceOf(parsed));
    if (snapshot == nullptr) return app::kExitFailure;
    // The catalogued rule data stands in for a decode only where it was
    // made with the limits of this check.
    static const app::CachedRecords kNone;
    const bool same = app::RecordRuleLimits(limits) == app::RecordRuleLimits(app::rules::Thresholds{});
    const app::CachedRecords& cached = same ? snapshot->cached : kNone;
    const std::vector<std::string>& files = snapshot->check_files;
    const app::RecordSet set = app::OnePerOperation(files, cached);
    const app::CheckedRecords records =
        app::GatherChecks(io, kCommand, set, filter, limits, cached);
    const app::CheckOutcome outcome = app::CheckAll(records.checked, limits);
    std::fputs(format == "csv" ? app::CheckCsv(outcome.findings).c_str()
                               : app::CheckJson(limits, outcome.findings, records.left_out).c_str(),
               io.out);
    return app::kExitOk;
  });
  if (c.exit != app::kExitOk) return Failed(c);
  if (format == "csv") return CsvDownload(c.out, "findings.csv");
  return Response::Json(c.out);
}

// A parameter of the query not among `allowed`: 400 naming it.
bool OnlyParameters(const Request& request, std::initializer_list<const char*> allowed,
                    Response* error) {
  for (const auto& [name, value] : request.query) {
    bool known = false;
    for (const char* a : allowed) known = known || name == a;
    if (!known) {
      *error = Response::Error(400, "unknown query parameter " + name, name);
      return false;
    }
  }
  return true;
}

// The working time of each driver or car by period: the document of
// list --by driver|car --per day|week|month --json, or its --csv.
Response Totals(Service&, const Request& request, Context& context) {
  Response error;
  if (!OnlyParameters(request, {"by", "per", "driver", "car", "from", "to", "format", "office"},
                      &error)) {
    return error;
  }
  std::string office;
  if (!OfficeOf(request, context, &office, &error)) return error;
  if (office == "all") {
    return Response::Error(400, "the totals are each office's (its drivers and cars): choose one "
                                "office", "office");
  }
  // An empty parameter is one left out, as for the filter's.
  const auto given = [&](const char* name, const char* fallback) {
    const std::string value = request.Query(name);
    return value.empty() ? std::string(fallback) : value;
  };
  const std::string by = given("by", "driver");
  if (by != "driver" && by != "car") return Response::Error(400, "by is driver or car", "by");
  const std::string per_name = given("per", "day");
  app::Period per = app::Period::kDay;
  if (!app::PeriodOfName(per_name, &per)) {
    return Response::Error(400, "per is day, week or month", "per");
  }
  const std::string format = given("format", "json");
  if (format != "json" && format != "csv") {
    return Response::Error(400, "format is json or csv", "format");
  }
  ParsedArgs parsed;
  app::ListFilter filter;
  std::string why, field;
  if (!ReadPeriodFilter(request.query, context.settings().ini, &parsed, &filter, &why, &field)) {
    return Response::Error(400, why, field);
  }
  const app::Whose whose = by == "car" ? app::Whose::kCar : app::Whose::kDriver;
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    PeriodWork work;
    if (office.empty()) {
      const int rc = GatherPeriodWork(io, kCommand, parsed, filter, &work);
      if (rc != app::kExitOk) return rc;
    } else {
      app::FleetRows fleet;
      app::FleetListing listing;
      if (const int rc = ReadOffices(io, context, filter, office, &fleet, &listing);
          rc != app::kExitOk) {
        return rc;
      }
      std::vector<app::OfficeCheck> checks;
      std::string problem;
      if (!app::CheckFleet(listing, app::rules::Thresholds{}, &checks, &problem)) {
        return app::Failure(io, kCommand, problem);
      }
      if (!checks.empty()) {
        work.records.checked = std::move(checks[0].checked);
        work.outcome = std::move(checks[0].outcome);
      }
      work.left_out = listing.left_out;
    }
    const app::PeriodTotals totals =
        app::TotalsByPeriod(work.records.checked, work.outcome.findings, whose, per);
    const std::string text =
        format == "csv" ? app::PeriodCsv(app::NoMatch(), whose, totals)
                        : app::PeriodJson(app::NoMatch(), work.folder, whose, per_name, totals,
                                          work.left_out);
    std::fwrite(text.data(), 1, text.size(), io.out);
    return app::kExitOk;
  });
  if (c.exit != app::kExitOk) return office.empty() ? Failed(c) : FleetFailed(c);
  if (format == "csv") return CsvDownload(c.out, "totals-" + by + "-" + per_name + ".csv");
  return Response::Json(c.out);
}

// The driver x day matrix of a period: the CSV of list --matrix --csv
// (the matrix has no JSON form).
Response Matrix(Service&, const Request& request, Context& context) {
  Response error;
  if (!OnlyParameters(request, {"driver", "car", "from", "to", "format"}, &error)) return error;
  if (const std::string format = request.Query("format"); !format.empty() && format != "csv") {
    return Response::Error(400, "format is csv: the matrix is a spreadsheet's table", "format");
  }
  ParsedArgs parsed;
  app::ListFilter filter;
  std::string why, field;
  if (!ReadPeriodFilter(request.query, context.settings().ini, &parsed, &filter, &why, &field)) {
    return Response::Error(400, why, field);
  }
  std::int64_t first = 0, last = 0;
  if (!app::MatrixDaysOfWindow(filter.records.range.lStart, filter.records.range.lEnd, &first,
                               &last)) {
    return Response::Error(400, "the matrix shows at most 366 days: narrow from and to", "to");
  }
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    PeriodWork work;
    const int rc = GatherPeriodWork(io, kCommand, parsed, filter, &work);
    if (rc != app::kExitOk) return rc;
    const app::DayMatrix m = app::MatrixOf(work.records.checked, work.outcome.findings, first, last);
    const std::string text = app::MatrixCsv(app::NoMatch(), m);
    std::fwrite(text.data(), 1, text.size(), io.out);
    return app::kExitOk;
  });
  if (c.exit != app::kExitOk) return Failed(c);
  return CsvDownload(c.out, "matrix.csv");
}

Response Record(Service& service, const Request& request, Context& context) {
  std::string path;
  Response error;
  if (!RecordOf(service, request, context, &path, &error)) return error;
  ParsedArgs parsed;
  if (!QueryArgs(request, context, {"from", "to"}, &parsed, &error)) return error;
  MVRA_RANGE_TIME range{};
  std::string why;
  if (!app::ParseRange(parsed, &range, &why)) return Response::Error(400, why);
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    app::RecordReport r;
    if (const int rc = app::DecodeForCommand(io, kCommand, path, range, app::DecodeOptions{},
                                             &r.record);
        rc != app::kExitOk) {
      return rc;
    }
    if (const int rc = app::ReadRecordEvents(io, kCommand, path, &r.first_start, &r.last_end);
        rc != app::kExitOk) {
      return rc;
    }
    app::PrintRecordReportJson(io.out, r);
    return app::kExitOk;
  });
  if (c.exit == app::kExitNothing) return Failed(c, 404);
  if (c.exit != app::kExitOk) return Failed(c);
  return Response::Json(c.out);
}

// One series as [[time, value], ...], reduced to `points`.
template <typename Value>
void PutSeries(app::JsonWriter& j, const app::RecordData& d, std::size_t points, int decimals,
               const Value& value) {
  const std::vector<SeriesPoint> reduced = ReduceMinMax(
      d.samples.size(), points,
      [&](std::size_t i) { return static_cast<std::uint32_t>(value(d.samples[i])); });
  j.BeginArray();
  for (const SeriesPoint& p : reduced) {
    j.BeginArray();
    j.String(app::FormatIsoPosition(d.start + static_cast<std::uint32_t>(p.index)));
    if (decimals == 0) {
      j.Number(p.value);
    } else {
      j.Fixed(p.value, decimals);
    }
    j.EndArray();
  }
  j.EndArray();
}

Response Series(Service& service, const Request& request, Context& context) {
  std::string path;
  Response error;
  if (!RecordOf(service, request, context, &path, &error)) return error;
  ParsedArgs parsed;
  if (!QueryArgs(request, context, {"from", "to", "points"}, &parsed, &error)) return error;
  long long points = kDefaultPoints;
  if (parsed.Has("--points") &&
      !app::ParseNumber(parsed.Get("--points", ""), 2, kMostPoints, &points)) {
    return Response::Error(400, "points is a number from 2 to " + std::to_string(kMostPoints));
  }
  MVRA_RANGE_TIME range{};
  std::string why;
  if (!app::ParseRange(parsed, &range, &why)) return Response::Error(400, why);
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    app::RecordData d;
    // A zoom asks for another window of the record just shown.
    if (const int rc = context.series().Window(io, kCommand, path, range, &d); rc != app::kExitOk) {
      return rc;
    }
    const std::size_t n = static_cast<std::size_t>(points);
    app::JsonWriter j(0);
    j.BeginObject();
    j.Field("id", request.Param("id"));
    j.PathField("file", d.path);
    j.Field("start", app::FormatIsoPosition(d.start));
    j.Field("end", app::FormatIsoPosition(d.end));
    j.Field("engine", d.has_engine);
    j.Field("samples", static_cast<std::int64_t>(d.samples.size()));
    j.Field("points", static_cast<std::int64_t>(n));
    j.Key("speed_kmh");
    PutSeries(j, d, n, 1, [](const app::rules::Sample& s) { return s.speed; });
    j.Key("rpm");
    if (d.has_engine) {
      PutSeries(j, d, n, 0, [](const app::rules::Sample& s) { return s.engine; });
    } else {
      j.Null();
    }
    j.Key("distance_km");
    PutSeries(j, d, n, 2, [](const app::rules::Sample& s) { return s.distance; });
    j.EndObject();
    const std::string text = j.str();
    std::fwrite(text.data(), 1, text.size(), io.out);
    return app::kExitOk;
  });
  if (c.exit == app::kExitNothing) return Failed(c, 404);
  if (c.exit != app::kExitOk) return Failed(c);
  return Response::Json(c.out);
}

Response BasicInfo(Service& service, const Request& request, Context& context) {
  std::string path;
  Response error;
  if (!RecordOf(service, request, context, &path, &error)) return error;
  if (!request.query.empty()) return Response::Error(400, "this route takes no query");
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    OptData_BasicInfo info{};
    if (const int rc = app::ReadBasicInfoFor(io, kCommand, path, &info); rc != app::kExitOk) {
      return rc;
    }
    std::fputs(app::BasicInfoDocument(path, info).c_str(), io.out);
    return app::kExitOk;
  });
  if (c.exit != app::kExitOk) return Failed(c);
  return Response::Json(c.out);
}

// The field a refusal of EditBasicInfo names: the first of `changes`
// whose name its message holds.
std::string RefusedField(const std::string& message,
                         const std::vector<app::BasicInfoChange>& changes) {
  std::size_t best = std::string::npos;
  std::string field;
  for (const app::BasicInfoChange& ch : changes) {
    // The message names the field as the request did; the form and a
    // script find it by that name.
    const std::string& named = ch.named.empty() ? std::string(ch.field->name) : ch.named;
    const std::size_t at = message.find(named);
    if (at < best) {
      best = at;
      field = named;
    }
  }
  return field;
}

Response PatchBasicInfo(Service& service, const Request& request, Context& context) {
  std::string path;
  Response error;
  if (!RecordOf(service, request, context, &path, &error)) return error;
  json body;
  if (!JsonBody(request, {}, &body, &error)) return error;
  if (body.empty()) return Response::Error(400, "the body names no field to change");
  std::vector<app::BasicInfoChange> changes;
  for (const auto& [name, value] : body.items()) {
    if (app::FindBasicInfoField(name) == nullptr) {
      return Response::Error(400, "unknown field " + name, name);
    }
    std::string text;
    if (value.is_string()) {
      text = value.get<std::string>();
    } else if (value.is_number_integer()) {
      text = value.dump();
    } else {
      return Response::Error(422, name + " takes a text or a whole number", name);
    }
    app::BasicInfoChange change;
    std::string why;
    if (!app::ReadBasicInfoChange(name + "=" + text, &change, &why)) {
      return Response::Error(422, why, name);
    }
    changes.push_back(change);
  }
  bool busy = false;
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    std::unique_ptr<platform::EditLock> edit;
    if (!app::LockRecordEdit(path, &edit)) {
      busy = true;
      return app::SayBusy(io, kCommand, path);
    }
    OptData_BasicInfo info{};
    std::string backup;
    const int rc = app::EditBasicInfo(io, kCommand, path, changes, &info, &backup);
    if (rc != app::kExitOk) return rc;
    ParsedArgs parsed;
    parsed.options[app::kIniOption] = context.settings().ini;
    app::CatalogRecordsChanged(parsed, io, kCommand, {{path}});
    std::fputs(app::BasicInfoDocument(path, info).c_str(), io.out);
    return app::kExitOk;
  });
  if (busy) return Failed(c, 409);
  if (c.exit == app::kExitUsage) {
    const std::string message = Message(c.err);
    return Response::Error(422, message, RefusedField(message, changes));
  }
  if (c.exit != app::kExitOk) return Failed(c);
  return Response::Json(c.out);
}

Response Backups(Service& service, const Request& request, Context& context) {
  std::string path;
  Response error;
  if (!RecordOf(service, request, context, &path, &error)) return error;
  app::JsonWriter j;
  j.BeginObject().PathField("file", path).Key("backups").BeginArray();
  for (const app::BasicInfoBackup& b : app::BasicInfoBackups(path)) {
    j.BeginObject();
    j.Field("number", b.number);
    j.PathField("file", b.path);
    j.Field("size_bytes", static_cast<std::int64_t>(b.size));
    j.EndObject();
  }
  j.EndArray().EndObject();
  return Response::Json(j.str());
}

Response RestoreBackup(Service& service, const Request& request, Context& context) {
  std::string path;
  Response error;
  if (!RecordOf(service, request, context, &path, &error)) return error;
  long long number = 0;
  if (!app::ParseNumber(request.Param("n"), 0, 100000, &number)) {
    return Response::Error(400, "a backup is named by its number (GET .../backups)");
  }
  json body;
  if (!JsonBody(request, {}, &body, &error, /*may_be_empty=*/true)) return error;
  if (!body.empty()) return Response::Error(400, "this route takes no fields");
  std::string backup;
  for (const app::BasicInfoBackup& b : app::BasicInfoBackups(path)) {
    if (b.number == number) backup = b.path;
  }
  if (backup.empty()) return Response::Error(404, "no backup of that number");
  bool busy = false;
  std::string kept;
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    std::unique_ptr<platform::EditLock> edit;
    if (!app::LockRecordEdit(path, &edit)) {
      busy = true;
      return app::SayBusy(io, kCommand, path);
    }
    const int rc = app::RestoreBasicInfoBackup(io, kCommand, path, backup, &kept);
    if (rc != app::kExitOk) return rc;
    ParsedArgs parsed;
    parsed.options[app::kIniOption] = context.settings().ini;
    app::CatalogRecordsChanged(parsed, io, kCommand, {{path}});
    return app::kExitOk;
  });
  if (busy) return Failed(c, 409);
  if (c.exit != app::kExitOk) return Failed(c);
  app::JsonWriter j;
  j.BeginObject().PathField("file", path).PathField("restored_from", backup).PathField("kept_as", kept).EndObject();
  return Response::Json(j.str());
}

Response Card(Service&, const Request& request, Context& context) {
  int slot = 0;
  Response error;
  if (!SlotOf(request, &slot, &error)) return error;
  const Captured c = context.Capture([&](const Output& io, std::int32_t rw) {
    std::int32_t code = 0;
    app::CardDirectory dir;
    if (const int rc = app::ReadCard(io, kCommand, rw, slot, &code, &dir); rc != app::kExitOk) {
      return rc;
    }
    app::PrintCardDirectoryJson(io.out, slot, code, dir);
    return app::kExitOk;
  });
  if (c.exit != app::kExitOk) {
    return Failed(c, c.err.find("no card in slot") != std::string::npos ? 404 : 500);
  }
  return Response::Json(c.out);
}

Response Progress(Service& service, const Request& request, Context&) {
  int slot = 0;
  Response error;
  if (!SlotOf(request, &slot, &error)) return error;
  const CardJob job = service.CardJobOf(slot);
  app::JsonWriter j;
  j.BeginObject();
  j.Field("slot", slot);
  j.Field("running", job.running);
  j.Field("job", job.what);
  j.Field("done", job.done);
  j.Field("total", job.total);
  j.Field("step", job.step);
  j.EndObject();
  return Response::Json(j.str());
}

// A card job of `slot` for the time of one request: 409 when one runs.
class CardJobScope {
 public:
  CardJobScope(Service& service, int slot, const std::string& what, int total)
      : service_(service), slot_(slot), held_(service.BeginCardJob(slot, what, total)) {}
  ~CardJobScope() {
    if (held_) service_.EndCardJob(slot_);
  }
  bool held() const { return held_; }

 private:
  Service& service_;
  int slot_;
  bool held_;
};

Response Import(Service& service, const Request& request, Context& context) {
  int slot = 0;
  Response error;
  if (!SlotOf(request, &slot, &error)) return error;
  json body;
  if (!JsonBody(request, {}, &body, &error, /*may_be_empty=*/true)) return error;
  if (!body.empty()) return Response::Error(400, "this route takes no fields");
  CardJobScope job(service, slot, "import", 3);
  if (!job.held()) {
    return Response::Error(409, "a card job already runs in slot " + std::to_string(slot));
  }
  std::int32_t status = 0;
  std::vector<std::string> saved;
  const Captured c = context.Capture([&](const Output& io, std::int32_t rw) {
    ParsedArgs parsed;
    parsed.options[app::kIniOption] = context.settings().ini;
    const app::FolderScan before = app::ScanRecordFiles();
    const std::int32_t driver = app::CardDriverCode(rw, slot);
    service.CardStep(slot, "reading the card");
    status = app::ImportCard(rw, slot);
    service.CardStep(slot, "cataloguing the records");
    const app::ImportOutcome o = app::CompareScans(before, app::ScanRecordFiles());
    app::CatalogRecordsChanged(parsed, io, kCommand, o.saved);
    saved = o.saved;
    std::optional<app::ImportSummary> summary;
    if (!o.saved.empty()) summary = app::SummariseImport(io, kCommand, o, driver);
    app::PrintImportOutcome(io, o, summary ? &*summary : nullptr, app::NoMatch(), status,
                            /*as_json=*/true);
    const bool failed = status != MVRA_OK && status != MVRA_SAVED_LIST_FULL;
    if (failed) {
      return app::CardFailure(io, kCommand, slot,
                              "the import of the card in slot " + std::to_string(slot) + " failed",
                              status);
    }
    return app::kExitOk;
  });
  for (const std::string& p : saved) service.ids().Add(app::CatalogKey(p));
  if (c.exit != app::kExitOk && c.out.empty()) return Failed(c);
  Response r = Response::Json(c.out, c.exit == app::kExitOk ? 200 : 500);
  return r;
}

Response Init(Service& service, const Request& request, Context& context) {
  int slot = 0;
  Response error;
  if (!SlotOf(request, &slot, &error)) return error;
  json body;
  if (!JsonBody(request, {"driver_code", "force", "24h"}, &body, &error)) return error;
  app::CardInit init;
  init.slot = slot;
  if (!body.contains("driver_code") || !body["driver_code"].is_number_integer() ||
      body["driver_code"].get<long long>() < 0 || body["driver_code"].get<long long>() > 99999999) {
    return Response::Error(422, "driver_code is a number from 0 to 99999999", "driver_code");
  }
  init.driver_code = static_cast<std::int32_t>(body["driver_code"].get<long long>());
  for (const char* flag : {"force", "24h"}) {
    if (body.contains(flag) && !body[flag].is_boolean()) {
      return Response::Error(422, std::string(flag) + " is true or false", flag);
    }
  }
  init.force = body.value("force", false);
  // Left out, the card keeps its 24-hour setting.
  if (body.contains("24h")) init.day24 = body["24h"].get<bool>() ? app::Day24::kOn : app::Day24::kOff;
  CardJobScope job(service, slot, "init", 1);
  if (!job.held()) {
    return Response::Error(409, "a card job already runs in slot " + std::to_string(slot));
  }
  std::string image;
  bool with_24h = false;
  const Captured c = context.Capture([&](const Output& io, std::int32_t rw) {
    const std::filesystem::path root = app::ImageRoot(app::DataFolder());
    const std::set<std::filesystem::path> before = app::FilesBelow(root);
    service.CardStep(slot, "initialising the card");
    const int rc = app::InitialiseCard(io, kCommand, rw, init);
    if (rc == app::kExitOk) {
      image = app::NewFileBelow(root, before).string();
      with_24h = app::CardRecords24h(slot);
    }
    return rc;
  });
  if (c.exit != app::kExitOk) {
    // A card holding a recording is refused unless forced: the request
    // conflicts with the card's state.
    const bool holds = c.err.find("still holds a recording") != std::string::npos ||
                       c.err.find("is damaged") != std::string::npos;
    return Failed(c, c.err.find("no card in slot") != std::string::npos ? 404 : holds ? 409 : 500);
  }
  app::JsonWriter j;
  j.BeginObject();
  j.Field("slot", slot);
  j.Field("driver_code", static_cast<std::int64_t>(init.driver_code));
  j.Field("24h", with_24h);
  j.Field("forced", init.force);
  j.Key("image");
  if (image.empty()) {
    j.Null();
  } else {
    j.Path(image);
  }
  j.Field("message", Message(c.out));
  j.EndObject();
  return Response::Json(j.str());
}

// The saved card images, each with an id made as a record's is.
std::vector<std::string> SavedImages(Context& context) {
  std::vector<std::string> images;
  const std::filesystem::path root = app::ImageRoot(PlaceOf(context).data_folder);
  for (const std::filesystem::path& p : app::FilesBelow(root)) images.push_back(p.string());
  return images;
}

Response Images(Service&, const Request&, Context& context) {
  app::JsonWriter j;
  j.BeginObject().Key("images").BeginArray();
  for (const std::string& p : SavedImages(context)) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    j.BeginObject();
    j.Field("id", RecordIdOf(p));
    j.PathField("file", p);
    j.Field("size_bytes", static_cast<std::int64_t>(ec ? 0 : size));
    j.EndObject();
  }
  j.EndArray().EndObject();
  return Response::Json(j.str());
}

Response RestoreImage(Service&, const Request& request, Context& context) {
  const std::string& id = request.Param("id");
  if (!IsRecordId(id)) return Response::Error(400, "an image id is 16 hex digits (from GET /api/v1/images)");
  json body;
  Response error;
  if (!JsonBody(request, {}, &body, &error, /*may_be_empty=*/true)) return error;
  if (!body.empty()) return Response::Error(400, "this route takes no fields");
  std::string image;
  for (const std::string& p : SavedImages(context)) {
    if (RecordIdOf(p) == id) image = p;
  }
  if (image.empty()) return Response::Error(404, "no saved card image has the id " + id);
  app::RestorePlan plan;
  std::string why;
  if (!app::ReadRestorePlan(image, &plan, &why)) return Response::Error(422, why);
  // Restored cards go to a folder of their own beside the saved images,
  // named after the image; one already there is never replaced.
  const std::filesystem::path data(PlaceOf(context).data_folder);
  const std::filesystem::path folder = data / "Restored";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string target =
      (folder / std::filesystem::path(image).filename()).replace_extension(".img").string();
  app::OutputWriter out;
  if (!out.Open(target, {.force = false, .inputs = {image}, .data_folder = ""})) {
    return Response::Error(409, out.error());
  }
  if (!app::WriteRestoredCard(image, plan, out, &why)) return Response::Error(500, why);
  app::JsonWriter j;
  j.BeginObject();
  j.PathField("image", image);
  j.PathField("card", target);
  j.Field("card_size_bytes", static_cast<std::int64_t>(plan.card_size));
  j.Field("driver_code", plan.driver_digits);
  j.Field("files", plan.files);
  j.EndObject();
  return Response::Json(j.str());
}

// --- housekeeping: the records past SavePeriod, the names of the masters ---

// Where the archive goes when the clerk names none: a folder of the data
// folder beside the record folders, never among them.
std::string DefaultArchive(Context& context) {
  return app::CatalogKey((std::filesystem::path(PlaceOf(context).data_folder) / "Archive").string());
}

// The archive folder a request names (UTF-8), as this OS names it, or why
// it is refused: a path from outside must be absolute, free of control
// characters, and name a plain folder or nothing yet.
bool ArchiveOfRequest(const json& value, std::string* archive, std::string* why) {
  if (!value.is_string() || value.get<std::string>().empty()) {
    *why = "archive is the absolute path of a folder";
    return false;
  }
  const std::string given = value.get<std::string>();
  for (const char c : given) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) {
      *why = "archive holds a control character";
      return false;
    }
  }
  std::string native = given;
#ifdef _WIN32
  // Paths are in the code page on Windows, as the library names them.
  if (!app::TypedText(given, &native)) {
    *why = "archive holds a character Windows cannot name a folder by here";
    return false;
  }
#else
  native = app::DiskPath(given);
#endif
  const std::filesystem::path path(native);
  if (!path.is_absolute()) {
    *why = "archive must be an absolute path (a relative one has no meaning to the server)";
    return false;
  }
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::symlink_status(path, ec);
  if (st.type() != std::filesystem::file_type::not_found &&
      st.type() != std::filesystem::file_type::directory) {
    *why = "archive " + given + " is not a plain folder";
    return false;
  }
  *archive = app::CatalogKey(native);
  return true;
}

// The records due for pruning, and with `archive` their move there:
// mvra prune's work, answered as a JSON document. A taken name in the
// archive refuses the whole move (409, "taken" listing them).
Response PruneWork(Context& context, const std::string& archive) {
  ParsedArgs parsed;
  parsed.options[app::kIniOption] = context.settings().ini;
  const app::CatalogPlace place = app::CatalogPlaceOf(parsed);
  const std::string& folder = place.records_folder;
  if (!archive.empty()) {
    if (const std::string why = app::ArchiveFolderRefusal(archive, folder, folder); !why.empty()) {
      return Response::Error(422, why, "archive");
    }
  }
  std::vector<app::RecordFile> files;
  std::string problem;
  if (!app::FindRecordFiles(folder, &files, &problem)) return Response::Error(500, problem);
  std::vector<std::string> taken;
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    const std::int32_t days = app::SavePeriodSetting();
    const std::int64_t first_kept = app::FirstKeptDay(app::LocalToday(), days);
    const std::string before = app::FormatTime(first_kept * 86400).substr(0, 10);
    std::vector<std::string> paths;
    for (const app::RecordFile& f : files) paths.push_back(f.path);
    app::LeftOut left_out;
    const std::vector<app::DueRecord> due = app::DueForPruning(paths, first_kept, &left_out);
    app::ArchiveOutcome outcome;
    if (!archive.empty() && !due.empty()) {
      outcome = app::ArchiveRecords(due, folder, archive);
      if (!outcome.taken.empty()) {
        taken = outcome.taken;
        return app::Failure(io, kCommand, "refused, nothing was moved: the archive " + archive +
                                              " already holds files of the names archived; "
                                              "choose another folder or move those away first");
      }
      for (const std::string& b : outcome.busy) {
        app::Say(io, kCommand, "%s is busy: left where it is; archive again later",
                 app::ShownPath(b));
      }
      if (!outcome.error.empty()) app::Say(io, kCommand, "%s", app::ShownPath(outcome.error));
      app::CatalogRecordsChanged(parsed, io, kCommand, outcome.archived);
    }
    const std::string text =
        app::DueRecordsJson(folder, days, before, due, left_out, archive, outcome.moved);
    std::fwrite(text.data(), 1, text.size(), io.out);
    return outcome.ok() ? app::kExitOk : app::kExitFailure;
  });
  if (!taken.empty()) {
    json answer = {{"error", Message(c.err)}, {"field", "archive"}, {"taken", json::array()}};
    for (const std::string& t : taken) answer["taken"].push_back(app::PathText(t));
    return Response::Json(answer.dump(2) + "\n", 409);
  }
  return DocumentOf(c);
}

Response Prune(Service&, const Request& request, Context& context) {
  Response error;
  if (!OnlyParameters(request, {}, &error)) return error;
  Response r = PruneWork(context, "");
  if (r.status != 200) return r;
  // Where POST /api/v1/prune without "archive" moves them.
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(r.body, nullptr, false);
  if (doc.is_discarded()) return r;
  doc["default_archive"] = app::PathText(DefaultArchive(context));
  return Response::Json(doc.dump(2) + "\n");
}

Response Archive(Service& service, const Request& request, Context& context) {
  Response error;
  if (!OnlyParameters(request, {}, &error)) return error;
  json body;
  if (!JsonBody(request, {"archive"}, &body, &error, /*may_be_empty=*/true)) return error;
  std::string archive = DefaultArchive(context);
  if (body.contains("archive")) {
    std::string why;
    if (!ArchiveOfRequest(body["archive"], &archive, &why)) {
      return Response::Error(422, why, "archive");
    }
  }
  Response r = PruneWork(context, archive);
  RefreshIds(service, context);
  return r;
}

// The names the masters would change (`write` false), or their change:
// mvra names --refresh [--dry-run]'s work, answered as a JSON document.
Response NamesWork(Context& context, bool write) {
  ParsedArgs parsed;
  parsed.options[app::kIniOption] = context.settings().ini;
  const std::string folder = app::CatalogPlaceOf(parsed).records_folder;
  std::vector<app::RecordFile> files;
  std::string problem;
  if (!app::FindRecordFiles(folder, &files, &problem)) return Response::Error(500, problem);
  bool no_master = false;
  const Captured c = context.Capture([&](const Output& io, std::int32_t) {
    const std::vector<std::string> missing = app::MissingMasters();
    if (missing.size() == app::MasterFiles().size()) {
      no_master = true;
      return app::Failure(io, kCommand, "no master to take names from: put Crew.csv and Car.csv "
                                        "where the settings' FilePath names");
    }
    std::vector<std::string> paths;
    for (const app::RecordFile& f : files) paths.push_back(f.path);
    std::vector<app::NameRefresh> refreshed;
    const int rc = app::RefreshNames(io, kCommand, paths, *app::NoMatch().current, !write,
                                     &refreshed);
    std::vector<std::string> written;
    for (const app::NameRefresh& r : refreshed) {
      if (r.written) written.push_back(r.file);
    }
    if (!written.empty()) app::CatalogRecordsChanged(parsed, io, kCommand, written);
    const std::string text = app::NameRefreshJson(!write, paths.size(), refreshed, missing);
    std::fwrite(text.data(), 1, text.size(), io.out);
    return rc;
  });
  if (no_master) return Failed(c, 409);
  return DocumentOf(c);
}

Response Names(Service&, const Request& request, Context& context) {
  Response error;
  if (!OnlyParameters(request, {}, &error)) return error;
  return NamesWork(context, false);
}

Response RefreshNamesRoute(Service&, const Request& request, Context& context) {
  Response error;
  if (!OnlyParameters(request, {}, &error)) return error;
  json body;
  if (!JsonBody(request, {}, &body, &error, /*may_be_empty=*/true)) return error;
  if (!body.empty()) return Response::Error(400, "this route takes no fields");
  return NamesWork(context, true);
}

Response Whoami(Service&, const Request& request, Context& context) {
  app::JsonWriter j;
  j.BeginObject().Field("user", request.session->user).Field("csrf", context.csrf()).EndObject();
  return Response::Json(j.str());
}

}  // namespace

void AddApiRoutes(Router& router, Service& service) {
  const auto bind = [&service](Response (*route)(Service&, const Request&, Context&)) {
    return [&service, route](const Request& r, Context& c) { return route(service, r, c); };
  };
  router.Add(Method::kPost, "/api/v1/login", Access::kPublic,
             [&service](const Request& r, Context&) { return Login(service, r); });
  router.Add(Method::kPost, "/api/v1/logout", Access::kSession,
             [&service](const Request& r, Context&) { return Logout(service, r); });
  router.Add(Method::kGet, "/api/v1/session", Access::kSession, bind(Whoami));
  router.Add(Method::kGet, "/api/v1/records", Access::kSession, bind(Records));
  router.Add(Method::kGet, "/api/v1/findings", Access::kSession, bind(Findings));
  router.Add(Method::kGet, "/api/v1/totals", Access::kSession, bind(Totals));
  router.Add(Method::kGet, "/api/v1/matrix", Access::kSession, bind(Matrix));
  router.Add(Method::kGet, "/api/v1/records/{id}", Access::kSession, bind(Record));
  router.Add(Method::kGet, "/api/v1/records/{id}/series", Access::kSession, bind(Series));
  router.Add(Method::kGet, "/api/v1/records/{id}/basic-info", Access::kSession, bind(BasicInfo));
  router.Add(Method::kPatch, "/api/v1/records/{id}/basic-info", Access::kSession,
             bind(PatchBasicInfo));
  router.Add(Method::kGet, "/api/v1/records/{id}/backups", Access::kSession, bind(Backups));
  router.Add(Method::kPost, "/api/v1/records/{id}/backups/{n}/restore", Access::kSession,
             bind(RestoreBackup));
  router.Add(Method::kGet, "/api/v1/cards/{slot}", Access::kSession, bind(Card));
  router.Add(Method::kGet, "/api/v1/cards/{slot}/progress", Access::kSession, bind(Progress));
  router.Add(Method::kPost, "/api/v1/cards/{slot}/import", Access::kSession, bind(Import));
  router.Add(Method::kPost, "/api/v1/cards/{slot}/init", Access::kSession, bind(Init));
  router.Add(Method::kGet, "/api/v1/prune", Access::kSession, bind(Prune));
  router.Add(Method::kPost, "/api/v1/prune", Access::kSession, bind(Archive));
  router.Add(Method::kGet, "/api/v1/names", Access::kSession, bind(Names));
  router.Add(Method::kPost, "/api/v1/names/refresh", Access::kSession, bind(RefreshNamesRoute));
  router.Add(Method::kGet, "/api/v1/images", Access::kSession, bind(Images));
  router.Add(Method::kPost, "/api/v1/images/{id}/restore", Access::kSession, bind(RestoreImage));
}

}  // namespace mvra::web
