#ifndef MVRA_APP_RENDER_HTML_TEXT_H_
#define MVRA_APP_RENDER_HTML_TEXT_H_

#include <string>

namespace mvra::app {

// UTF-8 text as HTML: markup characters escaped, a byte that is no UTF-8
// shown as "\\xNN".
std::string HtmlEscape(const std::string& utf8);
// Text as HTML: markup characters escaped; code page 932 shown as UTF-8.
std::string HtmlText(const std::string& cp932);
// A path as HTML: as FilePath shows it, markup characters escaped.
std::string HtmlPath(const std::string& path);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_HTML_TEXT_H_
