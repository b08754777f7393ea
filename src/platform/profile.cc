#include "platform/profile.h"

#include <algorithm>
#include <cstring>

#include "base/sjis.h"

namespace mvra::platform {
namespace {

// White space as the profile reader sees it; Ctrl-Z counts too, since old
// editors ended text files with it. A full-width space is not white space.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\x1a';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compare without regard to the case of ASCII letters; the second
// byte of a double-byte character is compared as it is.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t n = sjis::CharLength(a, i);
    if (n == 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
    } else if (Lower(a[i]) != Lower(b[i])) {
      return false;
    }
    i += n;
  }
  return true;
}

// Splits off the next line: lines end at LF, CR LF or a lone CR.
std::string_view NextLine(std::string_view* rest) {
  std::size_t end = 0;
  while (end < rest->size() && (*rest)[end] != '\n' && (*rest)[end] != '\r') ++end;
  std::string_view line = rest->substr(0, end);
  std::size_t skip = end;
  if (skip < rest->size() && (*rest)[skip] == '\r') ++skip;
  if (skip < rest->size() && (*rest)[skip] == '\n') ++skip;
  rest->remove_prefix(skip);
  return line;
}

// A section header "[name]": the name runs to the last ']' of the line,
// and anything after that is ignored. A '[' without ']' is no header.
bool SectionHeader(std::string_view line, std::string_view* name) {
  if (line.empty() || line.front() != '[') return false;
  std::size_t close = sjis::FindLastOf(line, "]");
  if (close == std::string_view::npos) return false;
  *name = Trim(line.substr(1, close - 1));
  return true;
}

std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view* value) {
  section = Trim(section);
  key = Trim(key);
  if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
  // Lines before the first header form a section without a name. Only the
  // first section of a name is read: a later one of the same name is not.
  bool in_section = section.empty();
  bool seen_section = in_section;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view line = Trim(NextLine(&rest));
    if (line.empty()) continue;
    std::string_view name;
    if (SectionHeader(line, &name)) {
      if (in_section) return false;
      in_section = !seen_section && SameName(name, section);
      seen_section = seen_section || in_section;
      continue;
    }
    if (!in_section) continue;
    // A line is a key, '=' and a value; ';' and '#' lines are keys too. The
    // first line of a key decides, even a bare key without '=', which has
    // no value at all.
    std::size_t eq = sjis::Find(line, '=');
    if (!SameName(Trim(line.substr(0, eq)), key)) continue;
    if (eq == std::string_view::npos) return false;
    *value = Trim(line.substr(eq + 1));
    return true;
  }
  return false;
}

bool HasProfileSection(std::string_view text, std::string_view section) {
  section = Trim(section);
  if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view name;
    if (SectionHeader(Trim(NextLine(&rest)), &name) && SameName(name, section)) return true;
  }
  return false;
}

std::size_t CutText(std::string_view text, std::span<char> out) {
  if (out.empty()) return 0;
  const std::size_t n = sjis::CutLength(text, out.size() - 1);
  if (n > 0) std::memcpy(out.data(), text.data(), n);
  out[n] = '\0';
  return n;
}

std::size_t CopyProfileString(std::string_view value, std::span<char> out) {
  return CutText(Unquoted(value), out);
}

std::int32_t ParseProfileInt(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') ++i;
  bool minus = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    minus = value[i] == '-';
    ++i;
  }
  // Only lower-case prefixes count: "0X1A" reads as 0.
  std::uint32_t base = 10;
  if (i + 1 < value.size() && value[i] == '0') {
    switch (value[i + 1]) {
      case 'x': base = 16; i += 2; break;
      case 'o': base = 8; i += 2; break;
      case 'b': base = 2; i += 2; break;
      default: break;
    }
  }
  std::uint32_t total = 0;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'z') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'Z') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    if (digit >= base) break;
    total = total * base + digit;  // wraps, as the Windows function does
  }
  if (minus) total = 0u - total;
  return static_cast<std::int32_t>(total);
}

std::size_t ProfileStringFromText(const std::string_view* text, const char* section,
                                  const char* key, const char* fallback, std::span<char> out) {
  std::string_view value;
  if (text != nullptr && section != nullptr && key != nullptr &&
      FindProfileValue(*text, section, key, &value)) {
    return CopyProfileString(value, out);
  }
  // The default loses its trailing spaces and then, like a value, one pair
  // of surrounding quotes.
  std::string_view def = fallback != nullptr ? fallback : "";
  while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
  return CopyProfileString(def, out);
}

std::int32_t ProfileIntFromText(const std::string_view* text, const char* section,
                                const char* key, std::int32_t fallback) {
  std::string_view value;
  if (text == nullptr || section == nullptr || key == nullptr ||
      !FindProfileValue(*text, section, key, &value)) {
    return fallback;
  }
  // The Windows function reads the value as a string into a 30-character
  // buffer first (so only 29 characters count), and takes an empty one as
  // absent.
  char buf[30];
  const std::size_t n = CopyProfileString(value, buf);
  if (n == 0) return fallback;
  return ParseProfileInt(std::string_view(buf, n));
}

}  // namespace mvra::platform
