#include "app/render/import_list.h"

#include <cstdio>

#include "app/render/json.h"
#include "app/render/text.h"

namespace mvra::app {
namespace {

void PrintList(const Output& io, const char* title, const std::vector<std::string>& paths) {
  std::fprintf(io.out, "%s: %zu\n", title, paths.size());
  for (const std::string& p : paths) std::fprintf(io.out, "%s\n", ShowPath(p).c_str());
}

}  // namespace

void PrintImportOutcome(const Output& io, const ImportOutcome& o, std::int32_t status, bool as_json) {
  if (as_json) {
    JsonWriter json;
    json.BeginObject();
    json.Field("status", static_cast<std::int64_t>(status));
    json.Key("saved").BeginArray();
    for (const std::string& p : o.saved) json.Path(p);
    json.EndArray();
    json.Field("listed", static_cast<std::int64_t>(o.listed));
    json.Key("replaced").BeginArray();
    for (const std::string& p : o.replaced) json.Path(p);
    json.EndArray();
    json.Key("kept").BeginArray();
    for (const std::string& p : o.kept) json.Path(p);
    json.EndArray();
    json.EndObject();
    std::fputs(json.str().c_str(), io.out);
    return;
  }
  PrintList(io, "saved files", o.saved);
  if (!o.replaced.empty()) PrintList(io, "older copies replaced (removed)", o.replaced);
  if (!o.kept.empty()) PrintList(io, "older copies kept (edited by hand)", o.kept);
}

}  // namespace mvra::app
