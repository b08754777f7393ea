// What catalog prints after a refresh: the catalog, the folder and the
// counts, as lines or as one JSON object with every unreadable file.
#ifndef MVRA_APP_RENDER_CATALOG_VIEW_H_
#define MVRA_APP_RENDER_CATALOG_VIEW_H_

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>

#include "app/catalog/catalog.h"
#include "app/catalog/catalog_sync.h"

namespace mvra::app {

void PrintCatalogSummary(std::FILE* out, const std::string& catalog_file,
                         const std::string& folder, std::size_t records,
                         const RefreshCounts& counts, std::size_t unreadable);

std::string CatalogJson(const std::string& catalog_file, const std::string& folder,
                        std::span<const CatalogEntry> entries, const RefreshCounts& counts);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_CATALOG_VIEW_H_
