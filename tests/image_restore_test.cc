// restore-image: a saved card image is restored only as the card layout
// allows, and a damaged one is refused whole, naming what is wrong.
#include "app/card/image_restore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "card/layout.h"
#include "init/image_save.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using app::PlanRestore;
using app::RestorePiece;
using app::RestorePlan;

void PutBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

constexpr std::uint32_t kSpeedStart = kFirstAreaAddress;             // slot 0
constexpr std::uint32_t kSpeedEnd = kSpeedStart + 0xA00000 - 1;
constexpr std::uint32_t kSpeedCopied = 2 * 8192;                     // two transfers written
constexpr std::uint32_t kDayStart = kSpeedEnd + 1;                   // slot 1, erased
constexpr std::uint32_t kDayEnd = kDayStart + 0x80000 - 1;
constexpr std::uint32_t kInstallStart = kDayEnd + 1;                 // slot 5
constexpr std::uint32_t kInstallEnd = kInstallStart + 8192 - 1;

// A saved image as a forced initialisation writes one: the speed data with
// two transfers written, the 24-hour data erased at its first transfer and
// one install file.
struct SavedImage {
  std::vector<std::uint8_t> bytes;

  SavedImage() : bytes(kImageDataOffset, 0) {
    std::uint8_t* block = bytes.data();
    std::memcpy(block, kMgmtMagic, 8);
    std::memcpy(block + kMgmtDriverCodeOffset, "12345678", 8);
    PutBe32(block + kMgmtStampOffset, 0x60000000);
    Slot(0, "DIGI_SPDDAT", kSpeedStart, kSpeedEnd);
    Slot(1, "DIGI_24H001", kDayStart, kDayEnd);
    Slot(5, "NRMFIRMA008", kInstallStart, kInstallEnd);
    std::memcpy(Copy(), block, kImageHeadSize);
    std::memcpy(Copy() + kImageModelOffset, kImageModelText, 8);
    Copy()[kImageModelEndOffset] = 0;
    std::uint32_t p = kImageDataOffset;
    CopySlot(0, p, p + kSpeedCopied - 1);
    p += kSpeedCopied;
    CopySlot(1, 0, 0);
    CopySlot(5, p, p + (kInstallEnd - kInstallStart));
    for (std::uint32_t i = 0; i < kSpeedCopied; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
    bytes.insert(bytes.end(), 8192, 0x5A);
  }
  std::uint8_t* BlockSlot(int j) { return bytes.data() + kDirOffset + kDirSlotSize * j; }
  std::uint8_t* Copy() { return bytes.data() + kMgmtSize; }
  std::uint8_t* CopySlotAt(int j) { return Copy() + kDirOffset + kDirSlotSize * j; }
  void Slot(int j, const char* name, std::uint32_t start, std::uint32_t end) {
    std::memcpy(BlockSlot(j), name, std::strlen(name));
    PutBe32(BlockSlot(j) + kSlotStartOffset, start);
    PutBe32(BlockSlot(j) + kSlotEndOffset, end);
  }
  void CopySlot(int j, std::uint32_t start, std::uint32_t end) {
    PutBe32(CopySlotAt(j) + kSlotStartOffset, start);
    PutBe32(CopySlotAt(j) + kSlotEndOffset, end);
  }
  // A card area moved in both the block and (as the save leaves it) the copy.
  void MoveArea(int j, std::uint32_t start, std::uint32_t end) {
    PutBe32(BlockSlot(j) + kSlotStartOffset, start);
    PutBe32(BlockSlot(j) + kSlotEndOffset, end);
  }
};

TEST(ImageRestore, ASavedImageIsPlacedAtEachFilesCardAddress) {
  const SavedImage image;
  RestorePlan plan;
  std::string why;
  ASSERT_TRUE(PlanRestore(image.bytes, image.bytes.size(), &plan, &why)) << why;
  EXPECT_EQ(plan.files, 3);
  EXPECT_EQ(plan.driver_digits, "12345678");
  EXPECT_EQ(plan.card_size, 16u * 1024 * 1024);
  ASSERT_EQ(plan.pieces.size(), 3u);
  const RestorePiece expected[] = {
      {kMgmtAddress, 0, kMgmtSize},
      {kSpeedStart, kImageDataOffset, kSpeedCopied},
      {kInstallStart, kImageDataOffset + kSpeedCopied, 8192},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(plan.pieces[i].card_address, expected[i].card_address) << i;
    EXPECT_EQ(plan.pieces[i].image_offset, expected[i].image_offset) << i;
    EXPECT_EQ(plan.pieces[i].length, expected[i].length) << i;
  }
}

TEST(ImageRestore, DamagedImagesAreRefusedNamingWhatIsWrong) {
  struct Case {
    const char* name;
    void (*damage)(SavedImage&);
    std::int64_t size_change;  // bytes added to (or cut from) the image's end
    const char* says;
  } cases[] = {
      {"slot pointing at 0x3FFF0000",
       [](SavedImage& s) { s.MoveArea(0, 0x3FFF0000, 0x3FFF0000 + 0xA00000 - 1); }, 0,
       "outside the card's file areas"},
      {"slot ending at 0xFFFFFFFF", [](SavedImage& s) { s.MoveArea(0, kSpeedStart, 0xFFFFFFFF); },
       0, "outside the card's file areas"},
      {"area over the management block",
       [](SavedImage& s) { s.MoveArea(5, kMgmtAddress, kMgmtAddress + 8191); }, 0,
       "outside the card's file areas"},
      {"area off the card's blocks",
       [](SavedImage& s) { s.MoveArea(5, kInstallStart + 1, kInstallEnd + 1); }, 0,
       "8192-byte blocks"},
      {"install file ending before it starts",
       [](SavedImage& s) { s.MoveArea(5, kInstallStart, kInstallStart - 1); }, 0, "before it starts"},
      {"two files on one area",
       [](SavedImage& s) { s.MoveArea(5, kSpeedStart + 8192, kSpeedStart + 16383); }, 0,
       "overlaps"},
      {"trailing junk", [](SavedImage&) {}, 100, "after the end of its data"},
      {"cut short", [](SavedImage&) {}, -1, "cut short"},
      {"flipped byte in a name of the copy", [](SavedImage& s) { s.CopySlotAt(0)[3] ^= 0x01; }, 0,
       "differs from the management block"},
      {"flipped byte in a stamp of the block", [](SavedImage& s) { s.BlockSlot(5)[13] ^= 0x10; },
       0, "differs from the management block"},
      {"flipped byte in an image position",
       [](SavedImage& s) { s.CopySlotAt(5)[kSlotStartOffset + 3] ^= 0x01; }, 0,
       "does not point where its data lies"},
      {"data not back to back",
       [](SavedImage& s) {
         s.CopySlot(0, kImageDataOffset + 8192, kImageDataOffset + 8192 + kSpeedCopied - 1);
       },
       0, "does not point where its data lies"},
      {"more copied than the area and a transfer",
       [](SavedImage& s) {
         s.CopySlot(0, kImageDataOffset, kImageDataOffset + 0xA00000 + kImageTransferSize);
       },
       0, "bytes for an area of"},
      {"no model in the copy", [](SavedImage& s) { s.Copy()[kImageModelOffset] = 'X'; }, 0,
       "not a card image saved by a forced initialisation"},
      {"head only", [](SavedImage& s) { s.bytes.resize(100); }, 0, "shorter than the head"},
  };
  for (const Case& c : cases) {
    SavedImage image;
    c.damage(image);
    const std::uint64_t size = static_cast<std::uint64_t>(
        static_cast<std::int64_t>(image.bytes.size()) + c.size_change);
    RestorePlan plan;
    std::string why;
    EXPECT_FALSE(PlanRestore(image.bytes, size, &plan, &why)) << c.name;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
  }
}

TEST(ImageRestore, TheCommandRestoresAWholeImageAndWritesNothingForADamagedOne) {
  test::TempDir dir;
  const SavedImage good;
  dir.WriteFile("saved.img", good.bytes);
  test::CliResult r = test::RunCli(dir, "restore-image '" + dir.Path("saved.img") + "' '" +
                                            dir.Path("card.img") + "'");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string card = dir.ReadFile("card.img");
  ASSERT_EQ(card.size(), 16u * 1024 * 1024);
  EXPECT_EQ(card.substr(kMgmtAddress, 8), "MVRSDCAD");
  EXPECT_EQ(card.substr(kSpeedStart, kSpeedCopied),
            std::string(good.bytes.begin() + kImageDataOffset,
                        good.bytes.begin() + kImageDataOffset + kSpeedCopied));
  EXPECT_EQ(card.substr(kSpeedStart + kSpeedCopied, 16), std::string(16, '\xFF'));
  EXPECT_EQ(card.substr(kDayStart, 16), std::string(16, '\xFF'));
  EXPECT_EQ(card.substr(kInstallStart, 8192), std::string(8192, '\x5A'));

  // The image: 83 KB whose slot points at 0x3FFF0000 once became
  // a card file of 1 GB.
  SavedImage far;
  far.MoveArea(0, 0x3FFF0000, 0x3FFF0000 + 0xA00000 - 1);
  far.bytes.resize(far.bytes.size() + 60 * 1024, 0);
  far.CopySlot(5, kImageDataOffset + kSpeedCopied, kImageDataOffset + kSpeedCopied + 8191);
  dir.WriteFile("far.img", far.bytes);
  r = test::RunCli(dir, "restore-image '" + dir.Path("far.img") + "' '" + dir.Path("o.img") + "'");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(dir.Path("far.img") + " cannot be restored: directory slot 0"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(dir.Exists("o.img"));
}

}  // namespace
}  // namespace mvra
