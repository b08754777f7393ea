/*
 * Cuts and searches text by stepping from one character boundary to the next, so no result falls
 * inside a double-byte character.
 */
#include "base/sjis.h"

namespace mvra::sjis {

std::size_t CutLength(std::string_view text, std::size_t limit) {
  std::size_t n = 0;
  while (n < text.size()) {
    const std::size_t step = CharLength(text, n);
    // A character that straddles the limit is left out whole: 41 83 5C with a limit of 2 gives 1.
    if (n + step > limit) break;
    n += step;
  }
  return n;
}

std::size_t Find(std::string_view text, char c, std::size_t from) {
  for (std::size_t i = from; i < text.size(); i += CharLength(text, i)) {
    if (text[i] == c && CharLength(text, i) == 1) return i;
  }
  return std::string_view::npos;
}

std::size_t FindLastOf(std::string_view text, std::string_view chars) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    if (CharLength(text, i) == 1 && chars.find(text[i]) != std::string_view::npos) found = i;
  }
  return found;
}

}  // namespace mvra::sjis
