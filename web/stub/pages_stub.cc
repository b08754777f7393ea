// The pages until the browser application's own are built: a start page
// that says the server runs, and a login page that posts to the API.
#include "web/pages/pages.h"

namespace mvra::web {

void AddPageRoutes(Router& router) {
  router.Add(Method::kGet, "/", Access::kSession, [](const Request&, Context&) {
    return Response::Html(
        "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>mvra</title>"
        "</head><body><h1>mvra</h1><p>The server runs; the API is under /api/v1/.</p>"
        "</body></html>\n");
  });
  router.Add(Method::kGet, "/login", Access::kPublic, [](const Request&, Context&) {
    return Response::Html(
        "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>mvra: log in"
        "</title></head><body><h1>mvra</h1><p>Log in with POST /api/v1/login.</p>"
        "</body></html>\n");
  });
}

}  // namespace mvra::web
