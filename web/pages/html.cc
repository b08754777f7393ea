#include "web/pages/html.h"

#include <cstdio>

#include "app/render/html_text.h"
#include "app/render/text.h"

namespace mvra::web {
namespace {

struct NavItem {
  Nav nav;
  const char* href;
  const char* label;
};
constexpr NavItem kNavItems[] = {
    {Nav::kStart, "/", "Start"},
    {Nav::kEvening, "/evening", "This evening"},
    {Nav::kRecords, "/records", "Records"},
    {Nav::kTotals, "/totals", "Totals"},
    {Nav::kDay, "/day", "Driver and day"},
    {Nav::kCheck, "/check", "Check"},
    {Nav::kCard, "/card", "Card"},
    {Nav::kHousekeeping, "/housekeeping", "Housekeeping"},
    {Nav::kSettings, "/settings", "Settings"},
};

}  // namespace

std::string Esc(std::string_view utf8) { return app::HtmlEscape(utf8); }

std::string EscLines(std::string_view utf8) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = utf8.find('\n', at);
    out += Esc(utf8.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return out;
    out += "<br>";
    at = end + 1;
  }
}

std::string UrlPart(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string PageDocument(const Frame& frame, const std::string& csrf, const std::string& body) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += "<meta name=\"csrf-token\" content=\"" + Esc(csrf) + "\">\n";
  html += "<title>" + Esc(frame.title) + " - mvra</title>\n";
  html += "<link rel=\"icon\" href=\"/static/icon.svg\" type=\"image/svg+xml\">\n"
          "<link rel=\"stylesheet\" href=\"/static/app.css\">\n"
          "<script src=\"/static/app.js\" defer></script>\n</head>\n<body>\n";
  if (frame.logged_in) {
    html += "<nav class=\"top\" aria-label=\"pages\"><ul>\n";
    for (const NavItem& item : kNavItems) {
      html += "<li><a href=\"" + std::string(item.href) + "\"";
      if (item.nav == frame.nav) html += " aria-current=\"page\"";
      html += ">" + std::string(item.label) + "</a></li>\n";
    }
    html += "<li class=\"end\"><button type=\"button\" id=\"logout\">Log out</button></li>\n"
            "</ul></nav>\n";
  }
  html += frame.wide ? "<main class=\"wide\">\n" : "<main>\n";
  html += "<h1>" + Esc(frame.title) + "</h1>\n";
  html += body;
  html += "</main>\n</body>\n</html>\n";
  return html;
}

}  // namespace mvra::web
