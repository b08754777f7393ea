// Byte-order helpers, fixed-width text fields, code page 932 character
// boundaries, paths and allocation faults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/path.h"
#include "base/sjis.h"
#include "base/text.h"

namespace mvra {
namespace {

TEST(Bytes, BigEndianRoundTripAtOddOffsets) {
  std::uint8_t buf[9] = {};
  StoreBe32(buf + 1, 0x80007E90u);
  EXPECT_EQ(buf[1], 0x80);
  EXPECT_EQ(buf[4], 0x90);
  EXPECT_EQ(LoadBe32(buf + 1), 0x80007E90u);
  StoreBe16(buf + 5, 0xF000);
  EXPECT_EQ(LoadBe16(buf + 5), 0xF000);
  StoreLe32(buf, 0x01020304u);
  EXPECT_EQ(buf[0], 0x04);
  EXPECT_EQ(buf[1], 0x03);
  EXPECT_EQ(buf[2], 0x02);
  EXPECT_EQ(buf[3], 0x01);
}

TEST(Bytes, CheckedLoadsRefuseFieldsPastTheEnd) {
  const std::uint8_t buf[6] = {0, 0, 0, 1, 0, 2};
  std::uint32_t v = 7;
  EXPECT_TRUE(LoadBe32At(Bytes(buf), 2, &v));
  EXPECT_EQ(v, 0x00010002u);
  EXPECT_FALSE(LoadBe32At(Bytes(buf), 3, &v));
  EXPECT_FALSE(LoadBe32At(Bytes(buf), SIZE_MAX, &v));
  EXPECT_EQ(v, 0x00010002u);
}

TEST(Text, CopyFieldCutsToWidthLessOneAndZeroFills) {
  char field[6];
  std::memset(field, 'x', sizeof field);
  CopyField(field, "abcdefgh");
  EXPECT_EQ(std::string(field), "abcde");
  CopyField(field, "ab");
  EXPECT_EQ(field[2], 0);
  EXPECT_EQ(field[5], 0);
  EXPECT_EQ(FieldText(field), "ab");
}

TEST(Text, CopyFieldNeverSplitsADoubleByteCharacter) {
  char field[4];
  // "a" then two double-byte characters: only "a" and the first fit.
  CopyField(field, "a\x89\x5e\x8d\x73");
  EXPECT_EQ(std::string(field), "a\x89\x5e");
  CopyField(field, "ab\x89\x5e");
  EXPECT_EQ(std::string(field), "ab");
  // Half-width katakana are single bytes.
  CopyField(field, "\xB1\xB2\xB3\xB4");
  EXPECT_EQ(std::string(field), "\xB1\xB2\xB3");
}

// Characters whose second byte is '\': so (83 5C), hyou (95 5C), nou
// (94 5C); half-width katakana (A1-DF) are single bytes.
TEST(Sjis, CharacterBoundaries) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::size_t> lengths;  // of each character in turn
  };
  const Case cases[] = {
      {"ascii", "a\\b", {1, 1, 1}},
      {"so hyou nou", "\x83\x5C\x95\x5C\x94\x5C", {2, 2, 2}},
      {"half-width katakana before a backslash", "\xB1\\\xDF\\", {1, 1, 1, 1}},
      {"lead bytes at both ends of their ranges", "\x81\x40\x9F\xFC\xE0\x7E\xFC\x80",
       {2, 2, 2, 2}},
      {"0x80, 0xA0 and 0xFD are no lead bytes", "\x80\x5C\xA0\x5C\xFD\x5C", {1, 1, 1, 1, 1, 1}},
      // A lead byte without a trail byte stands alone: '/', ',', '%',
      // control characters and the end of the text are never swallowed.
      {"lead byte before a slash", "\x83/", {1, 1}},
      {"lead byte before a comma and a CR", "\x83,\x95\r", {1, 1, 1, 1}},
      {"lead byte at the end", "a\x83", {1, 1}},
      {"UTF-8 three-byte character", "\xE3\x82\xBD/", {2, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < c.text.size(); i += sjis::CharLength(c.text, i)) {
      lengths.push_back(sjis::CharLength(c.text, i));
    }
    EXPECT_EQ(lengths, c.lengths);
  }
}

TEST(Sjis, CutsFindsAndNeverMatchesASecondByte) {
  const std::string text = "a\x83\x5C\\\x95\x5C,\xB1\\";  // a so \ hyou , ka \ .
  EXPECT_EQ(sjis::CutLength(text, 0), 0u);
  EXPECT_EQ(sjis::CutLength(text, 2), 1u);  // so would straddle the limit
  EXPECT_EQ(sjis::CutLength(text, 3), 3u);
  EXPECT_EQ(sjis::CutLength(text, 99), text.size());
  EXPECT_EQ(sjis::Find(text, '\\'), 3u);
  EXPECT_EQ(sjis::Find(text, '\\', 4), 8u);
  EXPECT_EQ(sjis::Find(text, ','), 6u);
  EXPECT_EQ(sjis::Find("\x95\x5C", '\\'), std::string::npos);
  EXPECT_EQ(sjis::FindLastOf(text, "\\/"), 8u);
  EXPECT_EQ(sjis::FindLastOf("d\x94\x5C", "\\/"), std::string::npos);
  EXPECT_EQ(FindLastSeparator("x/\x83\x5C"), 1u);
}

TEST(Path, JoinsWithThePlatformSeparatorAndTurnsBackslashesOnPosix) {
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(JoinPath({"data", "Image", "20261218"}), "data" + sep + "Image" + sep + "20261218");
  EXPECT_EQ(JoinPath({"Ins_File", ""}), "Ins_File" + sep);
  EXPECT_EQ(JoinPath({"only"}), "only");
  // C:\unkou soft\data (soft spelt with so) and a half-width katakana
  // folder: only the separators turn.
  const std::string windows = "C:\\\x89\x5E\x8D\x73\x83\x5C\x83\x74\x83\x67\\\xB6\\\x95\x5C";
  const std::string posix = "C:/\x89\x5E\x8D\x73\x83\x5C\x83\x74\x83\x67/\xB6/\x95\x5C";
  EXPECT_EQ(NativeSeparators(windows), kPathSeparator == '/' ? posix : windows);
  EXPECT_EQ(NativeSeparators("/srv/\x83\x5C/data"), "/srv/\x83\x5C/data");
}

TEST(Memory, InjectedFailuresFollowDelayAndRepeat) {
  FailAllocations(1, 1);
  ByteBuffer a, b, c;
  EXPECT_TRUE(a.Allocate(16, 0xFF));
  EXPECT_FALSE(b.Allocate(16));
  EXPECT_TRUE(c.Allocate(16));
  EXPECT_EQ(AllocationCount(), 3);
  FailAllocations(0, 0);
  EXPECT_EQ(a.data()[15], 0xFF);
  EXPECT_FALSE(static_cast<bool>(b));
  EXPECT_TRUE(b.Allocate(0));
  EXPECT_TRUE(b.empty());
}

}  // namespace
}  // namespace mvra
