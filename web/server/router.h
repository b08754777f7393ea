// The routes of the web front end: what a handler is given (Request),
// what it answers (Response), and the table that finds the handler of a
// method and path (Router). The server (web/server/server.h) parses HTTP,
// finds the session, applies the access rules below and adds the security
// headers; a handler only computes its answer.
//
// Access rules the server applies before a handler runs:
//  - Access::kSession: without a valid session, a route under /api/
//    answers 401 and a GET page answers 303 to /login.
//  - Every POST, PATCH and DELETE with a session needs the header
//    X-CSRF-Token equal to the session's token (Context::csrf()), else 403
//    and the handler does not run.
//  - Access::kPublic routes run without a session (the login page and
//    POST /api/v1/login, the files under /static/).
//
// Patterns are paths whose segments are literal or a parameter "{name}",
// which matches one non-empty segment ("/api/v1/records/{id}"). The path
// is matched after percent-decoding each segment; a path holding "." or
// ".." segments, a NUL, a backslash or an encoded "/" never reaches a
// handler (400).
#ifndef MVRA_WEB_SERVER_ROUTER_H_
#define MVRA_WEB_SERVER_ROUTER_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mvra::web {

class Context;

enum class Method { kGet, kPost, kPatch, kDelete };

enum class Access {
  kPublic,   // answered without a session
  kSession,  // needs a logged-in administrator
};

// A logged-in administrator.
struct AuthSession {
  std::string user;
  std::string csrf;  // sent back by the pages as X-CSRF-Token
};

struct Request {
  Method method = Method::kGet;
  std::string path;                           // decoded, without the query
  std::map<std::string, std::string> query;   // decoded; a repeated name keeps the last
  std::map<std::string, std::string> params;  // the pattern's {name} segments
  std::map<std::string, std::string> headers; // names in lower case
  std::string body;
  std::string client_address;
  const AuthSession* session = nullptr;       // null on a public route without one

  // The query parameter `name`, or `fallback` when absent.
  std::string Query(const std::string& name, const std::string& fallback = "") const;
  // The path parameter `name` (always present on a matched route).
  const std::string& Param(const std::string& name) const;
};

struct Response {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // added to the server's own

  static Response Json(std::string body, int status = 200);
  static Response Html(std::string body, int status = 200);
  // 303 See Other to `location`, a path of this server.
  static Response Redirect(const std::string& location);
  // {"error": MESSAGE} with `status`; a refused field adds "field": FIELD.
  static Response Error(int status, std::string_view message, std::string_view field = {});
};

using Handler = std::function<Response(const Request& request, Context& context)>;

class Router {
 public:
  // Adds a route. A second route of the same method and pattern replaces
  // the first.
  void Add(Method method, const std::string& pattern, Access access, Handler handler);

  struct Match {
    const Handler* handler = nullptr;  // null: no route of that path and method
    Access access = Access::kSession;
    bool path_known = false;           // some method has this path (405 rather than 404)
    std::map<std::string, std::string> params;
  };
  // The route of `method` and the decoded `path`. A literal segment
  // matches before a parameter.
  Match Find(Method method, const std::string& path) const;

 private:
  struct Route {
    Method method;
    std::vector<std::string> segments;
    Access access;
    Handler handler;
  };
  std::vector<Route> routes_;
};

// The segments of a decoded path ("/a/b/" is {"a", "b", ""}).
std::vector<std::string> SplitPath(const std::string& path);

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_ROUTER_H_
