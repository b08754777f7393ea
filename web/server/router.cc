#include "web/server/router.h"

#include "app/render/json.h"

namespace mvra::web {

std::string Request::Query(const std::string& name, const std::string& fallback) const {
  const auto it = query.find(name);
  return it == query.end() ? fallback : it->second;
}

const std::string& Request::Param(const std::string& name) const {
  static const std::string kNone;
  const auto it = params.find(name);
  return it == params.end() ? kNone : it->second;
}

Response Response::Json(std::string body, int status) {
  Response r;
  r.status = status;
  r.content_type = "application/json";
  r.body = std::move(body);
  return r;
}

Response Response::Html(std::string body, int status) {
  Response r;
  r.status = status;
  r.content_type = "text/html; charset=utf-8";
  r.body = std::move(body);
  return r;
}

Response Response::Redirect(const std::string& location) {
  Response r;
  r.status = 303;
  r.headers.emplace_back("Location", location);
  return r;
}

Response Response::Error(int status, std::string_view message, std::string_view field) {
  std::string body = "{\"error\": " + app::JsonQuote(message);
  if (!field.empty()) body += ", \"field\": " + app::JsonQuote(field);
  body += "}\n";
  return Json(std::move(body), status);
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t at = path.empty() || path[0] != '/' ? 0 : 1;
  while (true) {
    const std::size_t slash = path.find('/', at);
    segments.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return segments;
}

void Router::Add(Method method, const std::string& pattern, Access access, Handler handler) {
  std::vector<std::string> segments = SplitPath(pattern);
  for (Route& r : routes_) {
    if (r.method == method && r.segments == segments) {
      r.access = access;
      r.handler = std::move(handler);
      return;
    }
  }
  routes_.push_back({method, std::move(segments), access, std::move(handler)});
}

namespace {

bool IsParameter(const std::string& segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// How well `pattern` matches `path`: -1 not at all, else the number of
// literal segments (a literal beats a parameter).
int Score(const std::vector<std::string>& pattern, const std::vector<std::string>& path) {
  if (pattern.size() != path.size()) return -1;
  int literal = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (IsParameter(pattern[i])) {
      if (path[i].empty()) return -1;
    } else if (pattern[i] == path[i]) {
      ++literal;
    } else {
      return -1;
    }
  }
  return literal;
}

}  // namespace

Router::Match Router::Find(Method method, const std::string& path) const {
  const std::vector<std::string> segments = SplitPath(path);
  Match match;
  const Route* best = nullptr;
  int best_score = -1;
  for (const Route& r : routes_) {
    const int score = Score(r.segments, segments);
    if (score < 0) continue;
    match.path_known = true;
    if (r.method == method && score > best_score) {
      best = &r;
      best_score = score;
    }
  }
  if (best == nullptr) return match;
  match.handler = &best->handler;
  match.access = best->access;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (IsParameter(best->segments[i])) {
      match.params[best->segments[i].substr(1, best->segments[i].size() - 2)] = segments[i];
    }
  }
  return match;
}

}  // namespace mvra::web
