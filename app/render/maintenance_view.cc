#include "app/render/maintenance_view.h"

#include <map>

#include "app/render/format.h"
#include "app/render/text.h"

namespace mvra::app {

std::string ShowRecordPath(const std::string& key) {
  std::string path = key;
#ifdef _WIN32
  // '/' is never the second byte of a double-byte character.
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return ShowPath(path);
}

void PrintNameRefresh(std::FILE* out, std::span<const NameRefresh> refreshed) {
  for (const NameRefresh& r : refreshed) {
    std::fprintf(out, "%s\n", ShowRecordPath(r.file).c_str());
    for (const NameRefresh::Field& f : r.fields) {
      std::fprintf(out, "  %s: %s -> %s\n", f.field, ShowText(f.before).c_str(),
                   ShowText(f.after).c_str());
    }
    if (r.written) std::fprintf(out, "  kept as %s\n", ShowRecordPath(r.backup).c_str());
  }
}

void PrintDueRecords(std::FILE* out, std::span<const DueRecord> due,
                     std::span<const ArchiveMove> moved) {
  std::map<std::string, std::string> to;
  for (const ArchiveMove& m : moved) to[m.from] = m.to;
  auto line = [&](const char* lead, const std::string& file) {
    std::fprintf(out, "%s%s\n", lead, ShowRecordPath(file).c_str());
    const auto it = to.find(file);
    if (it != to.end()) std::fprintf(out, "    -> %s\n", ShowRecordPath(it->second).c_str());
  };
  for (const DueRecord& d : due) {
    std::fprintf(out, "%s  ", FormatTime(d.start).c_str());
    line("", d.record);
    for (const std::string& c : d.companions) line("  with ", c);
  }
}

}  // namespace mvra::app
