// What export writes of a decoded window: its half-second series (time,
// km/h, rpm, km) or its speed x engine revolutions table, as CSV or JSON,
// put in pieces into a Sink as it is made.
#ifndef MVRA_APP_RENDER_SERIES_EXPORT_H_
#define MVRA_APP_RENDER_SERIES_EXPORT_H_

#include "app/output/sink.h"
#include "app/session/expansion.h"

namespace mvra::app {

// The window's samples; the distance column counts from the window's
// start, so that its last row is the distance driven in the window.
void WriteSeries(Sink& sink, bool json, const RecordData& d);

// Rows of engine revolutions (lower bound, steps of 10 rpm) by columns of
// speed (lower bound, steps of 1 km/h); counts in half-seconds. Only rows
// that count anything are written.
void WriteDistribution(Sink& sink, bool json, const RecordData& d);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_SERIES_EXPORT_H_
