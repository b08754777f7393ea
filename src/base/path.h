// Paths as the library builds them: code page 932 text whose components
// are separated by the platform's separator, '\' on Windows and '/' on
// POSIX. A path taken in from outside (a settings value, a caller's
// argument) may use '\' on POSIX too, as written for Windows: it becomes
// '/' when taken in (NativeSeparators). Both '\' and '/' at a character
// boundary count as separators when a path is split; the second byte of a
// double-byte character never does.
#ifndef MVRA_BASE_PATH_H_
#define MVRA_BASE_PATH_H_

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "mvra.h"

namespace mvra {

// Bytes of a path buffer, its terminator included: the library's paths,
// like the application's, hold at most 259 bytes.
inline constexpr std::size_t kMaxPathLength = MVRA_MAX_PATH;

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The parts joined by the platform's separator, each taken as it stands.
std::string JoinPath(std::initializer_list<std::string_view> parts);

// On POSIX, every '\' at a character boundary of `path` becomes '/'; on
// Windows the path is unchanged. Never changes the length.
std::string NativeSeparators(std::string_view path);
void ToNativeSeparators(std::span<char> path);

// Position of the last separator of `path` at a character boundary, or npos.
std::size_t FindLastSeparator(std::string_view path);

}  // namespace mvra

#endif  // MVRA_BASE_PATH_H_
