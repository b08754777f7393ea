// Byte-order helpers, fixed-width text fields and allocation faults.
#include <gtest/gtest.h>

#include <cstring>

#include "base/bytes.h"
#include "base/memory.h"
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
  EXPECT_EQ(LoadLe32(buf), 0x01020304u);
}

TEST(Bytes, CheckedLoadsRefuseFieldsPastTheEnd) {
  const std::uint8_t buf[6] = {0, 0, 0, 1, 0, 2};
  std::uint32_t v = 7;
  EXPECT_TRUE(LoadBe32At(Bytes(buf), 2, &v));
  EXPECT_EQ(v, 0x00010002u);
  EXPECT_FALSE(LoadBe32At(Bytes(buf), 3, &v));
  EXPECT_FALSE(LoadBe32At(Bytes(buf), SIZE_MAX, &v));
  EXPECT_EQ(v, 0x00010002u);
  std::uint16_t h = 0;
  EXPECT_FALSE(LoadBe16At(Bytes(buf), 5, &h));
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
