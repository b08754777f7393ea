#include "init/image_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/bytes.h"
#include "base/path.h"
#include "base/text.h"
#include "support/init_card_env.h"

namespace mvra {
namespace {

using test::Bytes8;
using test::CardBlock;
using test::kSpdEnd;
using test::kSpdStart;
using test::RecorderData;

// The card the library's own callers read: slot `slot` of the open
// reader, in reads of the CardReadSize setting.
CardSource Source(std::int32_t rw, std::int32_t slot) {
  return {State().frame, State().frame.driver, rw, slot,
          CardReadChunk(State().frame.settings.lCardReadSize)};
}

// The data folder the library's own callers give the card steps.
std::string_view DataFolder() { return FieldText(State().frame.settings.szDataFolder); }

// The image save as the card initialisation runs it, of the card in `slot`.
Status SaveImage(std::int32_t slot = 1) {
  return fnCardImageSave(Source(1, slot), State().frame.settings.lCardReadSize, DataFolder());
}

TEST(ImageNameTest, CodeFolderAndFileName) {
  struct Case {
    const char* digits;  // bytes 8-15 of the block
    const char* code;
  };
  const Case codes[] = {
      {"12345678", "12345678"},
      {"1234 678", "1234X678"},
      {"        ", "XXXXXXXX"},
      {"0000000A", "0000000X"},
  };
  for (const Case& c : codes) {
    CardBlock block(c.digits);
    EXPECT_EQ(ImageCardCode(block.bytes), c.code) << c.digits;
  }
  CardBlock nul("12345678");
  nul.bytes[9] = 0x00;
  nul.bytes[15] = 0xB0;
  EXPECT_EQ(ImageCardCode(nul.bytes), "1X34567X");

  const platform::CivilTime now = {2026, 1, 2, 3, 4, 5};
  EXPECT_EQ(ImageFolderName(NativeSeparators("C:\\Data"), now),
            NativeSeparators("C:\\Data\\Image\\20260102"));
  EXPECT_EQ(ImageFileName("1234X678", now, 1), "1234X678_20260102030405_99999_001.img");
  EXPECT_EQ(ImageFileName("1234X678", now, 1000), "1234X678_20260102030405_99999_1000.img");
  // Two-digit years with the pivot 70.
  EXPECT_EQ(ImageFolderName("D", {2069, 12, 31, 0, 0, 0}),
            NativeSeparators("D\\Image\\20691231"));
  EXPECT_EQ(ImageFolderName("D", {2070, 1, 1, 0, 0, 0}),
            NativeSeparators("D\\Image\\19700101"));
}

class ImageSaveTest : public test::InitCardTest {
 protected:
  std::filesystem::path ImageRoot() const { return dir_.Path("data/Image"); }
};

std::uint32_t SlotWord(const Bytes8& head, int slot, std::uint32_t offset) {
  return LoadBe32(head.data() + kDirOffset + kDirSlotSize * slot + offset);
}

TEST_F(ImageSaveTest, LaysOutBlockHeadAndSlotData) {
  constexpr std::uint32_t kEngStart = 0xA82000;
  constexpr std::uint32_t kInstallStart = 0xA84000;
  constexpr std::uint32_t kEveAt = 0xA87000;
  constexpr std::uint32_t kUserStart = 0xA88000;
  CardBlock block("1234 678");
  block.Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd)
      .Slot(3, "DIGI_ENGDAT", kEngStart, kEngStart + 0x1FFF)
      .Slot(4, "EVE_RECODAT", kEveAt, kEveAt)               // no data
      .Slot(5, "NRMFIRMA008", kInstallStart, kInstallStart + 9999)
      .Slot(30, "USERDATA", kUserStart, kUserStart + 8191)  // a transfer runs past its end
      .Slot(31, "DIGI_24H001", kUserStart, 0x5000000);      // past the card's file space
  std::memset(block.bytes.data() + kDirOffset + kDirSlotSize * 20, 0xFF, 16);  // free slot
  block.bytes[kDirOffset + kDirSlotSize * 20 + 16] = 0x42;
  PutBlock(block);
  // Speed data of one and a half transfers; the engine data's first
  // transfer is erased.
  Put(kSpdStart, RecorderData(15000));
  Bytes8 install(10000);
  for (std::size_t i = 0; i < install.size(); ++i) install[i] = static_cast<std::uint8_t>(i * 7);
  Put(kInstallStart, install);
  Put(kUserStart, Bytes8(8192, 0x33));
  Put(kUserStart + 8192, Bytes8(100, 0x44));
  OpenCard();
  State().card.files[7].start = 0xABCDEF;  // the caller's records survive

  ASSERT_EQ(SaveImage(), kOk);
  EXPECT_EQ(State().card.files[7].start, 0xABCDEFu);

  const Bytes8 image = ReadBytes(ImagePath("1234X678", 1));
  const Bytes8 card = ReadCard();
  ASSERT_EQ(image.size(), 11424u + 20480 + 10000 + 10240);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 8192, card.begin() + kMgmtAddress));

  Bytes8 head(block.bytes.begin(), block.bytes.begin() + 3232);
  std::memcpy(head.data() + 20, "MVR-A   ", 8);
  head[28] = 0;
  auto set = [&](int slot, std::uint32_t start, std::uint32_t end) {
    StoreBe32(head.data() + kDirOffset + kDirSlotSize * slot + 16, start);
    StoreBe32(head.data() + kDirOffset + kDirSlotSize * slot + 20, end);
  };
  set(0, 11424, 11424 + 20480 - 1);  // two whole transfers
  set(3, 0, 0);                      // first transfer erased
  set(4, 31904, kEveAt);             // the image position, the card end
  set(5, 31904, 31904 + 9999);       // the install file whole
  set(30, 41904, 41904 + 10240 - 1);
  set(31, 0, 0);
  const Bytes8 got_head(image.begin() + 8192, image.begin() + 11424);
  EXPECT_EQ(got_head, head);
  EXPECT_EQ(SlotWord(got_head, 20, 16) >> 24, 0x42u);  // free slot unchanged

  auto card_at = [&](std::uint32_t address, std::size_t n) {
    return Bytes8(card.begin() + address, card.begin() + address + n);
  };
  auto image_at = [&](std::size_t offset, std::size_t n) {
    return Bytes8(image.begin() + offset, image.begin() + offset + n);
  };
  EXPECT_EQ(image_at(11424, 20480), card_at(kSpdStart, 20480));
  EXPECT_EQ(image_at(31904, 10000), install);
  EXPECT_EQ(image_at(41904, 10240), card_at(kUserStart, 10240));

  // Recording files in transfers of CardReadSize, the install file in one.
  const std::vector<std::string> trace = Trace();
  auto count = [&](const std::string& line) { return std::count(trace.begin(), trace.end(), line); };
  EXPECT_EQ(count("read 0x00A84000 10000 0"), 1);
  EXPECT_EQ(count("read 0x00A82000 10240 0"), 1);
  EXPECT_EQ(count("read 0x00A88000 10240 0"), 1);
  EXPECT_EQ(count("read 0x00087000 10240 0"), 2);  // check and copy: third transfer erased
  for (const std::string& line : trace) EXPECT_NE(line.rfind("write", 0), 0u) << line;
  // The image and its folder entry were synced.
  EXPECT_EQ(env_.Calls(test::FaultOp::kSync), 2);
}

TEST_F(ImageSaveTest, ImagesOfOneSecondTakeTheNextSequenceNumber) {
  PutBlock(CardBlock("00000042").Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd));
  Put(kSpdStart, RecorderData(100));
  OpenCard();
  ASSERT_EQ(SaveImage(), kOk);
  ASSERT_EQ(SaveImage(2), kOk);
  const Bytes8 first = ReadBytes(ImagePath("00000042", 1));
  EXPECT_EQ(first.size(), 11424u + 10240);
  EXPECT_EQ(ReadBytes(ImagePath("00000042", 2)), first);
  EXPECT_FALSE(std::filesystem::exists(ImagePath("00000042", 3)));
}

TEST_F(ImageSaveTest, CardWithoutSpeedDataIsImagedWithoutTheCheck) {
  PutBlock(CardBlock("00000042").Slot(3, "DIGI_ENGDAT", kSpdStart, kSpdStart + 0x3FFF));
  Put(kSpdStart, Bytes8(0x4000, 0x10));
  OpenCard();
  ASSERT_EQ(SaveImage(), kOk);
  EXPECT_EQ(ReadBytes(ImagePath("00000042", 1)).size(), 11424u + 2 * 10240);
}

TEST_F(ImageSaveTest, RefusalsCreateNoImage) {
  struct Case {
    const char* what;
    std::int32_t card_read_size;
    std::uint32_t speed_bytes;    // recorder data at the speed area; 0: erased
    std::uint32_t install_bytes;  // slot 5's length; 0: none
    bool magic;
    const char* fault;
    Status rc;
  };
  const Case cases[] = {
      {"no recorded operation", 10240, 0, 0, true, "", kDataMissing},
      {"no magic", 10240, 100, 0, false, "", kBadMagic},
      {"transfer size 0", 0, 100, 0, true, "", kBadArgument},
      {"transfer larger than the buffer", kImageTransferSize + 1, 100, 0, true, "", kBadArgument},
      {"install file larger than the buffer", 10240, 100, kImageTransferSize + 1, true, "",
       kBadArgument},
      {"no card", 10240, 100, 0, true, "cardcheck=1010", kNoCard},
      {"block read fails", 10240, 100, 0, true, "read:1=1007", kCardIoError},
      {"speed data read fails", 10240, 100, 0, true, "read:2=1002", kDriverStatus1002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(ImageRoot());
    card_.assign(test::kSmallCard, 0xFF);
    CardBlock block("00000042");
    if (!c.magic) std::memset(block.bytes.data(), 0, 8);
    block.Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd);
    if (c.install_bytes != 0) block.Slot(5, "NRMFIRMA008", 0xA84000, 0xA84000 + c.install_bytes - 1);
    PutBlock(block);
    if (c.speed_bytes != 0) Put(kSpdStart, RecorderData(c.speed_bytes));
    OpenCard(c.fault);
    State().frame.settings.lCardReadSize = c.card_read_size;  // as loaded, 0 gives the default
    EXPECT_EQ(SaveImage(), c.rc);
    EXPECT_FALSE(std::filesystem::exists(ImageRoot()));
    ASSERT_EQ(MVRA_Close(nullptr), kOk);
  }
}

TEST_F(ImageSaveTest, FileFailures) {
  PutBlock(CardBlock("00000042").Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd));
  Put(kSpdStart, RecorderData(30000));
  OpenCard();
  using test::FaultOp;
  using platform::IoError;

  env_.FailAfter(FaultOp::kMakeFolder, 0, IoError::kOther, -1);
  EXPECT_EQ(SaveImage(), kFolderCreate);
  env_.ClearFaults();

  // A copy that fails part way leaves what was written.
  env_.DiskFullAfter(20000);
  EXPECT_EQ(SaveImage(), kFileWrite);
  EXPECT_EQ(std::filesystem::file_size(ImagePath("00000042", 1)), 20000u);
  env_.ClearFaults();

  env_.FailAfter(FaultOp::kSeek, 0, IoError::kOther);
  EXPECT_EQ(SaveImage(), kFileWrite);
  env_.FailAfter(FaultOp::kSync, 0, IoError::kOther);
  EXPECT_EQ(SaveImage(), kFileWrite);
  env_.FailAfter(FaultOp::kSync, 1, IoError::kOther);  // the folder's
  EXPECT_EQ(SaveImage(), kFileWrite);
  env_.FailAfter(FaultOp::kOpenWrite, 0, IoError::kOther);
  EXPECT_EQ(SaveImage(), kFileCreate);
  env_.ClearFaults();
  FailAllocations(0, 1);
  EXPECT_EQ(SaveImage(), kNoMemory);
  FailAllocations(0, 0);

  // Four failed images took 001-004; the next takes 005. Once all 1000
  // names of the second exist, none is left.
  EXPECT_EQ(SaveImage(), kOk);
  EXPECT_EQ(std::filesystem::file_size(ImagePath("00000042", 5)), 11424u + 3 * 10240);
  for (int n = 6; n <= 1000; ++n) std::ofstream(ImagePath("00000042", n)).put('x');
  EXPECT_EQ(SaveImage(), kFileCreate);
}

}  // namespace
}  // namespace mvra
