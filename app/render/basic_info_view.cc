#include "app/render/basic_info_view.h"

#include "app/render/text.h"
#include "app/session/basic_info_fields.h"

namespace mvra::app {

void PrintBasicInfoLines(std::FILE* out, const OptData_BasicInfo& info) {
  for (const BasicInfoField& f : BasicInfoFields()) {
    const std::string value = ShowField(info, f);
    std::fprintf(out, "%s=%s\n", f.name,
                 f.kind == FieldKind::kText ? ShowText(value).c_str() : value.c_str());
  }
}

void PrintBasicInfoFieldList(std::FILE* out) {
  std::fprintf(out, "%-15s %-18s %-6s %s\n", "FIELD", "RECORD NAME", "VALUE", "WHAT");
  for (const BasicInfoField& f : BasicInfoFields()) {
    const char* kind = f.kind == FieldKind::kTime   ? "time"
                       : f.kind == FieldKind::kCode ? "code"
                       : f.kind == FieldKind::kText ? "text"
                                                    : "number";
    std::fprintf(out, "%-15s %-18s %-6s %s\n", f.friendly, f.name, kind, f.what);
  }
}

void BasicInfoJson(JsonWriter& json, const OptData_BasicInfo& info) {
  json.Key("basic_info").BeginObject();
  for (const BasicInfoField& f : BasicInfoFields()) {
    json.Key(f.name);
    if (f.kind == FieldKind::kText) {
      json.Text(FieldValue(info, f));
    } else {
      json.Number(std::stoll(FieldValue(info, f)));
    }
  }
  json.EndObject();
}

std::string BasicInfoDocument(const std::string& path, const OptData_BasicInfo& info) {
  JsonWriter json;
  json.BeginObject();
  json.PathField("file", path);
  BasicInfoJson(json, info);
  json.EndObject();
  return json.str();
}

}  // namespace mvra::app
