// What report prints of one record file: its basic info, the figures of
// its decode (of the window when one is given), the maximum speed, the
// stops and the first start and last end of the card's recording; as text
// for people or as one JSON document.
#ifndef MVRA_APP_RENDER_RECORD_REPORT_H_
#define MVRA_APP_RENDER_RECORD_REPORT_H_

#include <cstdio>

#include "app/session/expansion.h"
#include "app/session/master_names.h"
#include "app/session/record_events.h"

namespace mvra::app {

struct RecordReport {
  RecordData record;
  RecordEvent first_start, last_end;
};

void PrintRecordReport(std::FILE* out, const NoMatchTexts& no_match, const RecordReport& r);
void PrintRecordReportJson(std::FILE* out, const RecordReport& r);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_RECORD_REPORT_H_
