#include "app/render/html_text.h"

#include "app/render/text.h"

namespace mvra::app {

std::string HtmlEscape(const std::string& utf8) {
  std::string out;
  for (const char c : ValidUtf8(utf8)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HtmlText(const std::string& cp932) { return HtmlEscape(FileText(cp932)); }

std::string HtmlPath(const std::string& path) { return HtmlEscape(FilePath(path)); }

}  // namespace mvra::app
