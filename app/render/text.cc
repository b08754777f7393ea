#include "app/render/text.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "base/cp932_unicode.h"
#include "base/sjis.h"

namespace mvra::app {

namespace {

// The length of the UTF-8 character that starts `text` at `i`, or 0 when
// the byte there starts none.
std::size_t Utf8CharAt(std::string_view text, std::size_t i) {
  std::size_t next = i;
  char32_t c;
  return DecodeUtf8(text, &next, &c) ? next - i : 0;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8CharAt(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void AppendEscaped(unsigned char byte, std::string* out) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", byte);
  *out += buf;
}

bool g_ascii_terminal = false;

// UTF-8 with every character past ASCII as "\u{XXXX}" (control
// characters are escaped already).
std::string AsciiOnly(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    char32_t cp = n == 4 ? c & 0x07 : n == 3 ? c & 0x0F : n == 2 ? c & 0x1F : 0xFFFD;
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k) {
      cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%04X}", static_cast<unsigned>(cp));
    out += buf;
    i += n;
  }
  return out;
}

// UTF-8 with its control characters escaped.
std::string EscapeControls(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // C1 controls arrive as U+0080..U+009F, i.e. C2 80..C2 9F.
    const bool c1 = c == 0xC2 && i + 1 < utf8.size() &&
                    static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) {
      AppendEscaped(c1 ? static_cast<unsigned char>(utf8[++i]) : c, &out);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace

std::string TextUtf8(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size() + cp932.size() / 2);
  for (std::size_t pos = 0; pos < cp932.size();) {
    const std::size_t at = pos;
    const char32_t c = DecodeCp932(cp932, &pos);
    if (c == 0xFFFD) {
      AppendEscaped(static_cast<unsigned char>(cp932[at]), &out);
    } else {
      out += Cp932ToUtf8(cp932.substr(at, pos - at));
    }
  }
  return out;
}

std::string ValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = Utf8CharAt(bytes, i);
    if (n == 0) {
      AppendEscaped(static_cast<unsigned char>(bytes[i]), &out);
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string ShowText(std::string_view cp932) {
  std::string shown = FileText(cp932);
  return g_ascii_terminal ? AsciiOnly(shown) : shown;
}

std::string FileText(std::string_view cp932) { return EscapeControls(TextUtf8(cp932)); }

bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* value : {lc_all, lc_ctype, lang}) {
    if (value == nullptr || *value == '\0') continue;
    std::string lower;
    for (const char* p = value; *p != '\0'; ++p) {
      if (*p != '-') lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    }
    return lower.find("utf8") != std::string::npos;
  }
  return true;
}

void SetAsciiTerminal(bool on) { g_ascii_terminal = on; }
bool AsciiTerminal() { return g_ascii_terminal; }

std::string PathText(std::string_view path) {
  return IsUtf8(path) ? std::string(path) : TextUtf8(path);
}

std::string_view PathFileName(std::string_view path) {
  const std::size_t cut =
      IsUtf8(path) ? path.find_last_of("/\\") : sjis::FindLastOf(path, "/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string FilePath(std::string_view path) { return EscapeControls(PathText(path)); }

std::string DiskPath(const std::string& path) {
#ifdef _WIN32
  // Windows hands the arguments over in its code page already.
  return path;
#else
  std::string cp932;
  if (!IsUtf8(path) || !Utf8ToCp932(path, &cp932) || cp932 == path) return path;
  std::error_code ec;
  if (std::filesystem::exists(path, ec) || !std::filesystem::exists(cp932, ec)) return path;
  return cp932;
#endif
}

std::string ShowPath(std::string_view path) {
  std::string shown = FilePath(path);
  return g_ascii_terminal ? AsciiOnly(shown) : shown;
}

bool TypedText(std::string_view utf8, std::string* cp932) { return Utf8ToCp932(utf8, cp932); }

}  // namespace mvra::app
