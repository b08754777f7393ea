// The first operation start and the last operation end of the card's
// recording a record file came from.
#ifndef MVRA_APP_SESSION_RECORD_EVENTS_H_
#define MVRA_APP_SESSION_RECORD_EVENTS_H_

#include <string>

#include "app/output/io.h"
#include "mvra.h"

namespace mvra::app {

struct RecordEvent {
  bool found = false;
  MVRA_EVENT event{-1, 0};
};

// Reads both events of `path` (the library must be open). kExitOk, or
// kExitFailure having said why on err.
int ReadRecordEvents(const Output& io, const char* command, const std::string& path,
                     RecordEvent* first_start, RecordEvent* last_end);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_RECORD_EVENTS_H_
