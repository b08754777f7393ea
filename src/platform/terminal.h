// Whether an output stream is a terminal. The C++ library has no portable
// way to ask, so this one call goes to the C runtime (isatty); it lives with
// the platform layer, in the stateless base the application links.
#ifndef MVRA_PLATFORM_TERMINAL_H_
#define MVRA_PLATFORM_TERMINAL_H_

#include <cstdio>

namespace mvra::platform {

bool IsTerminal(std::FILE* stream);

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_TERMINAL_H_
