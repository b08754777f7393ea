// The application's use of the library: one open and one close around
// each command, and the library's statuses in plain words.
#ifndef MVRA_CLI_LIBRARY_H_
#define MVRA_CLI_LIBRARY_H_

#include <cstdint>
#include <functional>
#include <string>

#include "command.h"

namespace mvra::cli {

// Options every library command takes.
inline constexpr const char* kIniOption = "--ini";
inline constexpr const char* kLogOption = "--log";

// What a status means, in a few words; empty for an unknown status.
std::string StatusText(std::int32_t status);
// "status N: what it means" (or "status N" alone).
std::string DescribeStatus(std::int32_t status);

// Opens the library with the --ini settings file and the --log stem of
// `parsed`, runs `body` with the reader number and closes the library.
// The library also opens without a reader (9000) or without the driver
// (9010); the card functions then report that state themselves. Returns
// the body's exit code, or kExitFailure when the open or the close fails.
int WithLibrary(const char* command, const ParsedArgs& parsed, const Output& io,
                const std::function<int(std::int32_t rw)>& body);

// Prints "mvra COMMAND: WHAT (status N: ...)" on err; returns kExitFailure.
int LibraryFailure(const Output& io, const char* command, const std::string& what,
                   std::int32_t status);

}  // namespace mvra::cli

#endif  // MVRA_CLI_LIBRARY_H_
