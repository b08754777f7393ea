#include "app/render/names.h"

#include <cstdio>

#include "app/render/text.h"

namespace mvra::app {

std::string CodeText(std::int64_t code) {
  char text[24];
  std::snprintf(text, sizeof text, "%08lld", static_cast<long long>(code));
  return text;
}

std::string CodeNamed(std::int64_t code, std::string_view cp932_name) {
  return cp932_name.empty() ? CodeText(code) : CodeText(code) + " " + ShowText(cp932_name);
}

std::string FieldString(const char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return std::string(field, n);
}

std::string DriverName(const NoMatchTexts& no_match, std::int32_t code, const char* field,
                       std::size_t width) {
  return MasterNameOf(no_match, Master::kCrew, code, FieldString(field, width), width);
}

std::string CarName(const NoMatchTexts& no_match, std::int32_t code, const char* field,
                    std::size_t width) {
  return MasterNameOf(no_match, Master::kCar, code, FieldString(field, width), width);
}

std::string FindingFigure(const rules::Finding& f) {
  std::int64_t v = f.value < 0 ? -f.value : f.value;
  std::int64_t scale = 1;
  for (int k = 0; k < f.decimals; ++k) scale *= 10;
  char text[64];
  if (f.decimals == 0) {
    std::snprintf(text, sizeof text, "%s%lld %s", f.value < 0 ? "-" : "",
                  static_cast<long long>(v), f.unit);
  } else {
    std::snprintf(text, sizeof text, "%s%lld.%0*lld %s", f.value < 0 ? "-" : "",
                  static_cast<long long>(v / scale), f.decimals,
                  static_cast<long long>(v % scale), f.unit);
  }
  return text;
}

}  // namespace mvra::app
