// A stream to collect what a call writes: a C stream, read and write,
// backed by a temporary file that the OS removes when it is closed (or
// the process ends). The C library's tmpfile cannot be used on Windows,
// where it creates the file in the root of the drive. Stateless, in the
// base the application links; one POSIX and one Win32 form.
#ifndef MVRA_PLATFORM_SCRATCH_STREAM_H_
#define MVRA_PLATFORM_SCRATCH_STREAM_H_

#include <cstdio>
#include <memory>
#include <string>

namespace mvra::platform {

struct StreamCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using ScratchStream = std::unique_ptr<std::FILE, StreamCloser>;

// A new empty scratch stream; null when none can be made.
ScratchStream OpenScratchStream();

// Everything written to `stream` so far, from its start; the stream is
// left at its end.
std::string ReadScratchStream(std::FILE* stream);

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_SCRATCH_STREAM_H_
