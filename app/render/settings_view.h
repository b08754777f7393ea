// What settings prints: what the library loads from a settings file, one
// Key=Value line each (or one JSON object), in the order the library loads
// them. Texts as held in the fixed-width fields, as UTF-8; passwords never,
// only whether one is set.
#ifndef MVRA_APP_RENDER_SETTINGS_VIEW_H_
#define MVRA_APP_RENDER_SETTINGS_VIEW_H_

#include <cstdio>

#include "app/session/settings.h"

namespace mvra::app {

void PrintSettings(std::FILE* out, const Settings& s, bool as_json);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_SETTINGS_VIEW_H_
