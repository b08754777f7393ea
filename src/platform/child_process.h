// Running a program as a child process and reading what it writes: the
// application's catalog decodes record files in several processes of
// itself, since the library holds one state per process. POSIX only: on
// Windows, which has no catalog, RunChild refuses and the caller does the
// work itself. Stateless; part of the base the application links.
#ifndef MVRA_PLATFORM_CHILD_PROCESS_H_
#define MVRA_PLATFORM_CHILD_PROCESS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace mvra::platform {

// Runs `program` with `args` (argv[1] on), its input empty and its error
// output discarded, and reads what it writes on its output into *output,
// at most `limit` bytes. True when the child started, wrote no more than
// `limit` and ended with exit status 0; else false, with what it wrote
// until then in *output.
bool RunChild(const std::string& program, const std::vector<std::string>& args, std::size_t limit,
              std::string* output);

// The path of this process's own program; false where the system does not
// tell it.
bool SelfProgram(std::string* path);

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_CHILD_PROCESS_H_
