#ifndef MVRA_APP_RENDER_HTML_TEXT_H_
#define MVRA_APP_RENDER_HTML_TEXT_H_

#include <string>
#include <string_view>

namespace mvra::app {

// UTF-8 text as HTML text or an attribute value: markup characters and
// quotes escaped, a byte that is no UTF-8 and a control character written
// as "\\xNN", as the application shows them everywhere.
std::string HtmlEscape(std::string_view utf8);
// Text as HTML: markup characters escaped; code page 932 shown as UTF-8.
std::string HtmlText(const std::string& cp932);
// A path as HTML: as FilePath shows it, markup characters escaped.
std::string HtmlPath(const std::string& path);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_HTML_TEXT_H_
