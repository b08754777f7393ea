#include "web/server/service.h"

#include "platform/scratch_stream.h"
#include "web/pages/html.h"
#include "web/pages/pages.h"
#include "web/server/target.h"

namespace mvra::web {
namespace {

class RequestContext : public Context {
 public:
  RequestContext(Service& service, const AuthSession* session)
      : service_(service), csrf_(session != nullptr ? session->csrf : std::string()) {}

  const ServeSettings& settings() const override { return service_.settings(); }
  const std::string& csrf() const override { return csrf_; }

  bool RunOnLibrary(const std::function<void(std::int32_t rw)>& job) override {
    return service_.library().Run(job);
  }

  Captured Capture(
      const std::function<int(const app::Output& io, std::int32_t rw)>& body) override {
    Captured c;
    const platform::ScratchStream out = platform::OpenScratchStream();
    const platform::ScratchStream err = platform::OpenScratchStream();
    if (out == nullptr || err == nullptr) {
      c.err = "mvra serve: no temporary file could be made to collect the output\n";
      return c;
    }
    const app::Output io{out.get(), err.get()};
    if (!service_.library().Run([&](std::int32_t rw) { c.exit = body(io, rw); })) {
      c.err = "mvra serve: the server is stopping\n";
      return c;
    }
    c.out = platform::ReadScratchStream(out.get());
    c.err = platform::ReadScratchStream(err.get());
    return c;
  }

  bool RecordPath(const std::string& id, std::string* path) override {
    return service_.ids().Find(id, path);
  }

  bool FleetRecord(const std::string& id, std::string* office, std::string* path) override {
    return service_.fleet_ids().Find(id, office, path);
  }
  CatalogSnapshot& catalog() override { return service_.catalog(); }
  SeriesCache& series() override { return service_.series(); }
  RecordIds& ids() override { return service_.ids(); }

 private:
  Service& service_;
  std::string csrf_;
};

bool ParseMethod(const std::string& word, Method* method) {
  if (word == "GET") return *method = Method::kGet, true;
  if (word == "POST") return *method = Method::kPost, true;
  if (word == "PATCH") return *method = Method::kPatch, true;
  if (word == "DELETE") return *method = Method::kDelete, true;
  return false;
}

bool IsApi(const std::string& path) { return path.rfind("/api/", 0) == 0; }

// The login page that leads back to `target` (the request's path and
// query, as sent) once logged in.
std::string LoginPath(const std::string& target) {
  if (target == "/" || !IsLocalPath(target)) return "/login";
  return "/login?next=" + UrlPart(target);
}

}  // namespace

std::string CookieValue(const std::string& header, const std::string& name) {
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    std::string pair = header.substr(at, end - at);
    const std::size_t first = pair.find_first_not_of(' ');
    pair = first == std::string::npos ? "" : pair.substr(first);
    const std::size_t eq = pair.find('=');
    if (eq != std::string::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
    at = end + 1;
  }
  return "";
}

Service::Service(ServeSettings settings, std::vector<Admin> admins, LibraryThread& library,
                 std::chrono::seconds session_idle)
    : settings_(std::move(settings)),
      admins_(std::move(admins)),
      library_(library),
      sessions_(session_idle),
      throttle_(5, std::chrono::seconds(5), std::chrono::seconds(300)) {
  AddApiRoutes(router_, *this);
  AddPageRoutes(router_);
}

bool Service::BeginCardJob(int slot, const std::string& what, int total) {
  std::lock_guard lock(cards_mu_);
  CardJob& job = cards_[slot == 2 ? 1 : 0];
  if (job.running) return false;
  job = CardJob{true, what, 0, total, "starting"};
  return true;
}

void Service::CardStep(int slot, const std::string& step) {
  std::lock_guard lock(cards_mu_);
  CardJob& job = cards_[slot == 2 ? 1 : 0];
  ++job.done;
  job.step = step;
}

void Service::EndCardJob(int slot) {
  std::lock_guard lock(cards_mu_);
  CardJob& job = cards_[slot == 2 ? 1 : 0];
  job.running = false;
  job.done = job.total;
  job.step = "done";
}

CardJob Service::CardJobOf(int slot) {
  std::lock_guard lock(cards_mu_);
  return cards_[slot == 2 ? 1 : 0];
}

Response Service::Handle(const RawRequest& raw) {
  Target target;
  std::string error;
  Response response;
  bool api = true;
  Method method = Method::kGet;
  if (!ParseMethod(raw.method, &method)) {
    response = Response::Error(405, "the method " + raw.method + " is not served");
  } else if (!ParseTarget(raw.target, &target, &error)) {
    response = Response::Error(400, error);
  } else {
    api = IsApi(target.path);
    const Router::Match match = router_.Find(method, target.path);
    const std::optional<AuthSession> session = [&] {
      const auto it = raw.headers.find("cookie");
      if (it == raw.headers.end()) return std::optional<AuthSession>();
      return sessions_.Find(CookieValue(it->second, kSessionCookie), Clock::now());
    }();
    if (match.handler == nullptr) {
      response = match.path_known ? Response::Error(405, "the method is not served on this path")
                                  : Response::Error(404, "no such page or route");
    } else if (match.access == Access::kSession && !session) {
      response = api || method != Method::kGet
                     ? Response::Error(401, "log in first (POST /api/v1/login)")
                     : Response::Redirect(LoginPath(raw.target));
    } else if (match.access == Access::kSession && method != Method::kGet &&
               !ConstantTimeEqual(raw.headers.count("x-csrf-token") != 0
                                      ? raw.headers.at("x-csrf-token")
                                      : std::string(),
                                  session->csrf)) {
      // With a session every change needs the page's token: a form of
      // another site cannot send it.
      response = Response::Error(403, "the X-CSRF-Token header is missing or wrong; nothing was changed");
    } else {
      Request request;
      request.method = method;
      request.path = target.path;
      request.query = std::move(target.query);
      request.params = match.params;
      request.headers = raw.headers;
      request.body = raw.body;
      request.client_address = raw.client_address;
      request.session = session ? &*session : nullptr;
      RequestContext context(*this, request.session);
      response = (*match.handler)(request, context);
      // What the server changed (an import, an edit, a restore) shows in
      // the next listing even where the folder's and the catalog's marks
      // cannot tell it.
      if (method != Method::kGet) catalog_.Invalidate();
    }
  }
  AddSecurityHeaders(response, api);
  return response;
}

}  // namespace mvra::web
