#include "web/pages/json_text.h"

#include <cmath>

#include "app/render/format.h"

namespace mvra::web {

const Json& Member(const Json& object, const char* key) {
  static const Json kNull;
  if (!object.is_object()) return kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

std::string MemberText(const Json& object, const char* key) {
  const Json& v = Member(object, key);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number() || v.is_boolean()) return v.dump();
  return "";
}

double MemberNumber(const Json& object, const char* key, double fallback) {
  const Json& v = Member(object, key);
  return v.is_number() ? v.get<double>() : fallback;
}

std::string ShownTime(const std::string& iso) {
  std::string t = iso;
  if (t.size() > 10 && t[10] == 'T') t[10] = ' ';
  return t;
}

std::string ShownSeconds(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e12) return "-";
  return app::FormatHalfSeconds(static_cast<std::int64_t>(std::llround(seconds * 2)));
}

}  // namespace mvra::web
