// Where a command writes and how it ends.
#ifndef MVRA_APP_OUTPUT_IO_H_
#define MVRA_APP_OUTPUT_IO_H_

#include <cstdio>

namespace mvra::app {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the work failed: the library, the card or a file refused
inline constexpr int kExitUsage = 2;    // the command line is wrong
inline constexpr int kExitNothing = 3;  // nothing to do: no recording, no data in the window

// Results go to out, diagnostics to err.
struct Output {
  std::FILE* out;
  std::FILE* err;
};

}  // namespace mvra::app

#endif  // MVRA_APP_OUTPUT_IO_H_
