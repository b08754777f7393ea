// A driver's day at a glance as plain SVG: a band from 0 to 24 h of what
// the driver was doing (DayTimelineOf), below it each record's span
// labelled with its file name, and the findings marked by rule. The
// picture has a title and text labels (hours, rows, legend), and each
// segment, record and finding a <title> with its times, so a screen
// reader and a print without colour both tell it.
#ifndef MVRA_APP_RENDER_DAY_TIMELINE_H_
#define MVRA_APP_RENDER_DAY_TIMELINE_H_

#include <span>
#include <string>

#include "app/rules/day_timeline.h"
#include "app/rules/record_check.h"

namespace mvra::app {

// The timeline `t` made by DayTimelineOf from `records` and `findings`
// (the same spans). `title` is the picture's title, UTF-8 and not yet
// escaped. `record_links[i]`, where given and not empty, is the address a
// click on record i goes to ("#record-3"); an address is taken only when
// it is a fragment ('#' and letters, digits, '-' or '_').
std::string RenderDayTimeline(const DayTimeline& t, std::span<const RecordCheck* const> records,
                              std::span<const FindingRow> findings, const std::string& title,
                              std::span<const std::string> record_links = {});

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_DAY_TIMELINE_H_
