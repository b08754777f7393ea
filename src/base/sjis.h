// Character boundaries of code page 932 (Shift-JIS), the code page of every
// text and path inside the library. A lead byte (0x81-0x9F, 0xE0-0xFC)
// followed by a trail byte (0x40-0x7E, 0x80-0xFC) is one double-byte
// character, whose second byte may look like ASCII: ソ is 83 5C, 表 95 5C,
// 能 94 5C, all ending in '\'. Every other byte is a character of its own,
// half-width katakana (0xA1-0xDF) included. A lead byte without a trail
// byte after it (at the end of the text, or before a byte such as '/', ','
// or a control character, none of which can be a trail byte) stands alone,
// so that a damaged or foreign text never hides such a byte.
//
// Every routine that splits, cuts, compares or converts texts and paths
// walks them with these functions.
#ifndef MVRA_BASE_SJIS_H_
#define MVRA_BASE_SJIS_H_

#include <cstddef>
#include <string_view>

namespace mvra::sjis {

constexpr bool IsLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

constexpr bool IsTrailByte(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Bytes of the character that starts at text[at] (at < text.size()): 2 or 1.
constexpr std::size_t CharLength(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[at])) &&
                 IsTrailByte(static_cast<unsigned char>(text[at + 1]))
             ? 2
             : 1;
}

// The longest prefix of `text` of at most `limit` bytes that ends on a
// character boundary: a cut there never splits a double-byte character.
std::size_t CutLength(std::string_view text, std::size_t limit);

// Position of the first single-byte character `c` at or after `from` (a
// character boundary), or npos. The second byte of a double-byte
// character never matches.
std::size_t Find(std::string_view text, char c, std::size_t from = 0);

// Position of the last single-byte character that is one of `chars`, or
// npos.
std::size_t FindLastOf(std::string_view text, std::string_view chars);

}  // namespace mvra::sjis

#endif  // MVRA_BASE_SJIS_H_
