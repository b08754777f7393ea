// The private-profile (INI) text reader behind Env::ProfileString and
// Env::ProfileInt on systems without one of their own. It reads settings
// files written for the Windows functions and answers as they do.
#ifndef MVRA_PLATFORM_PROFILE_H_
#define MVRA_PLATFORM_PROFILE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mvra::platform {

// Finds `key` in `section` of the profile text `text`. Names compare
// without regard to ASCII case and to white space around them; only the
// first section of a name and the first line of a key count, and a key
// without '=' has no value. On success stores the value (white space
// around it removed, quotes kept) in *value as a view into `text` and
// returns true.
[[nodiscard]] bool FindProfileValue(std::string_view text, std::string_view section,
                                    std::string_view key, std::string_view* value);

// Whether the profile text `text` has a section header of `section`,
// named as FindProfileValue compares names.
[[nodiscard]] bool HasProfileSection(std::string_view text, std::string_view section);

// The string answer for a value found (or for the default): one pair of
// matching surrounding quotes removed, then cut as CutText does. Returns
// the bytes copied, without the terminator; 0 when out is empty.
std::size_t CopyProfileString(std::string_view value, std::span<char> out);

// Copies `text` into out, cut to out.size() - 1 bytes without splitting a
// double-byte character of the system code page, and NUL-terminates it.
// Returns the bytes copied; 0 when out is empty.
std::size_t CutText(std::string_view text, std::span<char> out);

// The integer answer for a value found: leading white space, an optional
// sign, an optional 0x/0o/0b base prefix, digits up to the first that does
// not belong to the base; wraps modulo 2^32 like the Windows function.
std::int32_t ParseProfileInt(std::string_view value);

// Env::ProfileString and Env::ProfileInt over an already loaded file text;
// `text` is null when the file could not be read.
std::size_t ProfileStringFromText(const std::string_view* text, const char* section,
                                  const char* key, const char* fallback, std::span<char> out);
std::int32_t ProfileIntFromText(const std::string_view* text, const char* section,
                                const char* key, std::int32_t fallback);

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_PROFILE_H_
