/*
 * Joins path parts, and rewrites or finds separators by stepping over whole characters, so a 0x5C
 * that ends a double-byte character is left alone.
 */
#include "base/path.h"

#include "base/sjis.h"

namespace mvra {

// An empty part still gets its separator: "a", "", "b" gives a//b on POSIX.
std::string JoinPath(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size() + 1;
  std::string path;
  path.reserve(size);
  bool first = true;
  for (std::string_view part : parts) {
    if (!first) path.push_back(kPathSeparator);
    path.append(part);
    first = false;
  }
  return path;
}

void ToNativeSeparators(std::span<char> path) {
  if constexpr (kPathSeparator == '\\') return;
  const std::string_view text(path.data(), path.size());
  // The view shares the buffer being changed; swapping one single-byte character for another moves
  // no boundary.
  for (std::size_t i = 0; i < text.size(); i += sjis::CharLength(text, i)) {
    if (path[i] == '\\') path[i] = kPathSeparator;
  }
}

std::string NativeSeparators(std::string_view path) {
  std::string native(path);
  ToNativeSeparators(native);
  return native;
}

std::size_t FindLastSeparator(std::string_view path) { return sjis::FindLastOf(path, "\\/"); }

}  // namespace mvra
