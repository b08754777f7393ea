// The start, login, evening, card and settings pages.
#include <string>
#include <vector>

#include "app/render/names.h"
#include "app/render/text.h"
#include "mvra.h"
#include "web/pages/html.h"
#include "web/pages/json_text.h"
#include "web/pages/render.h"
#include "web/server/target.h"

namespace mvra::web {
namespace {

std::string ErrorOf(const SlotView& s) {
  const std::string why = MemberText(s.doc, "error");
  return why.empty() ? "the server answered " + std::to_string(s.status) : why;
}

// What a slot holds, for people: the card's driver and its files, or why
// there is none.
std::string SlotSummary(const SlotView& s, const app::NoMatchTexts& no_match) {
  if (s.status != 200) {
    return "<p class=\"card-state none\">No card: " + EscLines(ErrorOf(s)) + "</p>\n";
  }
  const std::int64_t code = static_cast<std::int64_t>(MemberNumber(s.doc, "driver_code"));
  const Json& files = Member(s.doc, "files");
  std::string html = "<p class=\"card-state present\">A card of driver <strong>" +
                     Esc(ShownCrew(no_match, app::Master::kCrew, code,
                                   MemberText(s.doc, "driver_name"))) + "</strong>";
  if (files.is_array()) html += ", holding " + std::to_string(files.size()) + " files";
  for (const char* key : {"operations", "days"}) {
    const Json& n = Member(s.doc, key);
    if (n.is_number_integer()) html += ", " + n.dump() + " " + key;
  }
  html += ".</p>\n";
  return html;
}

}  // namespace

std::string ShownCrew(const app::NoMatchTexts& no_match, app::Master master, std::int64_t code,
                      const std::string& name) {
  std::string cp932;
  std::string shown = name;
  if (app::TypedText(name, &cp932)) {
    const std::size_t width = master == app::Master::kCrew
                                  ? sizeof OptData_BasicInfo::szDriverName
                                  : sizeof OptData_BasicInfo::szCarName;
    shown = app::FileText(app::MasterNameOf(no_match, master, static_cast<std::int32_t>(code),
                                            cp932, width));
  }
  const std::string code_text = app::CodeText(code);
  return shown.empty() ? code_text : code_text + " " + shown;
}

std::string RenderStart() {
  struct Tile {
    const char* href;
    const char* title;
    const char* what;
  };
  static constexpr Tile kTiles[] = {
      {"/evening", "This evening", "The cards in the readers: import each, see what came in and its findings."},
      {"/records", "Records", "Every record file: filter by driver, car and date, sort, open one."},
      {"/totals", "Totals", "Working time by driver or car per day, week or month, with the total; as CSV too."},
      {"/matrix", "Driver × day", "Each driver's driving and binding time day by day, the days with a finding marked."},
      {"/day", "Driver and day", "The printable daily report of one driver and day, with the stamp boxes."},
      {"/check", "Check", "The rule findings for a period, with the thresholds used."},
      {"/card", "Card", "Initialise the card in a slot for a driver; restore a saved card image."},
      {"/housekeeping", "Housekeeping", "Archive the records past the keeping period; bring the records' names in line with the masters."},
      {"/settings", "Settings", "The settings file in use and the masters, with the codes they lack."},
  };
  std::string html = "<p>What to do tonight: put each driver's card in a reader, then open "
                     "<a href=\"/evening\">This evening</a>.</p>\n<ul class=\"tiles\">\n";
  for (const Tile& t : kTiles) {
    html += "<li><a href=\"" + std::string(t.href) + "\"><strong>" + t.title + "</strong>" +
            t.what + "</a></li>\n";
  }
  html += "</ul>\n";
  return html;
}

std::string RenderLogin(const std::string& next) {
  const std::string target = IsLocalPath(next) ? next : "/";
  return "<form id=\"login-form\" class=\"inline\" data-next=\"" + Esc(target) +
         "\" method=\"post\" action=\"/api/v1/login\">\n"
         "<label>Administrator<input name=\"user\" autocomplete=\"username\" required "
         "autofocus></label>\n"
         "<label>Password<input name=\"password\" type=\"password\" "
         "autocomplete=\"current-password\" required></label>\n"
         "<button type=\"submit\">Log in</button>\n</form>\n"
         "<p id=\"login-message\" class=\"message\" role=\"alert\" hidden></p>\n"
         "<p class=\"note\">The administrators are those of the settings file "
         "(AdminName1/AdminPass1 and on). This page needs JavaScript.</p>\n";
}

std::string RenderEvening(const std::vector<SlotView>& slots, const app::NoMatchTexts& no_match) {
  std::string html = "<p>Each reader slot, with the card in it. Import a card to save its "
                     "recording as record files; what came in and its findings show below "
                     "the slot.</p>\n";
  for (const SlotView& s : slots) {
    const std::string n = std::to_string(s.slot);
    const std::int64_t code = static_cast<std::int64_t>(MemberNumber(s.doc, "driver_code"));
    html += "<section class=\"slot\" id=\"slot-" + n + "\" data-driver=\"" +
            (s.status == 200 ? Esc(std::to_string(code)) : "") + "\" data-driver-named=\"" +
            (s.status == 200
                 ? Esc(ShownCrew(no_match, app::Master::kCrew, code, MemberText(s.doc, "driver_name")))
                 : "") +
            "\">\n<h2>Slot " + n + "</h2>\n" + SlotSummary(s, no_match);
    html += "<p><button type=\"button\" data-import-slot=\"" + n + "\"" +
            (s.status == 200 ? "" : " disabled") + ">Import the card in slot " + n +
            "</button> <progress max=\"1\" hidden aria-label=\"import of slot " + n +
            "\"></progress></p>\n<p class=\"import-message\" role=\"status\" hidden></p>\n"
            "<div class=\"import-result\" hidden></div>\n</section>\n";
  }
  return html;
}

std::string RenderCard(const std::vector<SlotView>& slots, const Json& images,
                       const app::NoMatchTexts& no_match) {
  std::string html;
  for (const SlotView& s : slots) {
    html += "<section class=\"slot\" id=\"card-slot-" + std::to_string(s.slot) + "\"><h2>Slot " +
            std::to_string(s.slot) + "</h2>\n" + SlotSummary(s, no_match) + "</section>\n";
  }
  html += "<h2>Initialise a card</h2>\n"
          "<p>Lays the card out afresh for a driver. A card that still holds a recording not "
          "imported is refused, unless forced: forcing saves the card's image first, then "
          "erases it.</p>\n"
          "<form id=\"card-init-form\" class=\"inline\">\n<label>Slot<select name=\"slot\">";
  for (const SlotView& s : slots) {
    html += "<option>" + std::to_string(s.slot) + "</option>";
  }
  html += "</select></label>\n"
          "<label>Driver code<input name=\"driver_code\" inputmode=\"numeric\" "
          "pattern=\"[0-9]{1,8}\" required></label>\n"
          "<label><span>24-hour recording</span><input type=\"checkbox\" name=\"day24\"></label>\n"
          "<label><span>Force (the card holds data not imported)</span>"
          "<input type=\"checkbox\" name=\"force\"></label>\n"
          "<button type=\"submit\">Initialise</button>\n</form>\n"
          "<div id=\"card-init-confirm\" class=\"message error\" role=\"alertdialog\" "
          "aria-labelledby=\"card-init-confirm-text\" hidden>\n"
          "<p id=\"card-init-confirm-text\">Force the initialisation? What the card holds that "
          "was not imported is saved as a card image first, then erased from the card.</p>\n"
          "<button type=\"button\" id=\"card-init-confirm-yes\" class=\"danger\">Yes, "
          "initialise</button> <button type=\"button\" id=\"card-init-confirm-no\">No</button>\n"
          "</div>\n<p id=\"card-init-message\" class=\"message\" role=\"status\" hidden></p>\n"
          "<p>Saved image: <span id=\"card-init-image\" class=\"file\"></span></p>\n";
  html += "<h2>Restore a saved card image</h2>\n";
  const Json& list = Member(images, "images");
  if (!list.is_array() || list.empty()) {
    html += "<p id=\"no-images\">No card image has been saved yet.</p>\n";
  } else {
    html += "<p>A forced initialisation saves the card's image first. Restoring one writes a "
            "card image again, to import what the card held.</p>\n"
            "<form id=\"image-restore-form\" class=\"inline\">\n"
            "<label>Saved image<select name=\"image\">";
    for (const Json& image : list) {
      html += "<option value=\"" + Esc(MemberText(image, "id")) + "\">" +
              Esc(MemberText(image, "file")) + "</option>";
    }
    html += "</select></label>\n<button type=\"submit\">Restore</button>\n</form>\n"
            "<p id=\"image-restore-message\" class=\"message\" role=\"status\" hidden></p>\n";
  }
  return html;
}

std::string RenderSettings(const std::string& ini, const Json& settings,
                           const std::vector<MasterView>& masters, const std::string& note) {
  std::string html = "<p>The settings file in use: <span class=\"file\">" + Esc(ini) +
                     "</span>, as the library loads it. Passwords are never shown, only whether "
                     "one is set.</p>\n";
  if (!note.empty()) html += "<p class=\"message error\">" + Esc(note) + "</p>\n";
  html += "<table class=\"summary settings\">\n<thead><tr><th scope=\"col\">setting</th>"
          "<th scope=\"col\">value</th></tr></thead>\n<tbody>\n";
  if (settings.is_object()) {
    for (const auto& [key, value] : settings.items()) {
      std::string shown = value.is_string() ? value.get<std::string>() : value.dump();
      // Only whether a password is set, whatever the document holds.
      if (key.find("Pass") != std::string::npos) shown = shown.empty() ? "" : "(set)";
      html += "<tr><th scope=\"row\">" + Esc(key) + "</th><td>" + Esc(shown) + "</td></tr>\n";
    }
  }
  html += "</tbody></table>\n<h2>Masters</h2>\n";
  for (const MasterView& m : masters) {
    html += "<section class=\"master\">\n<h3>" + Esc(m.what) + "</h3>\n<p class=\"file\">" +
            Esc(m.path) + (m.present ? "" : " <strong>(not there)</strong>") + "</p>\n";
    for (const std::string& w : m.warnings) {
      html += "<p class=\"message error\">" + Esc(w) + "</p>\n";
    }
    if (m.lacking.empty()) {
      html += "<p class=\"lacking none\">Every code the records use is in it.</p>\n";
    } else {
      html += "<p class=\"lacking\">Codes the records use that it lacks: ";
      for (std::size_t i = 0; i < m.lacking.size(); ++i) {
        html += (i ? ", " : "") + std::string("<code>") + Esc(m.lacking[i]) + "</code>";
      }
      html += ".</p>\n";
    }
    html += "</section>\n";
  }
  return html;
}

}  // namespace mvra::web
