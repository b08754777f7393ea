// The speed x engine revolutions distribution of a record as the report
// and the record's page show it. Apart from the report, so that a program
// showing it alone links nothing of the report's reading of records.
#ifndef MVRA_APP_RENDER_HEAT_MAP_H_
#define MVRA_APP_RENDER_HEAT_MAP_H_

#include <string>

#include "app/session/expansion.h"

namespace mvra::app {

// The distribution of a decode read with its distribution, as a table of
// minutes per band, darker for more time. The shade is a style attribute,
// or with `shade_classes` a class "shade-0" (least) to "shade-9" (most),
// for a page whose policy allows no inline style.
std::string RenderHeatMap(const RecordData& data, bool shade_classes = false);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_HEAT_MAP_H_
