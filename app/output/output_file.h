// Files the application writes for the user (card images, charts): an
// existing file, or anything that is not a regular file (a device, a
// folder, a FIFO), is replaced only when the user says so with --force.
#ifndef MVRA_APP_OUTPUT_OUTPUT_FILE_H_
#define MVRA_APP_OUTPUT_OUTPUT_FILE_H_

#include <string>

namespace mvra::app {

// True when `path` may be written: nothing is there yet, or `force` is set
// and `path` is no folder. Otherwise false with the reason and what to do.
bool MayWrite(const std::string& path, bool force, std::string* why);

}  // namespace mvra::app

#endif  // MVRA_APP_OUTPUT_OUTPUT_FILE_H_
