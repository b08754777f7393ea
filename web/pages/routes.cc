// The pages' routes: each gathers what its page shows, from the API's own
// routes (so a page shows what a script gets) and from the core on the
// library thread, then renders it (render.h) in the shared frame.
#include <algorithm>
#include <exception>
#include <functional>
#include <span>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/output/sink.h"
#include "app/render/format.h"
#include "app/render/html_report.h"
#include "app/render/names.h"
#include "app/render/period_view.h"
#include "app/render/record_list.h"
#include "app/options/args.h"
#include "app/catalog/listing.h"
#include "app/render/settings_view.h"
#include "app/render/text.h"
#include "app/rules/record_check.h"
#include "app/session/library.h"
#include "app/session/master_check.h"
#include "app/session/settings.h"
#include "web/pages/html.h"
#include "web/pages/json_text.h"
#include "web/pages/pages.h"
#include "web/pages/render.h"
#include "web/pages/static_files.h"
#include "web/server/context.h"
#include "web/server/period_work.h"
#include "web/server/record_ids.h"
#include "web/server/target.h"

namespace mvra::web {
namespace {

constexpr int kSlots[] = {1, 2};
constexpr const char* kCommand = "serve";

struct ApiAnswer {
  int status = 0;
  Json doc;  // null when the body is no JSON
};

// GET of an API route as the page's own request would make it, through
// the router: the page and a script see one answer.
ApiAnswer ApiGet(const Router& router, Context& context, const Request& outer,
                 const std::string& path, const std::map<std::string, std::string>& query = {}) {
  ApiAnswer answer;
  Router::Match match = router.Find(Method::kGet, path);
  if (match.handler == nullptr) {
    answer.status = 404;
    return answer;
  }
  Request inner;
  inner.method = Method::kGet;
  inner.path = path;
  inner.query = query;
  inner.params = std::move(match.params);
  inner.headers = outer.headers;
  inner.client_address = outer.client_address;
  inner.session = outer.session;
  const Response response = (*match.handler)(inner, context);
  answer.status = response.status;
  answer.doc = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
  if (answer.doc.is_discarded()) answer.doc = Json();
  return answer;
}

std::string ErrorText(const ApiAnswer& a) {
  const std::string why = MemberText(a.doc, "error");
  return why.empty() ? "the server answered " + std::to_string(a.status) : why;
}

Response Page(Context& context, const Frame& frame, const std::string& body, int status = 200) {
  return Response::Html(PageDocument(frame, context.csrf(), body), status);
}

Response Failure(Context& context, int status, const std::string& message) {
  Frame frame{status == 404 ? "Not found" : "Something failed", Nav::kNone};
  return Page(context, frame,
              "<p class=\"message error\" role=\"alert\">" + EscLines(message) +
                  "</p>\n<p><a href=\"/\">Back to the start page</a></p>\n",
              status);
}

// A page handler whose failure (an exception of the JSON library, memory)
// answers a page saying so rather than ending the connection.
Handler Guarded(std::function<Response(const Request&, Context&)> handler) {
  return [handler = std::move(handler)](const Request& request, Context& context) {
    try {
      return handler(request, context);
    } catch (const std::exception& e) {
      return Failure(context, 500, std::string("the page could not be made: ") + e.what());
    }
  };
}

app::NoMatchTexts NoMatchOf(Context& context) {
  app::NoMatchTexts texts;
  context.Capture([&](const app::Output&, std::int32_t) {
    texts = app::NoMatch();
    return app::kExitOk;
  });
  return texts;
}

std::vector<SlotView> Slots(const Router& router, Context& context, const Request& request) {
  std::vector<SlotView> slots;
  for (const int slot : kSlots) {
    const ApiAnswer a = ApiGet(router, context, request, "/api/v1/cards/" + std::to_string(slot));
    slots.push_back({slot, a.status, a.doc});
  }
  return slots;
}

RecordsQuery QueryOf(const Request& request, const Context& context) {
  RecordsQuery q;
  q.fleet = context.settings().catalog_server;
  if (q.fleet) q.office = request.Query("office");
  q.driver = request.Query("driver");
  q.car = request.Query("car");
  q.from = request.Query("from");
  q.to = request.Query("to");
  q.sort = request.Query("sort", "start");
  q.descending = request.Query("order") == "desc";
  long long page = 1;
  if (app::ParseNumber(request.Query("page", "1"), 1, 1000000, &page)) {
    q.page = static_cast<std::size_t>(page);
  }
  return q;
}

bool IsCode(const std::string& text) {
  if (text.empty() || text.size() > 8) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The API query of a filter: what was given, as the API reads it.
std::map<std::string, std::string> ApiQuery(const RecordsQuery& q) {
  std::map<std::string, std::string> query;
  if (!q.driver.empty()) query["driver"] = q.driver;
  if (!q.car.empty()) query["car"] = q.car;
  if (!q.from.empty()) query["from"] = q.from;
  if (!q.to.empty()) query["to"] = q.to;
  if (!q.office.empty()) query["office"] = q.office;
  return query;
}

// The date `days` days from the date `date` ("YYYY-MM-DD"); "" for no date.
std::string DateFrom(const std::string& date, int days) {
  std::int32_t seconds = 0;
  bool half = false;
  if (date.size() != 10 || !app::ParseTime(date + " 00:00:00", &seconds, &half)) return "";
  return app::FormatTime(std::int64_t{seconds} + std::int64_t{days} * 86400).substr(0, 10);
}

// The records folder's files as the server keeps them; false when it
// cannot be read.
bool KnowRecords(Context& context) {
  std::vector<std::string> paths;
  bool read = false;
  app::ParsedArgs parsed;
  parsed.options[app::kIniOption] = context.settings().ini;
  (void)context.Capture([&](const app::Output& io, std::int32_t) {
    const FolderSnapshot* s = context.catalog().Current(io, kCommand, app::CatalogPlaceOf(parsed));
    if (s == nullptr) return app::kExitFailure;
    for (const app::RecordFile& f : s->files) paths.push_back(f.path);
    read = true;
    return app::kExitOk;
  });
  if (read) context.ids().Reset(paths);
  return read;
}

// The rows GET /api/v1/records gives without a filter, in its order,
// from the records folder as the server keeps it, handed to `use` on the
// library thread with the current masters; the record ids are those of
// this listing. False when the folder cannot be listed.
using ListedRows = std::span<const app::CatalogEntry* const>;
bool WithListing(Context& context,
                 const std::function<void(ListedRows, const app::CurrentMasters*)>& use) {
  app::ParsedArgs parsed;
  parsed.options[app::kIniOption] = context.settings().ini;
  app::ListFilter filter;
  std::string error;
  if (!app::ParseListFilter(parsed, &filter, &error)) return false;
  std::vector<std::string> paths;
  const Captured run = context.Capture([&](const app::Output& io, std::int32_t) {
    const FolderSnapshot* s = context.catalog().Current(io, kCommand, app::CatalogPlaceOf(parsed));
    if (s == nullptr) return app::kExitFailure;
    for (const app::RecordFile& f : s->files) paths.push_back(f.path);
    const app::Listing listing = app::ListEntries(io, kCommand, s->entries, filter);
    // The ids first: `use` may look records up by id.
    context.ids().Reset(paths);
    use(listing.rows, app::NoMatch().current.get());
    return app::kExitOk;
  });
  return run.exit == app::kExitOk;
}

// A row's date as the listing gives it.
std::string RowDate(const app::CatalogEntry& e) {
  return app::FormatPosition(e.figures.start).substr(0, 10);
}

// The rows of the records table in the page's order, as the table sorts
// the document's rows (SelectRecords), over the catalog's figures.
void SortRows(const RecordsQuery& q, std::vector<const app::CatalogEntry*>* rows) {
  const auto driver = [](const app::CatalogEntry* e) {
    // A day file's row names no driver.
    return e->figures.kind == app::RecordKind::kDay ? 0 : e->figures.info.lDriverCode;
  };
  const auto key = [&](const app::CatalogEntry* e) -> std::int64_t {
    const app::RecordFigures& f = e->figures;
    if (q.sort == "driver") return driver(e);
    if (q.sort == "car") return f.info.lCarCode;
    if (q.sort == "end") return f.end;
    if (q.sort == "distance") return f.distance;
    if (q.sort == "max_speed") return f.max_speed;
    if (q.sort == "running_time") return f.running_time;
    if (q.sort == "longest") return f.longest_driving;
    return f.start;
  };
  std::stable_sort(rows->begin(), rows->end(),
                   [&](const app::CatalogEntry* a, const app::CatalogEntry* b) {
                     const std::int64_t ka = key(a), kb = key(b);
                     if (ka != kb) return ka < kb;
                     if (a->figures.start != b->figures.start) {
                       return a->figures.start < b->figures.start;
                     }
                     return app::PathText(a->path) < app::PathText(b->path);
                   });
  if (q.descending) std::reverse(rows->begin(), rows->end());
}

// The records page: the listing the API gives for the filter, one page of
// it made into the document's form.
Response RecordsPage(const Router& router, const Request& request, Context& context) {
  RecordsQuery q = QueryOf(request, context);
  if (!q.office.empty()) {
    // The offices' rows from the catalog server, through the API's route
    // (which checks the office); one page, in the table's order.
    const ApiAnswer a = ApiGet(router, context, request, "/api/v1/records", ApiQuery(q));
    Frame frame{"Records", Nav::kRecords, true};
    return Page(context, frame,
                RenderRecords(a.doc, q, NoMatchOf(context), a.status == 200 ? "" : ErrorText(a)));
  }
  app::ParsedArgs parsed;
  for (const auto& [name, value] : ApiQuery(q)) parsed.options["--" + name] = value;
  parsed.options[app::kIniOption] = context.settings().ini;
  app::ListFilter filter;
  std::string error;
  Json doc;
  RecordsPageOf paging;
  if (app::ParseListFilter(parsed, &filter, &error)) {
    std::vector<std::string> paths;
    const Captured run = context.Capture([&](const app::Output& io, std::int32_t) {
      const FolderSnapshot* s = context.catalog().Current(io, kCommand, app::CatalogPlaceOf(parsed));
      if (s == nullptr) return app::kExitFailure;
      for (const app::RecordFile& f : s->files) paths.push_back(f.path);
      const app::Listing listing = app::ListEntries(io, kCommand, s->entries, filter);
      std::vector<const app::CatalogEntry*> rows = listing.rows;
      SortRows(q, &rows);
      paging.total = rows.size();
      paging.pages = std::max<std::size_t>(1, (rows.size() + kRecordsPageRows - 1) / kRecordsPageRows);
      paging.page = std::min(q.page, paging.pages);
      const std::size_t first = (paging.page - 1) * kRecordsPageRows;
      const std::size_t n = std::min(kRecordsPageRows, rows.size() - std::min(first, rows.size()));
      const std::span<const app::CatalogEntry* const> shown(rows.data() + first, n);
      std::vector<std::string> ids;
      for (const app::CatalogEntry* e : shown) ids.push_back(RecordIdOf(e->path));
      const std::string text = app::RecordListJson(s->place.records_folder, "", shown,
                                                   app::LeftOut{}, ids, app::NoMatch().current.get());
      std::fwrite(text.data(), 1, text.size(), io.out);
      return app::kExitOk;
    });
    if (run.exit == app::kExitOk) {
      context.ids().Reset(paths);
      doc = Json::parse(run.out, nullptr, /*allow_exceptions=*/false);
    } else {
      error = run.err.empty() ? "the records could not be listed" : run.err;
    }
  }
  Frame frame{"Records", Nav::kRecords, true};
  return Page(context, frame, RenderRecords(doc, q, NoMatchOf(context), error, paging));
}

// Another office's record: what the catalog server holds of it. Its path
// is that office's and is only shown.
Response FleetRecordPage(const Router& router, const Request& request, Context& context,
                         const std::string& id, const std::string& office,
                         const std::string& path) {
  FleetRecordView view;
  view.office = office;
  view.path = path;
  view.no_match = NoMatchOf(context);
  view.no_match.current = nullptr;  // the office's codes are its own masters'
  const ApiAnswer records =
      ApiGet(router, context, request, "/api/v1/records", {{"office", office}});
  if (records.status != 200) return Failure(context, 503, ErrorText(records));
  const Json& all = Member(records.doc, "records");
  if (all.is_array()) {
    for (const Json& r : all) {
      if (MemberText(r, "id") == id) view.record = r;
    }
  }
  if (!view.record.is_null()) {
    const std::string driver = MemberText(Member(view.record, "driver"), "code");
    const ApiAnswer findings =
        ApiGet(router, context, request, "/api/v1/findings", {{"office", office}, {"driver", driver}});
    const Json& found = Member(findings.doc, "findings");
    const std::string file = MemberText(view.record, "file");
    if (found.is_array()) {
      for (const Json& f : found) {
        if (MemberText(f, "file") == file) view.findings.push_back(f);
      }
    }
  }
  Frame frame{"Record " + std::string(app::PathFileName(app::PathText(path))) + " (" +
                  app::PathText(office) + ")",
              Nav::kRecords};
  return Page(context, frame, RenderFleetRecord(view));
}

Response RecordPage(const Router& router, const Request& request, Context& context) {
  RecordView view;
  view.id = request.Param("id");
  std::string path;
  if (std::string office; context.FleetRecord(view.id, &office, &path)) {
    return FleetRecordPage(router, request, context, view.id, office, path);
  }
  // The ids are those of the last listing: a page opened before any (a
  // bookmark) lists first.
  if (!context.RecordPath(view.id, &path)) KnowRecords(context);
  if (!context.RecordPath(view.id, &path)) {
    return Failure(context, 404, "There is no record " + view.id + ": open it from Records.");
  }
  std::string what;
  std::int32_t status = 0;
  const Captured run = context.Capture([&](const app::Output& io, std::int32_t) {
    app::DecodeOptions options;
    options.distribution = true;
    status = app::DecodeRecord(path, MVRA_RANGE_TIME{}, options, &view.data, &what);
    if (status != 0) return app::kExitFailure;
    view.no_match = app::NoMatch();
    return app::ReadRecordEvents(io, kCommand, path, &view.first_start, &view.last_end);
  });
  if (status != 0) {
    return Failure(context, 500, "The record cannot be read: " + what + " (status " +
                                     std::to_string(status) + ")");
  }
  if (run.exit != app::kExitOk && run.exit != app::kExitNothing) {
    return Failure(context, 500, "The record cannot be read: " + run.err);
  }
  const ApiAnswer findings = ApiGet(router, context, request, "/api/v1/findings",
                                    {{"driver", std::to_string(view.data.info.lDriverCode)}});
  const std::string file = app::PathText(path);
  const Json& all = Member(findings.doc, "findings");
  if (all.is_array()) {
    for (const Json& f : all) {
      if (MemberText(f, "file") == file) view.findings.push_back(f);
    }
  }
  const ApiAnswer backups =
      ApiGet(router, context, request, "/api/v1/records/" + view.id + "/backups");
  if (backups.status == 200) view.backups = backups.doc;
  Frame frame{"Record " + std::string(app::PathFileName(file)), Nav::kRecords};
  return Page(context, frame, RenderRecord(view));
}

Response DayPage(const Request& request, Context& context) {
  DayView view;
  view.driver = request.Query("driver");
  view.date = request.Query("date");
  view.left_stamp = context.settings().left_stamp;
  view.right_stamp = context.settings().right_stamp;
  const std::string first = DateFrom(view.date, -14);
  const std::string last = DateFrom(view.date, 1);
  const bool asked = !view.driver.empty() || !view.date.empty();
  const bool window = asked && IsCode(view.driver) && !first.empty();
  const std::int64_t driver = window ? std::stoll(view.driver) : 0;
  // The day's records, and those of the two weeks before it and the day
  // after for the rules over several days.
  std::vector<std::string> day_paths, other_paths;
  WithListing(context, [&](ListedRows rows, const app::CurrentMasters* current) {
    for (const app::CatalogEntry* e : rows) {
      const app::RecordFigures& f = e->figures;
      const bool day_file = f.kind == app::RecordKind::kDay;
      // A day file's row names no driver whose work it is.
      const std::int64_t code = day_file ? 0 : f.info.lDriverCode;
      if (!view.drivers.contains(code)) {
        view.drivers.emplace(
            code, day_file ? std::string()
                           : app::TextUtf8(app::ListedName(
                                 current, app::Master::kCrew, f.info.lDriverCode,
                                 app::FieldString(f.info.szDriverName, sizeof f.info.szDriverName))));
      }
      const std::string date = RowDate(*e);
      view.dates.insert(date);
      if (!window || day_file || code != driver || date < first || date > last) continue;
      std::string path;
      if (!context.RecordPath(RecordIdOf(e->path), &path)) continue;
      (date == view.date ? day_paths : other_paths).push_back(path);
    }
  });
  view.no_match = NoMatchOf(context);
  if (asked && !IsCode(view.driver)) {
    view.error = "Choose a driver by the code.";
  } else if (asked && first.empty()) {
    view.error = "Give the day as YYYY-MM-DD.";
  } else if (!day_paths.empty()) {
    const Captured run = context.Capture([&](const app::Output& io, std::int32_t) {
      const app::rules::Thresholds limits;
      std::vector<app::RecordCheck> day, around;
      for (const auto* paths : {&day_paths, &other_paths}) {
        for (const std::string& p : *paths) {
          app::RecordData data;
          app::DecodeOptions options;
          std::string what;
          if (app::DecodeRecord(p, MVRA_RANGE_TIME{}, options, &data, &what) != 0) continue;
          (paths == &day_paths ? day : around).push_back(app::CheckRecord(data, limits));
        }
      }
      std::vector<app::RecordCheck> checked = day;
      checked.insert(checked.end(), around.begin(), around.end());
      const app::CheckOutcome outcome = app::CheckAll(checked, limits);
      // The day page of the printed report: the day at a glance, the
      // figures, the findings and the approval stamps.
      app::ReportHeading heading;
      if (!app::TypedText(view.left_stamp, &heading.left_stamp)) heading.left_stamp.clear();
      if (!app::TypedText(view.right_stamp, &heading.right_stamp)) heading.right_stamp.clear();
      app::Sink sink(io.out);
      app::WriteDayPages(sink, day, outcome.findings, limits, heading, app::ReportAnchors{},
                         app::NoMatch());
      return sink.Flush() ? app::kExitOk : app::kExitFailure;
    });
    view.day_html = run.out;
  }
  Frame frame{"Driver and day", Nav::kDay};
  if (!view.day_html.empty()) frame.title = "Daily report " + view.date;
  return Page(context, frame, RenderDay(view));
}

Response TotalsPage(const Router& router, const Request& request, Context& context) {
  TotalsQuery q;
  q.filter = QueryOf(request, context);
  q.by = request.Query("by", "driver");
  q.per = request.Query("per", "day");
  std::map<std::string, std::string> query = ApiQuery(q.filter);
  query["by"] = q.by;
  query["per"] = q.per;
  const ApiAnswer a = ApiGet(router, context, request, "/api/v1/totals", query);
  Frame frame{"Totals", Nav::kTotals, true};
  return Page(context, frame,
              RenderTotals(a.doc, q, NoMatchOf(context), a.status == 200 ? "" : ErrorText(a)));
}

Response MatrixPage(const Request& request, Context& context) {
  MatrixView view;
  view.filter = QueryOf(request, context);
  view.filter.fleet = false;  // the matrix is this office's own
  view.filter.office.clear();
  app::ParsedArgs parsed;
  app::ListFilter filter;
  std::string field;
  std::int64_t first = 0, last = 0;
  if (!ReadPeriodFilter(ApiQuery(view.filter), context.settings().ini, &parsed, &filter,
                        &view.error, &field)) {
  } else if (!app::MatrixDaysOfWindow(filter.records.range.lStart, filter.records.range.lEnd,
                                      &first, &last)) {
    view.error = "The matrix shows at most 366 days: narrow From and To.";
  } else {
    const Captured run = context.Capture([&](const app::Output& io, std::int32_t) {
      PeriodWork work;
      const int rc = GatherPeriodWork(io, kCommand, parsed, filter, &work);
      if (rc != app::kExitOk) return rc;
      view.no_match = app::NoMatch();
      view.matrix = app::MatrixOf(work.records.checked, work.outcome.findings, first, last);
      view.table_html = app::MatrixHtml(view.no_match, view.matrix);
      return app::kExitOk;
    });
    if (run.exit != app::kExitOk) view.error = run.err.empty() ? "the matrix could not be made" : run.err;
  }
  Frame frame{"Driver × day", Nav::kCheck, true};
  return Page(context, frame, RenderMatrix(view));
}

bool Readable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

Response SettingsPage(const Request&, Context& context) {
  const std::string ini = context.settings().ini;
  std::vector<MasterView> masters;
  std::vector<app::Master> kinds;
  app::NoMatchTexts no_match;
  std::string note;
  const Captured run = context.Capture([&](const app::Output& io, std::int32_t) {
    Settings s;
    app::ReadSettingsFile(ini, &s);
    app::PrintSettings(io.out, s, /*as_json=*/true);
    note = app::LanguageFileProblem();
    no_match = app::NoMatch();
    const std::vector<app::MasterFile> files = app::MasterFiles();
    for (const app::MasterFile& m : files) {
      MasterView v;
      v.what = m.what;
      v.path = app::FilePath(m.path);
      v.present = Readable(m.path);
      for (const std::string& w : app::MasterFileWarnings({m})) v.warnings.push_back(w);
      masters.push_back(v);
      kinds.push_back(m.master);
    }
    return app::kExitOk;
  });
  Json settings = Json::parse(run.out, nullptr, false);
  if (settings.is_discarded()) settings = Json::object();
  // The codes the records use that their master lacks: those whose name
  // the record holds is the master's no-match text. Each distinct code
  // and name (UTF-8, as the listing gives it) of a driver and of a car.
  std::set<std::pair<std::int64_t, std::string>> crew_named, car_named;
  WithListing(context, [&](ListedRows rows, const app::CurrentMasters* current) {
    std::set<std::pair<std::int32_t, std::string>> crew_held, car_held;
    for (const app::CatalogEntry* e : rows) {
      const OptData_BasicInfo& info = e->figures.info;
      // A day file's row names no driver: no code, no name.
      if (e->figures.kind == app::RecordKind::kDay) {
        crew_named.emplace(0, "");
      } else {
        crew_held.emplace(info.lDriverCode,
                          app::FieldString(info.szDriverName, sizeof info.szDriverName));
      }
      car_held.emplace(info.lCarCode, app::FieldString(info.szCarName, sizeof info.szCarName));
    }
    for (const auto& [code, held] : crew_held) {
      crew_named.emplace(code, app::TextUtf8(app::ListedName(current, app::Master::kCrew, code, held)));
    }
    for (const auto& [code, held] : car_held) {
      car_named.emplace(code, app::TextUtf8(app::ListedName(current, app::Master::kCar, code, held)));
    }
  });
  for (std::size_t i = 0; i < masters.size(); ++i) {
    const bool crew = kinds[i] == app::Master::kCrew;
    std::set<std::int64_t> lacking;
    for (const auto& [code, name] : crew ? crew_named : car_named) {
      std::string cp932;
      if (!app::TypedText(name, &cp932)) continue;
      const std::size_t width = crew ? sizeof OptData_BasicInfo::szDriverName
                                     : sizeof OptData_BasicInfo::szCarName;
      if (app::MasterNameOf(no_match, kinds[i], static_cast<std::int32_t>(code), cp932, width) !=
          cp932) {
        lacking.insert(code);
      }
    }
    for (const std::int64_t code : lacking) masters[i].lacking.push_back(app::CodeText(code));
  }
  return Page(context, Frame{"Settings", Nav::kSettings},
              RenderSettings(app::FilePath(ini), settings, masters, note));
}

}  // namespace

void AddPageRoutes(Router& router) {
  const Router* api = &router;
  router.Add(Method::kGet, "/static/{file}", Access::kPublic,
             [](const Request& request, Context&) {
               const EmbeddedFile* file = FindEmbeddedFile(request.Param("file"));
               if (file == nullptr) return Response::Error(404, "no such file");
               Response r;
               r.content_type = file->media_type;
               r.body = std::string(file->bytes);
               r.headers.emplace_back("Cache-Control", "no-cache");
               return r;
             });
  router.Add(Method::kGet, "/login", Access::kPublic,
             Guarded([](const Request& request, Context& context) {
               if (request.session != nullptr) {
                 const std::string next = request.Query("next", "/");
                 return Response::Redirect(IsLocalPath(next) ? next : "/");
               }
               Frame frame{"Log in", Nav::kNone, false, false};
               return Page(context, frame, RenderLogin(request.Query("next", "/")));
             }));
  router.Add(Method::kGet, "/", Access::kSession, Guarded([](const Request&, Context& context) {
               return Page(context, Frame{"mvra: the office", Nav::kStart}, RenderStart());
             }));
  router.Add(Method::kGet, "/evening", Access::kSession,
             Guarded([api](const Request& request, Context& context) {
               const std::vector<SlotView> slots = Slots(*api, context, request);
               return Page(context, Frame{"This evening", Nav::kEvening},
                           RenderEvening(slots, NoMatchOf(context)));
             }));
  router.Add(Method::kGet, "/records", Access::kSession,
             Guarded([api](const Request& request, Context& context) {
               return RecordsPage(*api, request, context);
             }));
  router.Add(Method::kGet, "/records/{id}", Access::kSession,
             Guarded([api](const Request& request, Context& context) {
               return RecordPage(*api, request, context);
             }));
  router.Add(Method::kGet, "/totals", Access::kSession,
             Guarded([api](const Request& request, Context& context) {
               return TotalsPage(*api, request, context);
             }));
  router.Add(Method::kGet, "/matrix", Access::kSession,
             Guarded([](const Request& request, Context& context) {
               return MatrixPage(request, context);
             }));
  router.Add(Method::kGet, "/day", Access::kSession,
             Guarded([](const Request& request, Context& context) {
               return DayPage(request, context);
             }));
  router.Add(Method::kGet, "/check", Access::kSession,
             Guarded([api](const Request& request, Context& context) {
               const RecordsQuery q = QueryOf(request, context);
               const ApiAnswer a = ApiGet(*api, context, request, "/api/v1/findings", ApiQuery(q));
               const std::string error = a.status == 200 ? "" : ErrorText(a);
               return Page(context, Frame{"Check", Nav::kCheck},
                           RenderCheck(a.doc, app::DescribeRules(app::rules::Thresholds{}), q,
                                       NoMatchOf(context), error));
             }));
  router.Add(Method::kGet, "/card", Access::kSession,
             Guarded([api](const Request& request, Context& context) {
               const std::vector<SlotView> slots = Slots(*api, context, request);
               return Page(context, Frame{"Card", Nav::kCard},
                           RenderCard(slots, ApiGet(*api, context, request, "/api/v1/images").doc,
                                      NoMatchOf(context)));
             }));
  router.Add(Method::kGet, "/housekeeping", Access::kSession,
             Guarded([api](const Request& request, Context& context) {
               HousekeepingView view;
               const ApiAnswer prune = ApiGet(*api, context, request, "/api/v1/prune");
               view.prune = prune.doc;
               view.prune_status = prune.status;
               view.default_archive = MemberText(prune.doc, "default_archive");
               const ApiAnswer names = ApiGet(*api, context, request, "/api/v1/names");
               view.names = names.doc;
               view.names_status = names.status;
               return Page(context, Frame{"Housekeeping", Nav::kHousekeeping, true},
                           RenderHousekeeping(view));
             }));
  router.Add(Method::kGet, "/settings", Access::kSession,
             Guarded([](const Request& request, Context& context) {
               return SettingsPage(request, context);
             }));
}

}  // namespace mvra::web
