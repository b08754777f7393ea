// The whole of a small file the application reads beside the library (a
// settings file, a master): opened by the C library, which takes the name
// in the system's code page, as the library does.
#ifndef MVRA_APP_SESSION_SMALL_FILE_H_
#define MVRA_APP_SESSION_SMALL_FILE_H_

#include <cstddef>
#include <optional>
#include <string>

namespace mvra::app {

// The bytes of `path`; none when it cannot be opened or read (a folder
// cannot), or holds more than `max_size` bytes.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t max_size);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_SMALL_FILE_H_
