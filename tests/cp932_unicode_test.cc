#include "base/cp932_unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace mvra {
namespace {

TEST(Cp932Unicode, KnownCharacters) {
  struct Case {
    const char* cp932;
    const char* utf8;
  } const cases[] = {
      {"abc~\\", "abc~\\"},
      {"\x83\x5C", "\xE3\x82\xBD"},          // katakana so: trail byte 0x5C
      {"\x95\x5C", "\xE8\xA1\xA8"},          // hyou
      {"\x94\x5C", "\xE8\x83\xBD"},          // nou
      {"\xB1\xDF", "\xEF\xBD\xB1\xEF\xBE\x9F"},  // half-width katakana a, handakuten
      {"\x89\x5E\x8D\x73", "\xE9\x81\x8B\xE8\xA1\x8C"},  // unkou
      {"\x81\x40", "\xE3\x80\x80"},          // full-width space
      {"\x87\x40", "\xE2\x91\xA0"},          // NEC circled one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
    std::string back;
    ASSERT_TRUE(Utf8ToCp932(c.utf8, &back)) << c.utf8;
    EXPECT_EQ(back, c.cp932);
  }
}

TEST(Cp932Unicode, BytesThatAreNoCharacterBecomeReplacement) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(Cp932ToUtf8("a\x83"), "a" + replacement);       // lead byte at the end
  EXPECT_EQ(Cp932ToUtf8("\x83\x20z"), replacement + " z");  // trail byte out of range
  EXPECT_EQ(Cp932ToUtf8("\x80\xA0\xFD\xFF"), replacement + replacement + replacement + replacement);
  EXPECT_EQ(Cp932ToUtf8(std::string("\0x", 2)), std::string("\0x", 2));
}

TEST(Cp932Unicode, EveryDoubleByteCharacterRoundTrips) {
  int characters = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      std::size_t pos = 0;
      const char32_t c = DecodeCp932(pair, &pos);
      if (c == 0xFFFD) {
        EXPECT_EQ(pos, 1u);
        continue;
      }
      ++characters;
      EXPECT_EQ(pos, 2u);
      // Duplicates (NEC and IBM extensions) encode to one of their codes:
      // whichever, it decodes to the same character.
      std::string encoded;
      ASSERT_TRUE(EncodeCp932(c, &encoded));
      std::size_t again = 0;
      EXPECT_EQ(DecodeCp932(encoded, &again), c);
    }
  }
  EXPECT_GT(characters, 7000);
}

TEST(Cp932Unicode, Utf8ThatCannotBeConvertedIsRefused) {
  std::string out;
  EXPECT_FALSE(Utf8ToCp932("\xC3", &out));              // cut sequence
  EXPECT_FALSE(Utf8ToCp932("\xC0\xAF", &out));          // overlong '/'
  EXPECT_FALSE(Utf8ToCp932("\xED\xA0\x80", &out));      // surrogate
  EXPECT_FALSE(Utf8ToCp932("ok\xF0\x9F\x98\x80", &out));  // emoji: not in the code page
  EXPECT_EQ(out, "ok");
  EXPECT_FALSE(Utf8ToCp932("\xC3\xA9", &out));          // e acute: not in the code page
  EXPECT_TRUE(Utf8ToCp932("", &out));
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace mvra
