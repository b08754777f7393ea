#include "app/render/html_text.h"

#include <cstdio>

#include "app/render/text.h"

namespace mvra::app {
namespace {

void AppendHex(std::string* out, unsigned char b) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", b);
  *out += hex;
}

}  // namespace

std::string HtmlEscape(std::string_view utf8) {
  const std::string text = ValidUtf8(utf8);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    switch (text[i]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (b < 0x20 || b == 0x7F) {
          AppendHex(&out, b);
        } else if (b == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) < 0xA0) {
          // A C1 control character (U+0080 to U+009F).
          AppendHex(&out, static_cast<unsigned char>(text[++i]));
        } else {
          out += text[i];
        }
    }
  }
  return out;
}

std::string HtmlText(const std::string& cp932) { return HtmlEscape(FileText(cp932)); }

std::string HtmlPath(const std::string& path) { return HtmlEscape(FilePath(path)); }

}  // namespace mvra::app
