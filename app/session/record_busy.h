// Whether a record file is busy: another program, or another mvra run,
// holds it or one of the files the library writes it through open while
// it writes them. The library answers such a file with the status of a
// file it could not open or write (MVRA_E_FILE_OPEN, MVRA_E_FILE_WRITE);
// this tells that case apart from a file that is missing or refused.
#ifndef MVRA_APP_SESSION_RECORD_BUSY_H_
#define MVRA_APP_SESSION_RECORD_BUSY_H_

#include <cstdint>
#include <string>

namespace mvra::app {

// True when `status` is one a busy file gives and `path` (as the library
// takes it), its backup "PATH.bak" or the temporaries "PATH.tmp" and
// "PATH.bak.tmp" are held open by a writer right now.
bool RecordFileBusy(const std::string& path, std::int32_t status);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_RECORD_BUSY_H_
