#include "card/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "base/memory.h"
#include "exports/state.h"
#include "mvra.h"
#include "support/fake_driver.h"
#include "support/log_capture.h"

namespace mvra {
namespace {

using test::Fake;
using test::ScopedFakeDriver;

// A management block under construction.
struct Block {
  // Zero filled, so a slot that is never written starts with a zero byte and yields no record.
  std::array<std::uint8_t, kMgmtSize> bytes{};

  // driver_code needs at least 8 characters: exactly 8 are copied, without the terminator.
  Block(const char* driver_code = "00000000") {
    std::memcpy(bytes.data(), kMgmtMagic, 8);
    std::memcpy(bytes.data() + 8, driver_code, 8);
  }
  // Rewrites slot k whole and returns the block so that calls chain. The end address is included:
  // 0x82000 to 0xA81FFF is 0xA00000 bytes. k is not checked here, so the caller must keep the slot
  // inside the kMgmtSize bytes.
  Block& Slot(int k, const char* name, std::uint32_t start, std::uint32_t end,
              std::uint32_t stamp = 0x01020304) {
    std::uint8_t* s = bytes.data() + kDirOffset + kDirSlotSize * k;
    std::memset(s, 0, kDirSlotSize);
    // Copied without its terminator; the memset above leaves zeros behind a short name.
    std::memcpy(s, name, std::strlen(name));
    StoreBe32(s + kSlotStampOffset, stamp);
    StoreBe32(s + kSlotStartOffset, start);
    StoreBe32(s + kSlotEndOffset, end);
    return *this;
  }
  std::span<const std::uint8_t, kMgmtSize> view() const { return bytes; }
};

int PresentCount(const CardFileRecords& r) {
  int n = 0;
  for (const CardFileRecord& f : r) n += f.present;
  return n;
}

TEST(CardLayoutTest, ParsesSlotsIntoTheirRows) {
  // Slot returns a reference into the temporary Block, and the copy into block is made before that
  // temporary ends.
  const Block block = Block()
                          .Slot(0, "DIGI_SPDDAT", 0x82000, 0xA81FFF, 0xAABBCCDD)
                          .Slot(1, "DIGI_24H001", 0xA82000, 0xB01FFF);
  CardFileRecords r{};
  ASSERT_EQ(ParseDirectory(block.view(), r), kOk);
  EXPECT_EQ(r[kFileSpdDat].present, 1);
  EXPECT_EQ(r[kFileSpdDat].start, 0x82000u);
  EXPECT_EQ(r[kFileSpdDat].end, 0xA81FFFu);
  EXPECT_EQ(r[kFileSpdDat].size, 10485760u);
  // The stamp stays in card byte order.
  const std::uint8_t stamp[4] = {0xAA, 0xBB, 0xCC, 0xDD};
  // Compared as bytes, since the same stamp read as an integer would differ with the host's byte
  // order.
  EXPECT_EQ(std::memcmp(&r[kFileSpdDat].stamp, stamp, 4), 0);
  EXPECT_EQ(r[kFile24H].start, 0xA82000u);
  EXPECT_EQ(r[kFile24H].size, 524288u);
  EXPECT_EQ(PresentCount(r), 2);
}

TEST(CardLayoutTest, NamesMatchOverTheirCompareLength) {
  struct Case {
    const char* slot_name;
    int row;  // -1: no known file
  };
  // A name matches when its leading characters equal the table's name, so USERAPPL010 and
  // USERAPPL011 both reach row 11 and USERAPPL009 row 10. DIGI_SPDDA is one character short and
  // matches nothing, and neither does the lower-case name.
  const Case cases[] = {
      {"BOT1FIRM019", 7},  {"NRMFIRMA008", 5}, {"USERAPPL011", 11}, {"USERAPPL009", 10},
      {"USERAPPL010", 11}, {"USERAPPL066", 16}, {"USERAPPL07", -1},  {"DIGI_SPDDA", -1},
      {"LCD_FONT", 9},     {"DIGI_ENGDAT", 3}, {"EVE_RECODAT", 4},  {"digi_spddat", -1},
  };
  for (const Case& c : cases) {
    // DIGI_DAT001 in slot 5 keeps the parse from answering 2020.
    const Block block = Block().Slot(0, c.slot_name, 0x100000, 0x100FFF).Slot(5, "DIGI_DAT001", 0x200000, 0x200FFF);
    CardFileRecords r{};
    ASSERT_EQ(ParseDirectory(block.view(), r), kOk) << c.slot_name;
    for (int row = 0; row < kKnownFileCount; ++row) {
      // Slot 5 fills this row in every case, so it says nothing about the name under test.
      if (row == kFileDat001) continue;
      EXPECT_EQ(r[row].present, row == c.row ? 1 : 0) << c.slot_name << " row " << row;
    }
  }
}

TEST(CardLayoutTest, OnlyEngineDataListedIs2020WithTheRecordFilled) {
  const Block block = Block().Slot(3, "DIGI_ENGDAT", 0x300000, 0x30FFFF);
  CardFileRecords r{};
  // This status does not mean that the records are untouched: the engine record is filled, with
  // 0x30FFFF - 0x300000 + 1 = 0x10000 bytes.
  EXPECT_EQ(ParseDirectory(block.view(), r), kDataMissing);
  EXPECT_EQ(r[kFileEngDat].present, 1);
  EXPECT_EQ(r[kFileEngDat].size, 0x10000u);
}

TEST(CardLayoutTest, EmptyErasedDamagedAndLaterSlots) {
  Block block;
  block.Slot(0, "DIGI_24H001", 0x90000, 0x9FFFF);
  block.Slot(1, "DIGI_SPDDAT", 0x200000, 0x1FFFFF);  // ends before it starts
  block.Slot(2, "DIGI_DAT001", 0x300000, 0x300000);  // one byte
  block.Slot(99, "DIGI_24H001", 0xA0000, 0xAFFFF);   // last slot parsed, overwrites
  block.Slot(100, "DIGI_ENGDAT", 0x400000, 0x40FFFF);  // beyond the parsed slots
  block.Slot(50, "DIGI_ENGDAT", 0x500000, 0x50FFFF);
  // Only the first name byte changes; the slot keeps a valid area, so this one byte is what makes
  // the parse skip it.
  block.bytes[kDirOffset + kDirSlotSize * 50] = 0xFF;  // erased slot
  CardFileRecords r{};
  ASSERT_EQ(ParseDirectory(block.view(), r), kOk);
  EXPECT_EQ(r[kFileSpdDat].present, 0);
  EXPECT_EQ(r[kFileSpdDat].size, 0u);
  EXPECT_EQ(r[kFileDat001].size, 1u);
  // Slot 99 is parsed after slot 0, so its start replaces 0x90000.
  EXPECT_EQ(r[kFile24H].start, 0xA0000u);
  EXPECT_EQ(r[kFileEngDat].present, 0);
  // Damaged: ending before it starts, and listed twice; the one-byte file
  // and the erased slot's file are not.
  EXPECT_EQ(r[kFileSpdDat].damaged, 1);
  EXPECT_EQ(r[kFile24H].damaged, 1);
  EXPECT_EQ(r[kFileDat001].damaged, 0);
  EXPECT_EQ(r[kFileEngDat].damaged, 0);

  // An area running past the 64 MiB card area is listed, and damaged; one
  // ending on its last byte is whole.
  CardFileRecords r3{};
  // 0x4000000 is 64 MiB, the first address past the card area, so slot 0 is one byte too long.
  // Slot 1 lies wholly past the area.
  ASSERT_EQ(ParseDirectory(Block()
                               .Slot(0, "DIGI_SPDDAT", 0x82000, 0x4000000)
                               .Slot(1, "DIGI_24H001", 0x4100000, 0x417FFFF)
                               .Slot(3, "DIGI_ENGDAT", 0x3FFE000, 0x3FFFFFF)
                               .view(),
                           r3),
            kOk);
  EXPECT_EQ(r3[kFileSpdDat].present, 1);
  EXPECT_EQ(r3[kFileSpdDat].damaged, 1);
  EXPECT_EQ(r3[kFile24H].damaged, 1);
  EXPECT_EQ(r3[kFileEngDat].damaged, 0);

  // A block holding only a damaged data-file slot lists none of them.
  CardFileRecords r2{};
  EXPECT_EQ(ParseDirectory(Block().Slot(0, "DIGI_SPDDAT", 10, 9).view(), r2), kDataMissing);
  EXPECT_EQ(PresentCount(r2), 0);
}

TEST(CardLayoutTest, MagicAndDriverCode) {
  struct Case {
    const char* digits;
    std::uint32_t code;
  };
  // Digits are read from the left up to the first character that is not one: "0012 456" gives 12,
  // and "A0000001" gives 0.
  const Case cases[] = {{"00000000", 0},        {"00012345", 12345}, {"99999999", 99999999},
                        {"12345678", 12345678}, {"0012 456", 12},    {"A0000001", 0}};
  for (const Case& c : cases) EXPECT_EQ(BlockDriverCode(Block(c.digits).view()), c.code) << c.digits;

  Block block;
  EXPECT_TRUE(HasMagic(block.bytes));
  // Seven bytes cannot hold the 8-byte magic, so a short span must be refused by its length.
  EXPECT_FALSE(HasMagic(std::span<const std::uint8_t>(block.bytes.data(), 7)));
  block.bytes[7] = 'd';
  EXPECT_FALSE(HasMagic(block.bytes));
}

TEST(CardLayoutTest, KnownFilePlan) {
  EXPECT_EQ(kKnownCardFiles[kFileSpdDat].plan, 10485760u);
  EXPECT_EQ(kKnownCardFiles[kFile24H].plan, 524288u);
  // A compare length above the name's would take in the terminator, and one below it would ignore
  // the name's tail.
  for (const KnownCardFile& f : kKnownCardFiles) {
    EXPECT_EQ(std::strlen(f.name), f.compare) << f.name;
  }
}

class GetDriverCodeTest : public ::testing::Test {
 protected:
  // The assertion only leaves this helper; a test that calls it runs on after a failure.
  void Open() {
    std::int32_t rw = 0;
    ASSERT_EQ(MVRA_Open(nullptr, &rw, "missing.ini", "Lib"), kOk);
  }
  void PutBlock(const Block& block) { Fake().Put(kMgmtAddress, block.bytes.data(), kMgmtSize); }

  ScopedFakeDriver driver_;
};

TEST_F(GetDriverCodeTest, ReadsTheCodeOfTheManagementBlock) {
  Open();
  PutBlock(Block("00123456"));
  // Drops what opening recorded, so that the list below holds the calls of MVRA_GetDriverCode
  // alone.
  Fake().calls.clear();
  std::int32_t code = -1;
  EXPECT_EQ(MVRA_GetDriverCode(1, 2, &code), kOk);
  EXPECT_EQ(code, 123456);
  // The card check comes before the read, and the read takes the whole block at 0x80000 (524288).
  EXPECT_EQ(Fake().calls, (std::vector<std::string>{"CardCheck", "Read(524288,8192)"}));
}

TEST_F(GetDriverCodeTest, Failures) {
  struct Case {
    const char* what;
    bool open;
    std::int32_t slot;
    std::int32_t card_check;
    std::int32_t read_result;
    bool magic;
    bool null_out;
    int fail_alloc;
    Status rc;
  };
  // Each row breaks one thing. A raw read result with a status of its own is translated, as 1007
  // is to kCardIoError; an unknown one is added to 10000, so 42 becomes 10042.
  const Case cases[] = {
      {"closed", false, 1, 0, 0, true, false, 0, kNotOpen},
      {"bad slot", true, 0, 0, 0, true, false, 0, kBadArgument},
      {"no card", true, 1, 5, 0, true, false, 0, kNoCard},
      {"card 1002", true, 1, 1002, 0, true, false, 0, kDriverStatus1002},
      {"null output", true, 1, 0, 0, true, true, 0, kBadArgument},
      {"no memory", true, 1, 0, 0, true, false, 1, kNoMemory},
      {"read fails", true, 1, 0, 1007, true, false, 0, kCardIoError},
      {"read raw 42", true, 1, 0, 42, true, false, 0, 10042},
      {"bad magic", true, 1, 0, 0, false, false, 0, kBadMagic},
  };
  for (const Case& c : cases) {
    ScopedFakeDriver driver;
    if (c.open) Open();
    Block block("00000042");
    if (!c.magic) block.bytes[0] = 'X';
    PutBlock(block);
    Fake().card_check_result = c.card_check;
    Fake().read_result = c.read_result;
    std::int32_t code = -1;
    // Armed only after Open, so that the failure hits an allocation of the call under test.
    if (c.fail_alloc) FailAllocations(0, 1);
    EXPECT_EQ(MVRA_GetDriverCode(1, c.slot, c.null_out ? nullptr : &code), c.rc) << c.what;
    FailAllocations(0, 0);
    // A failing call leaves the caller's output as it was.
    EXPECT_EQ(code, -1) << c.what;
  }
}

TEST_F(GetDriverCodeTest, NoDriverIs9010) {
  // Must be set before Open, which is when the driver is loaded. Later calls then keep answering
  // kNoDriver instead of kNotOpen.
  driver_.env.load_fails = true;
  std::int32_t rw = 0;
  ASSERT_EQ(MVRA_Open(nullptr, &rw, "missing.ini", "Lib"), kNoDriver);
  std::int32_t code = -1;
  EXPECT_EQ(MVRA_GetDriverCode(1, 1, &code), kNoDriver);
  EXPECT_EQ(MVRA_CardCheck(1, 1), kNoDriver);
}

}  // namespace
}  // namespace mvra

namespace mvra {
namespace {

// Runs through the failures in a fixed order, because the log is compared as one whole list with
// one line for each failing call. A line names the call, the step that failed, the status and the
// arguments; the read failure also carries the raw driver result, as in rc=1003:usb=1007.
TEST(GetDriverCodeLogTest, EveryFailureLine) {
  test::LogCapture log;
  std::int32_t code = -1;
  ASSERT_EQ(log.Open(), kOk);
  test::Fake().card_check_result = 1010;
  EXPECT_EQ(MVRA_GetDriverCode(3, 1, &code), kNoCard);
  test::Fake().card_check_result = 0;
  EXPECT_EQ(MVRA_GetDriverCode(3, 1, nullptr), kBadArgument);
  FailAllocations(0, 1);
  EXPECT_EQ(MVRA_GetDriverCode(3, 2, &code), kNoMemory);
  FailAllocations(0, 0);
  test::Fake().read_result = 1007;
  EXPECT_EQ(MVRA_GetDriverCode(3, 2, &code), kCardIoError);
  test::Fake().read_result = 0;
  EXPECT_EQ(MVRA_GetDriverCode(3, 2, &code), kBadMagic);  // erased card
  ASSERT_EQ(MVRA_Close(nullptr), kOk);
  // Fails in the card check step with 9020, and its line is still expected in the log after the
  // close.
  EXPECT_EQ(MVRA_GetDriverCode(3, 2, &code), kNotOpen);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{
                "MVRA_GetDriverCode,MVRA_CardCheck(1),rc=1000,lRWNumber=3:lSlot=1,NULL",
                "MVRA_GetDriverCode,MVRA_GetDriverCode(1),rc=8000,lRWNumber=3:lSlot=1,"
                "plDriverCode=NULL",
                "MVRA_GetDriverCode,malloc(1),rc=9030,lRWNumber=3:lSlot=2,NULL",
                "MVRA_GetDriverCode,Lumox2_ReadData(1),rc=1003:usb=1007,lRWNumber=3:lSlot=2,NULL",
                "MVRA_GetDriverCode,MVRA_GetDriverCode(2),rc=2001,lRWNumber=3:lSlot=2,NULL",
                "MVRA_GetDriverCode,MVRA_CardCheck(1),rc=9020,lRWNumber=3:lSlot=2,NULL",
            }));
}

}  // namespace
}  // namespace mvra
