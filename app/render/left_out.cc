#include "app/render/left_out.h"

#include <cstdio>

#include "app/output/say.h"
#include "app/render/html_report.h"
#include "app/render/text.h"
#include "app/session/status_words.h"

namespace mvra::app {
namespace {

const char* CountedBecause(const Duplicate& d) {
  return d.counted_edited ? "edited by hand, it counts" : "it counts";
}

}  // namespace

void NoteVanished(const Output& io, const char* command, const LeftOut& left_out) {
  for (const std::string& f : left_out.vanished) {
    Say(io, command,
        "%s was removed while it was being read (an import replaces older copies); left out, "
        "run again to include what replaced it",
        ShownPath(f));
  }
}

void PrintLeftOut(const Output& io, const char* command, const LeftOut& left_out) {
  for (const Duplicate& d : left_out.duplicates) {
    std::fprintf(io.out, "set aside: %s holds the same operation as %s (%s)\n",
                 ShowPath(d.set_aside).c_str(), ShowPath(d.counted).c_str(), CountedBecause(d));
  }
  NoteVanished(io, command, left_out);
}

void LeftOutJson(JsonWriter& j, const LeftOut& left_out) {
  j.Key("duplicates").BeginArray();
  for (const Duplicate& d : left_out.duplicates) {
    j.BeginObject().PathField("file", d.set_aside).PathField("counted", d.counted);
    j.Field("counted_edited", d.counted_edited).EndObject();
  }
  j.EndArray();
  j.Key("vanished").BeginArray();
  for (const std::string& f : left_out.vanished) j.Path(f);
  j.EndArray();
  // So that a script never takes an empty list of findings for a clean
  // period.
  j.Key("unreadable").BeginArray();
  for (const Unreadable& u : left_out.unreadable) {
    j.BeginObject().PathField("file", u.file).Field("status", std::int64_t{u.status});
    j.EndObject();
  }
  j.EndArray();
}

std::string LeftOutHtml(const LeftOut& left_out) {
  if (left_out.empty()) return "";
  std::string html = "<h3>Left out of this report</h3>\n<table class=\"left-out\">"
                     "<tr><th>record file</th><th>why</th></tr>\n";
  for (const Unreadable& u : left_out.unreadable) {
    html += "<tr><td>" + HtmlPath(u.file) + "</td><td>cannot be read: " + HtmlText(u.what) +
            " (" + HtmlText(DescribeStatus(u.status)) + ")</td></tr>\n";
  }
  for (const std::string& f : left_out.vanished) {
    html += "<tr><td>" + HtmlPath(f) + "</td><td>removed while it was being read</td></tr>\n";
  }
  for (const Duplicate& d : left_out.duplicates) {
    html += "<tr><td>" + HtmlPath(d.set_aside) + "</td><td>the same operation as " +
            HtmlPath(d.counted) + " (" + CountedBecause(d) + ")</td></tr>\n";
  }
  return html + "</table>\n";
}

}  // namespace mvra::app
