// The housekeeping page: the records past the keeping period and their
// archive, the names of the masters and their refresh.
#include <string>

#include "app/render/text.h"
#include "web/pages/html.h"
#include "web/pages/json_text.h"
#include "web/pages/render.h"

namespace mvra::web {
namespace {

std::string Refused(const Json& doc, int status) {
  const std::string why = MemberText(doc, "error");
  return "<p class=\"message error\" role=\"alert\">" +
         EscLines(why.empty() ? "the server answered " + std::to_string(status) : why) +
         "</p>\n";
}

std::string DueRecords(const HousekeepingView& v) {
  std::string html = "<h2>Records past the keeping period</h2>\n";
  if (v.prune_status != 200) return html + Refused(v.prune, v.prune_status);
  const std::string before = MemberText(v.prune, "started_before");
  const Json& records = Member(v.prune, "records");
  const std::size_t n = records.is_array() ? records.size() : 0;
  std::size_t files = 0;
  html += "<p>The record files that started before <strong id=\"prune-before\">" + Esc(before) +
          "</strong> (SavePeriod " + Esc(MemberText(v.prune, "save_period_days")) +
          " days), as <code>mvra prune</code> lists them, each with its companion and "
          "backups.</p>\n";
  if (n == 0) {
    return html + "<p id=\"no-due\" class=\"note\">No record file started before " + Esc(before) +
           ": nothing to archive.</p>\n";
  }
  html += "<table id=\"due-records\" class=\"list due\">\n<thead><tr><th scope=\"col\">start</th>"
          "<th scope=\"col\">record file</th><th scope=\"col\">files that go with it</th>"
          "</tr></thead>\n<tbody>\n";
  for (const Json& r : records) {
    html += "<tr><td class=\"time\">" + Esc(ShownTime(MemberText(r, "start"))) +
            "</td><td class=\"file\">" + Esc(MemberText(r, "file")) + "</td><td class=\"file\">";
    const Json& with = Member(r, "files");
    if (with.is_array()) {
      files += with.size() - (with.empty() ? 0 : 1);
      // The first is the record itself.
      for (std::size_t i = 1; i < with.size(); ++i) {
        html += (i > 1 ? "<br>" : "") + Esc(app::PathFileName(MemberText(with[i], "file")));
      }
    }
    html += "</td></tr>\n";
  }
  html += "</tbody></table>\n";
  const std::string count = std::to_string(n) + " record file" + (n == 1 ? "" : "s");
  html += "<form id=\"archive-form\" class=\"inline no-print\" data-url=\"/api/v1/prune\" "
          "data-count=\"" + Esc(count) + "\" data-files=\"" + std::to_string(files) + "\">\n"
          "<label>Archive folder<input name=\"archive\" size=\"60\" value=\"" +
          Esc(v.default_archive) + "\" aria-describedby=\"archive-help\" required></label>\n"
          "<button type=\"submit\">Archive " + Esc(count) + "</button>\n</form>\n"
          "<p id=\"archive-help\" class=\"note\">A folder outside the record folders, named by "
          "its whole path. Nothing is deleted, and a file already there is never replaced: "
          "a name taken refuses the whole move.</p>\n"
          "<div id=\"archive-confirm\" class=\"message error\" role=\"alertdialog\" "
          "aria-labelledby=\"archive-confirm-text\" hidden>\n"
          "<p id=\"archive-confirm-text\"></p>\n"
          "<button type=\"button\" id=\"archive-confirm-yes\" class=\"danger\">Yes, move "
          "them</button> <button type=\"button\" id=\"archive-confirm-no\">No</button>\n</div>\n";
  return html;
}

std::string Names(const HousekeepingView& v) {
  std::string html = "<h2>Names from the masters</h2>\n";
  if (v.names_status != 200) return html + Refused(v.names, v.names_status);
  const Json& missing = Member(v.names, "missing_masters");
  if (missing.is_array()) {
    for (const Json& m : missing) {
      html += "<p class=\"message error\">" +
              Esc((m.is_string() ? m.get<std::string>() : std::string()) +
                  " is not there: its records keep the names they hold.") +
              "</p>\n";
    }
  }
  const Json& records = Member(v.names, "records");
  const std::size_t n = records.is_array() ? records.size() : 0;
  html += "<p>The names the records hold that the crew and car masters now name otherwise, "
          "as <code>mvra names --refresh --dry-run</code> lists them. Updating writes the "
          "masters' names into each, keeping the file as it was as a backup.</p>\n";
  if (n == 0) {
    return html + "<p id=\"no-names\" class=\"note\">Every record holds the masters' names.</p>\n";
  }
  html += "<table id=\"name-changes\" class=\"list names\">\n<thead><tr><th scope=\"col\">record "
          "file</th><th scope=\"col\">field</th><th scope=\"col\">held</th><th scope=\"col\">the "
          "master's</th></tr></thead>\n<tbody>\n";
  for (const Json& r : records) {
    const Json& fields = Member(r, "fields");
    if (!fields.is_array()) continue;
    for (const Json& f : fields) {
      html += "<tr><td class=\"file\">" + Esc(app::PathFileName(MemberText(r, "file"))) + "</td><td>" +
              Esc(MemberText(f, "friendly")) + "</td><td>" + Esc(MemberText(f, "before")) +
              "</td><td>" + Esc(MemberText(f, "after")) + "</td></tr>\n";
    }
  }
  html += "</tbody></table>\n"
          "<form id=\"names-form\" class=\"no-print\" data-url=\"/api/v1/names/refresh\">"
          "<button type=\"submit\">Update names in " + std::to_string(n) + " record file" +
          (n == 1 ? "" : "s") + "</button></form>\n";
  return html;
}

}  // namespace

std::string RenderHousekeeping(const HousekeepingView& v) {
  std::string html = DueRecords(v);
  html += "<div id=\"archive-result\" role=\"status\"></div>\n";
  html += Names(v);
  html += "<div id=\"names-result\" role=\"status\"></div>\n";
  return html;
}

}  // namespace mvra::web
