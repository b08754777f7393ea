// The frame every page shares and the escaping of every text put in one.
// Pages send no inline script and no style attribute: their style sheet
// and script come from /static/, so the server's Content-Security-Policy
// (nothing from outside, no inline code) holds, and they work offline.
#ifndef MVRA_WEB_PAGES_HTML_H_
#define MVRA_WEB_PAGES_HTML_H_

#include <string>
#include <string_view>

namespace mvra::web {

// UTF-8 text (from a request, a JSON document, a record shown through the
// core's text rules) as HTML text or an attribute value: markup characters
// and quotes escaped, a byte that is no UTF-8 and a control character
// written as "\xNN", as the application shows them everywhere.
std::string Esc(std::string_view utf8);

// A message of the application (UTF-8, perhaps of several lines) as HTML:
// Esc, each line end a line break.
std::string EscLines(std::string_view utf8);

// `text` as one component of a URL query or path.
std::string UrlPart(std::string_view text);

// Where a page sits in the navigation bar.
enum class Nav {
  kNone, kStart, kEvening, kRecords, kTotals, kDay, kCheck, kCard, kHousekeeping, kSettings
};

struct Frame {
  std::string title;       // UTF-8, escaped here
  Nav nav = Nav::kNone;
  bool wide = false;       // a page of wide tables (the records)
  bool logged_in = true;   // the navigation bar and the logout button
};

// The whole document: lang="ja" (names are Japanese), the style sheet and
// the script from /static/, the CSRF token in <meta name="csrf-token">,
// the navigation bar (every page one click from the start page), then
// `body` (HTML, already escaped) inside <main>.
std::string PageDocument(const Frame& frame, const std::string& csrf, const std::string& body);

}  // namespace mvra::web

#endif  // MVRA_WEB_PAGES_HTML_H_
