// A chart of one decoded record as plain SVG text: speed, engine
// revolutions and distance over time in three panels on one time axis.
// Each pixel column shows the lowest and highest value of its stretch of
// the series (so short peaks stay visible) and the distance at its end.
#ifndef MVRA_APP_RENDER_SVG_CHART_H_
#define MVRA_APP_RENDER_SVG_CHART_H_

#include <cstdint>
#include <string>
#include <span>
#include <vector>

#include "app/rules/rules.h"
#include "app/session/expansion.h"
#include "app/session/master_names.h"

namespace mvra::app {

struct ChartColumn {
  std::int32_t speed_min = 0;  // 0.1 km/h
  std::int32_t speed_max = 0;
  std::int32_t engine_min = 0;  // rpm
  std::int32_t engine_max = 0;
  std::int32_t distance = 0;    // units of 10 m, at the column's last sample
};

struct ChartData {
  std::string title;            // UTF-8 (library text through FileText, a path through FilePath)
  std::uint32_t start = 0;      // position of the first column's first sample
  std::uint32_t end = 0;        // position after the last column's last sample
  std::vector<ChartColumn> columns;  // one per pixel column, at least one
  // Without engine data the engine panel says why instead of a flat line.
  bool engine = true;
  std::string engine_note;  // UTF-8
};

// The samples in `columns` pixel columns, the stretch of each as even as
// the count allows (a column per sample when there are fewer samples than
// columns): the lowest and highest speed and engine revolutions of its
// stretch and the distance at its last sample. Without samples every
// column is empty (lowest 0xFFFF, highest 0).
std::vector<ChartColumn> ChartColumns(std::span<const rules::Sample> samples, std::size_t columns);

// The chart of a decoded window in at most `width` columns, titled with
// the file name and the record's own driver and car with their names (from
// its basic info; the decode reports those of the card's first block).
ChartData ChartOf(const RecordData& decoded, std::size_t width, const NoMatchTexts& no_match);

std::string RenderSvgChart(const ChartData& data);

// UTF-8 text for SVG: markup characters escaped, control characters
// shown as '?'.
std::string XmlText(const std::string& text);

// The smallest round number (1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6 or 8 times a
// power of ten) at or above max(v, minimum): the top of a chart's axis.
double NiceTop(double v, double minimum);
// A value for an axis label: one decimal, ".0" dropped.
std::string Num(double v);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_SVG_CHART_H_
