// How a command ends that found nothing to work on: no record file in the
// folder, none that the filters and the window take, no data of a record
// inside the window. That is no failure, and every command says it the
// same way, so that a script tells it from both success and failure.
#ifndef MVRA_APP_OUTPUT_NOTHING_H_
#define MVRA_APP_OUTPUT_NOTHING_H_

#include <string>

#include "app/output/io.h"

namespace mvra::app {

// Prints "mvra COMMAND: nothing to do: WHAT" on err, WHAT with its paths
// and texts as the terminal shows them, and returns kExitNothing. A
// command that prints a document (JSON) prints it, empty, before.
int NothingToDo(const Output& io, const char* command, const std::string& what);

}  // namespace mvra::app

#endif  // MVRA_APP_OUTPUT_NOTHING_H_
