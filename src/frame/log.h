// The diagnostic log: one file per month, one line per reported failure.
// Only exported functions log; internal steps return statuses.
#ifndef MVRA_FRAME_LOG_H_
#define MVRA_FRAME_LOG_H_

#include <cstdint>
#include <string_view>

#include "base/status.h"

namespace mvra {

// Writes one message as a line "%Y/%m/%d,%H:%M:%S,<message>\r\n" to
// <FilePath>\<stem>_<YYYYMM>.log. Returns 0, 8000 (message or line 2048
// bytes or longer), 3001 (cannot open) or 3002 (seek or write failed).
// Before the first open (no log folder yet) nothing is written.
Status LogWrite(std::string_view message);

// Formats a message printf-style and hands it to LogWrite. Callers ignore
// the result: a failure to log never changes a status.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
Status LogF(const char* format, ...);

// At open: deletes the one monthly file that fell out of the retention
// period of `period_days`.
void LogRetention(const char* stem, std::int32_t period_days);

// A pointer or handle printed with %d in a log line.
std::int32_t LogHandle(const void* p);

}  // namespace mvra

#endif  // MVRA_FRAME_LOG_H_
