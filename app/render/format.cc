#include "app/render/format.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/calendar.h"

namespace mvra::app {
namespace {

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Reads exactly `width` digits at text[*at].
bool Digits(const std::string& text, std::size_t* at, int width, int* value) {
  int v = 0;
  for (int k = 0; k < width; ++k, ++*at) {
    if (*at >= text.size() || text[*at] < '0' || text[*at] > '9') return false;
    v = v * 10 + (text[*at] - '0');
  }
  *value = v;
  return true;
}

bool Expect(const std::string& text, std::size_t* at, const char* any_of) {
  if (*at >= text.size()) return false;
  for (const char* c = any_of; *c; ++c) {
    if (text[*at] == *c) {
      ++*at;
      return true;
    }
  }
  return false;
}

}  // namespace

CivilTime ToCivil(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  std::int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, &year, &month, &day);
  return {static_cast<int>(year), month, day, static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

std::int64_t FromCivil(const CivilTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 +
         t.second;
}

std::string FormatTime(std::int64_t seconds, bool half) {
  const CivilTime t = ToCivil(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d%s", t.year, t.month, t.day,
                t.hour, t.minute, t.second, half ? ".5" : "");
  return text;
}

std::string FormatPosition(std::uint32_t position) {
  return FormatTime(position / 2, position % 2 != 0);
}

std::string FormatIsoPosition(std::uint32_t position) {
  std::string text = FormatPosition(position);
  text[10] = 'T';
  return text;
}

std::string FormatSeconds(std::int64_t seconds) {
  const char* sign = seconds < 0 ? "-" : "";
  if (seconds < 0) seconds = -seconds;
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld:%02d:%02d", sign,
                static_cast<long long>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60));
  return text;
}

std::string FormatHalfSeconds(std::int64_t half_seconds) {
  const bool negative = half_seconds < 0;
  if (negative) half_seconds = -half_seconds;
  std::string text = FormatSeconds(half_seconds / 2);
  if (half_seconds % 2 != 0) text += ".5";
  return negative ? "-" + text : text;
}

std::string FormatSpeed(std::int64_t tenths) {
  const char* sign = tenths < 0 ? "-" : "";
  if (tenths < 0) tenths = -tenths;
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld.%d km/h", sign, static_cast<long long>(tenths / 10),
                static_cast<int>(tenths % 10));
  return text;
}

std::string FormatDistance(std::int64_t units) {
  const char* sign = units < 0 ? "-" : "";
  if (units < 0) units = -units;
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld.%02d km", sign, static_cast<long long>(units / 100),
                static_cast<int>(units % 100));
  return text;
}

std::string ClockLabel(std::int64_t seconds, bool with_date) {
  const CivilTime t = ToCivil(seconds);
  char text[32];
  if (with_date) {
    std::snprintf(text, sizeof text, "%02d-%02d %02d:%02d", t.month, t.day, t.hour, t.minute);
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
  }
  return text;
}

void AppendFormat(std::string* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    const std::size_t at = out->size();
    out->resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out->data() + at, static_cast<std::size_t>(n) + 1, format, again);
    out->resize(at + static_cast<std::size_t>(n));
  }
  va_end(again);
}

bool ParseTime(const std::string& text, std::int32_t* seconds, bool* half) {
  std::int64_t value = 0;
  std::size_t at = 0;
  if (text.size() >= 10 && text[4] == '-') {
    CivilTime t{};
    if (!Digits(text, &at, 4, &t.year) || !Expect(text, &at, "-") ||
        !Digits(text, &at, 2, &t.month) || !Expect(text, &at, "-") ||
        !Digits(text, &at, 2, &t.day)) {
      return false;
    }
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month)) {
      return false;
    }
    if (at < text.size()) {
      if (!Expect(text, &at, " T") || !Digits(text, &at, 2, &t.hour) ||
          !Expect(text, &at, ":") || !Digits(text, &at, 2, &t.minute)) {
        return false;
      }
      if (at < text.size() && text[at] == ':' && (++at, !Digits(text, &at, 2, &t.second))) {
        return false;
      }
      if (t.hour > 23 || t.minute > 59 || t.second > 59) return false;
    }
    value = FromCivil(t);
  } else {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value <= 0x7FFFFFFF) {
      value = value * 10 + (text[at++] - '0');
    }
  }
  bool is_half = false;
  if (at < text.size()) {
    if (text.compare(at, std::string::npos, ".5") == 0) {
      is_half = true;
    } else if (text.compare(at, std::string::npos, ".0") != 0) {
      return false;
    }
  }
  if (value < 1 || value > 0x7FFFFFFF) return false;
  *seconds = static_cast<std::int32_t>(value);
  *half = is_half;
  return true;
}

}  // namespace mvra::app
