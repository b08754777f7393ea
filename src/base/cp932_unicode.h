// Conversion between code page 932 (the library's text) and Unicode, for
// what leaves or enters the library as Unicode: the application's UTF-8
// output and input, settings files saved as UTF-16. One table, the same
// on every platform, so both builds produce the same bytes.
#ifndef MVRA_BASE_CP932_UNICODE_H_
#define MVRA_BASE_CP932_UNICODE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mvra {

// The code point of the character that starts `text` at `*pos`, advancing
// `*pos` past it (one or two bytes). A byte or pair that is no character
// of the code page (a lone lead byte at the end, an unmapped pair) gives
// U+FFFD and advances by one byte, so no text can stall a loop.
char32_t DecodeCp932(std::string_view text, std::size_t* pos);

// `text` in code page 932 as UTF-8; what is no character becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view text);

// Appends the code page 932 bytes of `c` to `out`. Returns false (and
// appends nothing) for a code point the code page cannot hold.
bool EncodeCp932(char32_t c, std::string* out);

// The code point of the UTF-8 character that starts `text` at `*pos` into
// `*c`, advancing `*pos` past it. Returns false, leaving `*pos` as it was,
// where no character starts: a stray follow byte, a cut sequence, an
// overlong form, a surrogate or a code point past U+10FFFF.
bool DecodeUtf8(std::string_view text, std::size_t* pos, char32_t* c);

// UTF-8 text in code page 932. Returns false when `text` is not valid
// UTF-8 or holds a character the code page cannot hold; `*out` then holds
// the text up to that character.
bool Utf8ToCp932(std::string_view text, std::string* out);

// UTF-16 code units (after any byte-order mark) in code page 932, as the
// Windows profile functions hand a Unicode settings file to an ANSI
// caller: a character the code page lacks, and a lone surrogate, become
// '?'; an odd last byte and a surrogate pair cut off at the end are
// dropped.
std::string Utf16ToCp932(std::span<const std::uint8_t> utf16, bool big_endian);

}  // namespace mvra

#endif  // MVRA_BASE_CP932_UNICODE_H_
