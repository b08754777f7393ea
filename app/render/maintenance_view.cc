#include "app/render/maintenance_view.h"

#include <map>

#include "app/render/format.h"
#include "app/render/json.h"
#include "app/render/left_out.h"
#include "app/session/basic_info_fields.h"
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

std::string DueRecordsJson(const std::string& folder, std::int32_t save_period,
                           const std::string& started_before, std::span<const DueRecord> due,
                           const LeftOut& left_out, const std::string& archive,
                           std::span<const ArchiveMove> moved) {
  std::map<std::string, std::string> to;
  for (const ArchiveMove& m : moved) to[m.from] = m.to;
  JsonWriter j;
  j.BeginObject();
  j.PathField("folder", folder);
  j.Field("save_period_days", static_cast<std::int64_t>(save_period));
  j.Field("started_before", started_before);
  j.Key("records").BeginArray();
  auto file = [&](const std::string& path) {
    j.BeginObject().PathField("file", path).Key("to");
    if (const auto it = to.find(path); it != to.end()) {
      j.Path(it->second);
    } else {
      j.Null();
    }
    j.EndObject();
  };
  for (const DueRecord& d : due) {
    j.BeginObject();
    j.PathField("file", d.record);
    // A position is the time in half seconds.
    j.Field("start", FormatIsoPosition(d.start * 2));
    j.Key("files").BeginArray();
    file(d.record);
    for (const std::string& c : d.companions) file(c);
    j.EndArray();
    j.EndObject();
  }
  j.EndArray();
  if (!archive.empty()) {
    j.PathField("archive", archive);
    j.Key("archived").BeginArray();
    for (const ArchiveMove& m : moved) {
      j.BeginObject().PathField("from", m.from).PathField("to", m.to).EndObject();
    }
    j.EndArray();
  }
  LeftOutJson(j, left_out);
  j.EndObject();
  return j.str();
}

std::string NameRefreshJson(bool dry_run, std::size_t checked,
                            std::span<const NameRefresh> refreshed,
                            std::span<const std::string> missing_masters) {
  JsonWriter j;
  j.BeginObject();
  j.Field("dry_run", dry_run);
  j.Field("checked", static_cast<std::int64_t>(checked));
  j.Key("records").BeginArray();
  for (const NameRefresh& r : refreshed) {
    j.BeginObject();
    j.PathField("file", r.file);
    j.Key("fields").BeginArray();
    for (const NameRefresh::Field& f : r.fields) {
      const BasicInfoField* field = FindBasicInfoField(f.field);
      j.BeginObject();
      j.Field("field", f.field);
      j.Field("friendly", field != nullptr ? field->friendly : f.field);
      j.TextField("before", f.before);
      j.TextField("after", f.after);
      j.EndObject();
    }
    j.EndArray();
    j.Key("backup");
    if (r.written && !r.backup.empty()) {
      j.Path(r.backup);
    } else {
      j.Null();
    }
    j.EndObject();
  }
  j.EndArray();
  j.Key("missing_masters").BeginArray();
  for (const std::string& m : missing_masters) j.Path(m);
  j.EndArray();
  j.EndObject();
  return j.str();
}

}  // namespace mvra::app
