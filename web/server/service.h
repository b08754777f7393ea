// The application behind the HTTP server: the routes (the API's and the
// pages'), the sessions and the access rules of web/server/router.h, the
// security headers every answer carries, and the state the API keeps (the
// record ids, the card jobs running).
#ifndef MVRA_WEB_SERVER_SERVICE_H_
#define MVRA_WEB_SERVER_SERVICE_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "web/server/auth.h"
#include "web/server/catalog_snapshot.h"
#include "web/server/series_cache.h"
#include "web/server/context.h"
#include "web/server/http_server.h"
#include "web/server/library_thread.h"
#include "web/server/record_ids.h"
#include "web/server/router.h"

namespace mvra::web {

// The name of the session cookie.
inline constexpr const char* kSessionCookie = "mvra_session";

// What a card job in a slot is doing, for the page's progress bar. The
// library's card read is one call that reports nothing while it runs, so
// the steps are those around it: read the card's directory, import,
// catalogue what was written.
struct CardJob {
  bool running = false;
  std::string what;      // "import" or "init"
  int done = 0;          // steps done
  int total = 0;
  std::string step;      // the step under way, in words
};

class Service {
 public:
  Service(ServeSettings settings, std::vector<Admin> admins, LibraryThread& library,
          std::chrono::seconds session_idle);

  Router& router() { return router_; }
  Response Handle(const RawRequest& raw);

  // For the routes.
  const ServeSettings& settings() const { return settings_; }
  const std::vector<Admin>& admins() const { return admins_; }
  SessionStore& sessions() { return sessions_; }
  LoginThrottle& throttle() { return throttle_; }
  RecordIds& ids() { return ids_; }
  FleetIds& fleet_ids() { return fleet_ids_; }
  LibraryThread& library() { return library_; }
  CatalogSnapshot& catalog() { return catalog_; }
  SeriesCache& series() { return series_; }
  // Marks a card job of `slot` (1 or 2) as begun; false when one runs.
  bool BeginCardJob(int slot, const std::string& what, int total);
  void CardStep(int slot, const std::string& step);
  void EndCardJob(int slot);
  CardJob CardJobOf(int slot);

 private:
  ServeSettings settings_;
  std::vector<Admin> admins_;
  LibraryThread& library_;
  SessionStore sessions_;
  LoginThrottle throttle_;
  RecordIds ids_;
  FleetIds fleet_ids_;
  CatalogSnapshot catalog_;
  SeriesCache series_;
  Router router_;
  std::mutex cards_mu_;
  CardJob cards_[2];
};

// The routes under /api/v1/.
void AddApiRoutes(Router& router, Service& service);

// The cookie `name` of a Cookie header; empty when absent.
std::string CookieValue(const std::string& header, const std::string& name);

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_SERVICE_H_
