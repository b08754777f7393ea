// Whether an output stream is a terminal. The C++ library has no portable
// way to ask, so this one call goes to the C runtime (isatty); nothing
// else of the application touches OS headers.
#ifndef MVRA_CLI_TERMINAL_H_
#define MVRA_CLI_TERMINAL_H_

#include <cstdio>

namespace mvra::cli {

bool IsTerminal(std::FILE* stream);

}  // namespace mvra::cli

#endif  // MVRA_CLI_TERMINAL_H_
