#include "web/server/target.h"

#include <vector>

#include "web/server/router.h"

namespace mvra::web {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool PercentDecode(const std::string& text, bool plus_is_space, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return false;
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out->push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out->push_back(' ');
    } else {
      out->push_back(c);
    }
  }
  return true;
}

bool ParseTarget(const std::string& target, Target* out, std::string* error) {
  *out = Target{};
  if (target.empty() || target[0] != '/') return *error = "the target is not a path", false;
  const std::size_t q = target.find('?');
  const std::string raw_path = target.substr(0, q);
  const std::string raw_query = q == std::string::npos ? "" : target.substr(q + 1);
  std::string path;
  for (const std::string& raw : SplitPath(raw_path)) {
    std::string segment;
    if (!PercentDecode(raw, false, &segment)) return *error = "a bad %-escape in the path", false;
    for (const char c : segment) {
      if (c == '/' || c == '\\' || c == '\0') {
        return *error = "the path holds an encoded '/', a '\\' or a NUL", false;
      }
    }
    if (segment == "." || segment == "..") return *error = "the path holds '.' or '..'", false;
    path += "/" + segment;
  }
  out->path = path.empty() ? "/" : path;
  std::size_t at = 0;
  while (at <= raw_query.size() && !raw_query.empty()) {
    const std::size_t amp = raw_query.find('&', at);
    const std::string pair =
        raw_query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      std::string name;
      std::string value;
      if (!PercentDecode(pair.substr(0, eq), true, &name) ||
          !PercentDecode(eq == std::string::npos ? "" : pair.substr(eq + 1), true, &value)) {
        return *error = "a bad %-escape in the query", false;
      }
      if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
        return *error = "the query holds a NUL", false;
      }
      out->query[name] = value;
    }
    if (amp == std::string::npos) break;
    at = amp + 1;
  }
  return true;
}

bool IsLocalPath(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  if (path.size() > 1 && path[1] == '/') return false;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '\\' || c == '#') return false;
  }
  return true;
}

}  // namespace mvra::web
