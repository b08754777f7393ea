// Fixed-width text fields: ANSI bytes, NUL-terminated within the field.
#ifndef MVRA_BASE_TEXT_H_
#define MVRA_BASE_TEXT_H_

#include <cstddef>
#include <cstring>
#include <string_view>

namespace mvra {

// Copies `src` into the field `dst` of `width` bytes, cut to width - 1
// bytes, NUL-terminated, the rest of the field zeroed. A cut never splits
// a double-byte character (a Shift-JIS lead byte with its follower).
void CopyField(char* dst, std::size_t width, std::string_view src);

template <std::size_t N>
void CopyField(char (&dst)[N], std::string_view src) {
  CopyField(dst, N, src);
}

// The text of a field: up to the first NUL or the field's end.
inline std::string_view FieldText(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, 0, width);
  return {field, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width};
}

template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

}  // namespace mvra

#endif  // MVRA_BASE_TEXT_H_
