#include "app/render/catalog_view.h"

#include <cstdint>

#include "app/render/json.h"
#include "app/render/text.h"

namespace mvra::app {

void PrintCatalogSummary(std::FILE* out, const std::string& catalog_file,
                         const std::string& folder, std::size_t records,
                         const RefreshCounts& counts, std::size_t unreadable) {
  std::fprintf(out,
               "catalog: %s\nfolder: %s\nrecord files: %zu (decoded now %zu, unchanged %zu, "
               "removed %zu, unreadable %zu)\n",
               ShowPath(catalog_file).c_str(), ShowPath(folder).c_str(), records, counts.decoded,
               counts.unchanged, counts.removed, unreadable);
}

std::string CatalogJson(const std::string& catalog_file, const std::string& folder,
                        std::span<const CatalogEntry> entries, const RefreshCounts& counts) {
  JsonWriter j;
  j.BeginObject().PathField("catalog", catalog_file).PathField("folder", folder);
  j.Field("records", static_cast<std::int64_t>(entries.size()));
  j.Field("decoded", static_cast<std::int64_t>(counts.decoded));
  j.Field("unchanged", static_cast<std::int64_t>(counts.unchanged));
  j.Field("removed", static_cast<std::int64_t>(counts.removed));
  j.Field("busy", static_cast<std::int64_t>(counts.busy));
  j.Field("repaired", static_cast<std::int64_t>(counts.repaired));
  j.Key("unreadable").BeginArray();
  for (const CatalogEntry& e : entries) {
    if (e.status == 0) continue;
    j.BeginObject().PathField("file", e.path).Field("status", std::int64_t{e.status});
    j.PathField("problem", e.problem).EndObject();
  }
  j.EndArray().EndObject();
  return j.str();
}

}  // namespace mvra::app
