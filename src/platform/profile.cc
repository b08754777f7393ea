#include "platform/profile.h"

#include <algorithm>
#include <cstring>

namespace mvra::platform {
namespace {

// White space as the profile reader sees it; Ctrl-Z counts too, since old
// editors ended text files with it.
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

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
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

// A section header "[name]": the name runs to the last ']' of the line.
bool SectionHeader(std::string_view line, std::string_view* name) {
  if (line.empty() || line.front() != '[') return false;
  std::size_t close = line.rfind(']');
  if (close == std::string_view::npos) return false;
  *name = Trim(line.substr(1, close - 1));
  return true;
}

}  // namespace

bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view* value) {
  section = Trim(section);
  key = Trim(key);
  bool in_section = false;
  bool seen_section = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view line = Trim(NextLine(&rest));
    if (line.empty()) continue;
    std::string_view name;
    if (SectionHeader(line, &name)) {
      // Only the first section of a name is read.
      if (in_section) return false;
      in_section = !seen_section && SameName(name, section);
      seen_section = seen_section || in_section;
      continue;
    }
    if (!in_section) continue;
    std::size_t eq = line.find('=');
    std::string_view line_key = Trim(line.substr(0, eq));
    if (!SameName(line_key, key)) continue;
    *value = eq == std::string_view::npos ? std::string_view() : Trim(line.substr(eq + 1));
    return true;
  }
  return false;
}

std::size_t CopyProfileString(std::string_view value, std::span<char> out) {
  if (out.empty()) return 0;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  std::size_t n = std::min(value.size(), out.size() - 1);
  if (n > 0) std::memcpy(out.data(), value.data(), n);
  out[n] = '\0';
  return n;
}

std::int32_t ParseProfileInt(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') ++i;
  bool minus = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    minus = value[i] == '-';
    ++i;
  }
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
    char c = value[i];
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
    total = total * base + digit;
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
  // The default loses its trailing spaces, as the Windows function does.
  std::string_view def = fallback != nullptr ? fallback : "";
  while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
  if (out.empty()) return 0;
  std::size_t n = std::min(def.size(), out.size() - 1);
  if (n > 0) std::memcpy(out.data(), def.data(), n);
  out[n] = '\0';
  return n;
}

std::int32_t ProfileIntFromText(const std::string_view* text, const char* section,
                                const char* key, std::int32_t fallback) {
  std::string_view value;
  if (text == nullptr || section == nullptr || key == nullptr ||
      !FindProfileValue(*text, section, key, &value)) {
    return fallback;
  }
  // The Windows function reads the value into a short buffer first, strips
  // quotes, and takes an empty value as absent.
  char buf[30];
  std::size_t n = CopyProfileString(value, buf);
  if (n == 0) return fallback;
  return ParseProfileInt(std::string_view(buf, n));
}

}  // namespace mvra::platform
