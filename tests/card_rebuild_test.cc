#include "card/rebuild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/text.h"
#include "card/reader.h"
#include "card_image.h"
#include "exports/state.h"
#include "mvra.h"
#include "platform/platform.h"
#include "profile.h"
#include "streams.h"
#include "support/fault_env.h"
#include "support/memory_card.h"
#include "support/real_driver.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using test::CardBlock;
using test::CardCall;
using test::CardOp;
using test::FaultEnv;
using test::FaultOp;
using test::MemoryCard;
using test::TempDir;
using Bytes8 = std::vector<std::uint8_t>;
using Calls = std::vector<CardCall>;

// The card the library's own callers read: slot `slot` of the open
// reader, in reads of the CardReadSize setting.
CardSource Source(std::int32_t rw, std::int32_t slot) {
  return {State().frame, State().frame.driver, rw, slot,
          CardReadChunk(State().frame.settings.lCardReadSize)};
}

// The data folder the library's own callers give the card steps.
std::string_view DataFolder() { return FieldText(State().frame.settings.szDataFolder); }

constexpr std::int64_t kNow = 1767225600;  // 2026-01-01 00:00:00 UTC
// Layout stamps are expected nine hours ahead of the fixed clock: 1767225600 + 32400 = 1767258000,
// which still fits 32 bits.
constexpr std::uint32_t kLayoutTime = kNow + 32400;

// An install file: its header (base name, total size, stamp) and then
// bytes of `fill` up to `length` bytes in all.
Bytes8 InstallFile(const char* base, std::uint32_t size, std::uint32_t stamp,
                   std::uint32_t length, std::uint8_t fill = 0x3C) {
  // The stated size and the real length are separate so that a test can make them disagree. Up to
  // eight bytes are copied from base without looking for its end. A length under 24 leaves out
  // size and stamp, as the stamp ends at offset 23.
  Bytes8 f(length, fill);
  std::memcpy(f.data(), base, std::min<std::size_t>(8, length));
  if (length >= 24) {
    StoreBe32(f.data() + 8, size);
    StoreBe32(f.data() + 20, stamp);
  }
  return f;
}

// A full call covers 640 blocks of 8192 bytes, which is 0x500000. The address moves on by that
// much whatever the count, so a count below 640 fits only in last place.
Calls Erases(std::uint32_t address, std::vector<std::uint32_t> counts) {
  Calls out;
  for (std::uint32_t n : counts) {
    out.push_back({CardOp::kErase, address, n});
    address += 0x500000;
  }
  return out;
}

// The file space from 0x82000 to 64 MiB is 8192 blocks less the first 65, so 8127. Twelve full
// calls cover 7680; the thirteenth takes the other 447 and the one the erase rule adds.
Calls FullRewriteErases() {
  std::vector<std::uint32_t> counts(12, 640);
  counts.push_back(448);  // 8127 raised to 8128
  return Erases(0x82000, counts);
}

std::uint32_t SlotField(ConstMgmtBlock b, int k, std::uint32_t offset) {
  return LoadBe32(b.data() + kDirOffset + kDirSlotSize * k + offset);
}

class CardRebuildTest : public ::testing::Test {
 protected:
  // The data folder setting is saved before it is pointed at the temporary folder. The block
  // buffer is allocated here because several tests use Block() without a full rebuild.
  void SetUp() override {
    env_.FixClock(kNow);
    platform::SetEnv(&env_);
    std::memcpy(saved_folder_, State().frame.settings.szDataFolder, sizeof(saved_folder_));
    CopyField(State().frame.settings.szDataFolder, dir_.path());
    dir_.MakeFolder("Ins_File");
    std::memset(State().card.files, 0, sizeof(State().card.files));
    ASSERT_EQ(fnCardInit_GetMem(State().card), kOk);
  }
  void TearDown() override {
    (void)fnCardInit_FreeMem(State().card);
    (void)fnCardRead_FreeMem(State().card);
    std::memset(State().card.files, 0, sizeof(State().card.files));
    State().card.changed_install_files = 0;
    std::memcpy(State().frame.settings.szDataFolder, saved_folder_, sizeof(saved_folder_));
    // env_ is destroyed with the fixture, so the platform must stop pointing at it before then.
    platform::SetEnv(nullptr);
  }

  void Install(const std::string& name, const Bytes8& contents) {
    dir_.WriteFile("Ins_File/" + name, contents);
  }

  // A view into init_block, not a copy. Rebuild() releases and allocates that buffer anew, so a
  // view taken earlier must not be used afterwards.
  MgmtBlock Block() { return MgmtBlock(State().card.init_block.data(), kMgmtSize); }

  // One rebuild as the import and the initialisation run it, on the block
  // that is on the card now: read and parse it, pick up the install files,
  // build, write, erase. Returns the first failing status.
  Status Rebuild(std::uint32_t driver_code) {
    // The read comes first, as it fills mgmt_block and the file records that the later steps
    // compare with. A card whose recordings are missing can still be laid out, so kDataMissing
    // does not stop the run.
    Status s = fnCardRead_Manage(State().card, Source(1, 1));
    if (s == kBadMagic) {
      std::memset(State().card.files, 0, sizeof(State().card.files));  // a blank card
    } else if (s != kOk && s != kDataMissing) {
      return s;
    }
    (void)fnCardInit_FreeMem(State().card);
    if ((s = fnCardInit_GetMem(State().card)) != kOk) return s;
    // fnCardInit_MakeWriteFile gets this copy as the card's present state; fnCardInit_Manage then
    // overwrites the same buffer with the new layout.
    std::memcpy(Block().data(), State().card.mgmt_block.data(), kMgmtSize);
    card_.ClearLog();
    if ((s = fnCardInit_MakeWriteFile(State().card, DataFolder(), Block())) != kOk) return s;
    // The layout places the sizes found in the plan, so the plan has to be made first.
    if ((s = fnCardInit_Manage(State().card, driver_code, Block(), 0)) != kOk) return s;
    if ((s = fnCardInit_WriteBlock(State().frame.driver, Block())) != kOk) return s;
    return fnCardInit_Data(State().frame.driver, State().card, Block());
  }

  FaultEnv env_;
  TempDir dir_;
  MemoryCard card_;
  char saved_folder_[kPathField] = {};
};

// Speed data takes 10 MiB from 0x82000 and the 24-hour data the next 512 KiB. With driver code 0
// the 24-hour data moves down to 0x82000 and ends at 0x101FFF, but keeps slot 1.
TEST_F(CardRebuildTest, LayoutWithoutInstallFiles) {
  struct Case {
    std::uint32_t driver_code;
    const char* digits;
    CardBlock expected;
  } cases[] = {
      {12345678, "12345678",
       CardBlock("12345678")
           .Slot(0, "DIGI_SPDDAT", 0x82000, 0xA81FFF, kLayoutTime)
           .Slot(1, "DIGI_24H001", 0xA82000, 0xB01FFF, kLayoutTime)},
      // No driver: no speed data, the 24-hour data comes first.
      {0, "00000000", CardBlock("00000000").Slot(1, "DIGI_24H001", 0x82000, 0x101FFF, kLayoutTime)},
      {99999999, "99999999",
       CardBlock("99999999")
           .Slot(0, "DIGI_SPDDAT", 0x82000, 0xA81FFF, kLayoutTime)
           .Slot(1, "DIGI_24H001", 0xA82000, 0xB01FFF, kLayoutTime)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.digits);
    StoreBe32(c.expected.bytes.data() + 16, kLayoutTime);
    // Filled with 0xAB so that the comparison of the whole block fails if the layout leaves old
    // bytes standing.
    std::memset(Block().data(), 0xAB, kMgmtSize);
    ASSERT_EQ(fnCardInit_MakeWriteFile(State().card, DataFolder(), Block()), kOk);
    EXPECT_EQ(State().card.changed_install_files, 0);
    ASSERT_EQ(fnCardInit_Manage(State().card, c.driver_code, Block(), 1), kOk);
    EXPECT_EQ(std::memcmp(Block().data(), c.expected.bytes.data(), kMgmtSize), 0);
  }
  // The block holds the code as eight digits, so 99999999 is the largest that fits.
  EXPECT_EQ(fnCardInit_Manage(State().card, 100000000, Block(), 0), kBadArgument);
}

// The second run finds its own layout and no install file to add, so it keeps to the data areas.
// The third erase falls at 0x82000 + 2 * 0x500000 = 0xA82000, the first block of the 24-hour area,
// which the next call erases as well.
TEST_F(CardRebuildTest, UnchangedCardErasesOnlyTheDataAreas) {
  ASSERT_EQ(Rebuild(12345678), kOk);  // a blank card: its layout is new
  ASSERT_EQ(Rebuild(12345678), kOk);
  // 1280 blocks of speed data (1281 by the erase rule), 64 of 24-hour data.
  EXPECT_EQ(card_.Log(), (Calls{{CardOp::kWrite, 0x80000, 8192},
                                {CardOp::kErase, 0x82000, 640},
                                {CardOp::kErase, 0x582000, 640},
                                {CardOp::kErase, 0xA82000, 1},
                                {CardOp::kErase, 0xA82000, 64}}));
}

TEST_F(CardRebuildTest, NewInstallFilesRewriteTheWholeCard) {
  // Of the two NRMFIRMA variants 008 is taken; the stamp 0x99999999 in slot 5 would reveal the
  // other. BOT2FIRM is 700 bytes long but states 600, and just the stated size reaches the card.
  const Bytes8 nrm8 = InstallFile("NRMFIRMA", 10000, 0x11111111, 10000, 0x81);
  const Bytes8 bot2 = InstallFile("BOT2FIRM", 600, 0x22222222, 700, 0x82);
  Install("NRMFIRMA.008", nrm8);
  Install("NRMFIRMA.009", InstallFile("NRMFIRMA", 600, 0x99999999, 600));
  Install("BOT2FIRM.001", bot2);
  card_.Fill(0x82000, 100, 0x42);  // recorded data

  ASSERT_EQ(Rebuild(12345678), kOk);
  EXPECT_EQ(State().card.changed_install_files, 2);
  const ConstMgmtBlock b = Block();
  EXPECT_EQ(std::memcmp(b.data() + kDirOffset + kDirSlotSize * 5, "NRMFIRMA008", 11), 0);
  EXPECT_EQ(SlotField(b, 5, kSlotStampOffset), 0x11111111u);
  EXPECT_EQ(SlotField(b, 5, kSlotStartOffset), 0xB02000u);
  EXPECT_EQ(SlotField(b, 5, kSlotEndOffset), 0xB02000u + 16384 - 1);  // two blocks
  EXPECT_EQ(std::memcmp(b.data() + kDirOffset + kDirSlotSize * 6, "BOT2FIRM001", 11), 0);
  EXPECT_EQ(SlotField(b, 6, kSlotStartOffset), 0xB06000u);
  EXPECT_EQ(SlotField(b, 6, kSlotEndOffset), 0xB07FFFu);

  // The erases run over the addresses of the install files too, so the files can be written only
  // after them. Each write carries the stated size, not the size rounded to blocks.
  Calls expected = {{CardOp::kWrite, 0x80000, 8192}};
  for (const CardCall& e : FullRewriteErases()) expected.push_back(e);
  expected.push_back({CardOp::kWrite, 0xB02000, 10000});
  expected.push_back({CardOp::kWrite, 0xB06000, 600});
  EXPECT_EQ(card_.Log(), expected);
  EXPECT_EQ(card_.Get(0xB02000, 10000), nrm8);
  EXPECT_EQ(card_.Get(0xB06000, 600), Bytes8(bot2.begin(), bot2.begin() + 600));
  EXPECT_EQ(card_.Get(0x82000, 4), Bytes8(4, 0xFF));
  EXPECT_EQ(card_.Get(0x80000, 8192), Bytes8(b.begin(), b.end()));

  // The same files again: nothing changed, nothing is written.
  ASSERT_EQ(Rebuild(12345678), kOk);
  EXPECT_EQ(State().card.changed_install_files, 0);
  // The one write is the management block; the erases are 640, 640 and 1 for the speed data and 64
  // for the 24-hour data.
  EXPECT_TRUE(card_.Calls(CardOp::kWrite).size() == 1);
  EXPECT_EQ(card_.Calls(CardOp::kErase).size(), 4u);
}

// A card file that is gone counts once and a folder file new to the card counts once, so
// DIGIFIRM001 in place of DIGIFIRM009 makes 2. A new stamp under the same name makes 1.
TEST_F(CardRebuildTest, ChangedCountComparesNameAndStamp) {
  struct Case {
    const char* name;
    const char* folder_file;  // in Ins_File, "" for none
    std::uint32_t stamp;
    int changed;
  } cases[] = {
      {"same name and stamp", "DIGIFIRM.009", 0x5555, 0},
      {"new stamp", "DIGIFIRM.009", 0x5556, 1},
      // The card's file is no longer supplied, and a new one is.
      {"another variant", "DIGIFIRM.001", 0x5555, 2},
      {"no longer supplied", "", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(State().card.files, 0, sizeof(State().card.files));
    (void)env_.RemoveFile(dir_.Path("Ins_File/DIGIFIRM.009"));
    (void)env_.RemoveFile(dir_.Path("Ins_File/DIGIFIRM.001"));
    if (*c.folder_file) Install(c.folder_file, InstallFile("DIGIFIRM", 512, c.stamp, 512));
    const CardBlock on_card =
        CardBlock().Slot(8, "DIGIFIRM009", 0xB02000, 0xB03FFF, 0x5555).Slot(
            1, "DIGI_24H001", 0x82000, 0x101FFF);
    ASSERT_EQ(ParseDirectory(on_card.view(), State().card.files), kOk);
    ASSERT_EQ(fnCardInit_MakeWriteFile(State().card, DataFolder(), on_card.view()), kOk);
    EXPECT_EQ(State().card.changed_install_files, c.changed);
  }
  // A card entry of stamp 0 that the folder no longer supplies counts as
  // unchanged.
  (void)env_.RemoveFile(dir_.Path("Ins_File/DIGIFIRM.001"));
  const CardBlock zero = CardBlock().Slot(8, "DIGIFIRM009", 0xB02000, 0xB03FFF, 0);
  std::memset(State().card.files, 0, sizeof(State().card.files));
  (void)ParseDirectory(zero.view(), State().card.files);
  ASSERT_EQ(fnCardInit_MakeWriteFile(State().card, DataFolder(), zero.view()), kOk);
  EXPECT_EQ(State().card.changed_install_files, 0);
}

// The change count looks at names and stamps, not at places, so it stays 0 although the font
// moves. The data step must notice the new start by itself, or the directory would point at space
// the font was not written to.
TEST_F(CardRebuildTest, MovedInstallFilesAreWrittenAgain) {
  Install("LCD_FONT.000", InstallFile("LCD_FONT", 3000, 7, 3000, 0x66));
  ASSERT_EQ(Rebuild(12345678), kOk);
  EXPECT_EQ(SlotField(Block(), 9, kSlotStartOffset), 0xB02000u);
  // Without a driver the speed data goes, and the font moves to 0x102000.
  ASSERT_EQ(Rebuild(0), kOk);
  EXPECT_EQ(State().card.changed_install_files, 0);
  EXPECT_EQ(SlotField(Block(), 9, kSlotStartOffset), 0x102000u);
  EXPECT_EQ(card_.Calls(CardOp::kErase), FullRewriteErases());
  EXPECT_EQ(card_.Get(0x102000, 3000), InstallFile("LCD_FONT", 3000, 7, 3000, 0x66));
}

// USERAPPL.009 fills plan entry 10 and keeps 011 out of entry 11. Without it the middle digit
// picks the entry and the last one the variant: 011 goes to entry 11, 060 to entry 16.
TEST_F(CardRebuildTest, UserApplicationNineReplacesOneToSix) {
  Install("USERAPPL.009", InstallFile("USERAPPL", 512, 9, 512));
  Install("USERAPPL.011", InstallFile("USERAPPL", 512, 11, 512));
  ASSERT_EQ(fnCardInit_MakeWriteFile(State().card, DataFolder(), Block()), kOk);
  EXPECT_EQ(FieldText(State().card.plan[10].name), "USERAPPL009");
  EXPECT_EQ(State().card.plan[11].size, 0u);
  EXPECT_EQ(State().card.changed_install_files, 1);

  (void)env_.RemoveFile(dir_.Path("Ins_File/USERAPPL.009"));
  Install("USERAPPL.010", InstallFile("USERAPPL", 512, 10, 512));
  Install("USERAPPL.060", InstallFile("USERAPPL", 600, 60, 600));
  (void)fnCardInit_FreeMem(State().card);
  ASSERT_EQ(fnCardInit_GetMem(State().card), kOk);
  ASSERT_EQ(fnCardInit_MakeWriteFile(State().card, DataFolder(), Block()), kOk);
  EXPECT_EQ(State().card.plan[10].size, 0u);
  EXPECT_EQ(FieldText(State().card.plan[11].name), "USERAPPL011");  // variant 1 before 0
  EXPECT_EQ(FieldText(State().card.plan[16].name), "USERAPPL060");
  EXPECT_EQ(State().card.plan[16].size, 600u);
  EXPECT_EQ(State().card.changed_install_files, 2);
}

// The sizes sit right at the limits: 511 is one short of the 512-byte header, 1025 is one past a
// file of 1024, and 0x3F7E001 is one past the file space of 0x4000000 - 0x82000 bytes.
TEST_F(CardRebuildTest, DamagedInstallFiles) {
  struct Case {
    const char* name;
    Bytes8 file;
    Status status;
  } cases[] = {
      {"short header", InstallFile("BOT1FIRM", 512, 1, 511), kInstallRead},
      {"header of another file", InstallFile("BOT2FIRM", 512, 1, 512), kInstallRead},
      {"size below the header", InstallFile("BOT1FIRM", 511, 1, 512), kInstallRead},
      {"size past the file", InstallFile("BOT1FIRM", 1025, 1, 1024), kInstallRead},
      {"size past the card", InstallFile("BOT1FIRM", 0x3F7E001, 1, 1024), kInstallRead},
      {"whole", InstallFile("BOT1FIRM", 1024, 1, 1024), kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install("BOT1FIRM.009", c.file);
    EXPECT_EQ(fnCardInit_MakeWriteFile(State().card, DataFolder(), Block()), c.status);
  }
  // The whole file of the last case is still in the folder, so the status can come from the failed
  // open alone.
  env_.FailAfter(FaultOp::kOpenRead, 0, platform::IoError::kBusy);
  EXPECT_EQ(fnCardInit_MakeWriteFile(State().card, DataFolder(), Block()), kInstallOpen);
  env_.ClearFaults();
}

// Files take whole blocks, so room is counted after rounding. Beside kRoom - 8192 a single byte
// still fits, as it takes the last block; kRoom - 8191 rounds up to all of kRoom and leaves none.
// 0xFFFFFFFF must be refused although rounding it up in 32 bits would wrap to a small number.
TEST_F(CardRebuildTest, LayoutPastSixtyFourMiBIs9051) {
  // The file space behind the speed and 24-hour data: 0xB02000 up to 64 MiB.
  constexpr std::uint32_t kRoom = 0x4000000 - 0xB02000;
  struct Case {
    std::uint32_t size5, size16;
    Status status;
  } cases[] = {
      {kRoom, 0, kOk},
      {kRoom - 8192, 8192, kOk},
      {kRoom - 8192, 1, kOk},
      {kRoom - 8191, 1, kLayoutTooLarge},
      {kRoom + 1, 0, kLayoutTooLarge},
      {0xFFFFFFFF, 0, kLayoutTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size5);
    State().card.plan[5].size = c.size5;
    State().card.plan[16].size = c.size16;
    EXPECT_EQ(fnCardInit_Manage(State().card, 12345678, Block(), 0), c.status);
  }
  State().card.plan[5].size = kRoom;
  State().card.plan[16].size = 0;
  ASSERT_EQ(fnCardInit_Manage(State().card, 12345678, Block(), 0), kOk);
  EXPECT_EQ(SlotField(Block(), 5, kSlotEndOffset), 0x3FFFFFFu);
}

// Up to 640 blocks go out in one call, unchanged. Above that one block is added before splitting:
// 641 becomes 642, sent as 640 and 2. Zero blocks make no call.
TEST_F(CardRebuildTest, BlockEraseSplitsIntoCallsOfAtMost640) {
  struct Case {
    std::uint32_t blocks;
    Calls calls;
  } cases[] = {
      {0, {}},
      {1, Erases(0x90000, {1})},
      {640, Erases(0x90000, {640})},
      {641, Erases(0x90000, {640, 2})},
      {1280, Erases(0x90000, {640, 640, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    card_.ClearLog();
    EXPECT_EQ(fnCardInit_EraseBlocks(State().frame.driver, c.blocks, 0x90000), kOk);
    EXPECT_EQ(card_.Log(), c.calls);
  }
}

// A step ends at the first driver call that fails, hands the driver's number back through raw and
// returns the matching status: 1007 gives kCardIoError, 1010 gives kNoCard.
TEST_F(CardRebuildTest, FirstFailingDriverCallEndsTheStep) {
  ASSERT_EQ(fnCardInit_Manage(State().card, 12345678, Block(), 0), kOk);
  card_.ClearLog();
  card_.FailNth(CardOp::kErase, 2, 1007);
  std::int32_t raw = 0;
  EXPECT_EQ(fnCardInit_Data(State().frame.driver, State().card, Block(), &raw), kCardIoError);
  EXPECT_EQ(raw, 1007);
  EXPECT_EQ(card_.Log(), Erases(0x82000, {640, 640}));

  // Without an install file the data step would only erase, and there would be no write to fail.
  Install("DIGIFIRM.000", InstallFile("DIGIFIRM", 512, 3, 512));
  ASSERT_EQ(fnCardInit_MakeWriteFile(State().card, DataFolder(), Block()), kOk);
  ASSERT_EQ(fnCardInit_Manage(State().card, 12345678, Block(), 0), kOk);
  card_.ClearLog();
  card_.FailNth(CardOp::kWrite, 1, 1002);
  EXPECT_EQ(fnCardInit_Data(State().frame.driver, State().card, Block(), &raw), kDriverStatus1002);
  EXPECT_EQ(raw, 1002);
  card_.FailNth(CardOp::kWrite, 1, 1010);
  EXPECT_EQ(fnCardInit_WriteBlock(State().frame.driver, Block(), &raw), kNoCard);
  EXPECT_EQ(raw, 1010);
}

// Sizes are rounded down: 20480 bytes are two and a half blocks, so 2 are erased, and 8191 bytes
// give none. The engine record claims four blocks, but two are left before 64 MiB. The record at
// address 0 is skipped, as it lies below the file space.
TEST_F(CardRebuildTest, RecordedDataIsErasedWithinTheFileSpaceOnly) {
  CardFileRecords& f = State().card.files;
  f[kFileSpdDat] = {1, 0x82000, 0xA81FFF, 20480, 0, 0};  // two whole blocks as read
  f[kFile24H] = {1, 0xA82000, 0xB01FFF, 8191, 0, 0};     // less than a block
  f[kFileDat001] = {1, 0x0, 0x1FFF, 16384, 0, 0};        // not on the file space
  f[kFileEngDat] = {1, 0x3FFC000, 0x3FFFFFF, 0x8000, 0, 0};  // clipped at 64 MiB
  ASSERT_EQ(fnCardInit_EraseRecorded(State().frame.driver, State().card.files), kOk);
  EXPECT_EQ(card_.Log(), (Calls{{CardOp::kErase, 0x82000, 2}, {CardOp::kErase, 0x3FFC000, 2}}));
  card_.ClearLog();
  card_.FailNth(CardOp::kErase, 1, 1008);
  EXPECT_EQ(fnCardInit_EraseRecorded(State().frame.driver, State().card.files), kNoReader);
  EXPECT_EQ(card_.Log().size(), 1u);
}

// Releasing empties the block buffer and the loaded file data, and may be repeated. Each simulated
// allocation failure is switched off again before a step that has to succeed.
TEST_F(CardRebuildTest, FreeMemReleasesLoadedInstallFiles) {
  Install("NRMFIRMA.000", InstallFile("NRMFIRMA", 2048, 1, 2048));
  ASSERT_EQ(fnCardInit_MakeWriteFile(State().card, DataFolder(), Block()), kOk);
  EXPECT_EQ(State().card.plan[5].data.size(), 2048u);
  (void)fnCardInit_FreeMem(State().card);
  EXPECT_FALSE(State().card.init_block);
  EXPECT_FALSE(State().card.plan[5].data);
  (void)fnCardInit_FreeMem(State().card);  // nothing held: still fine
  FailAllocations(0, 1);
  EXPECT_EQ(fnCardInit_GetMem(State().card), kNoMemory);
  FailAllocations(0, 0);
  ASSERT_EQ(fnCardInit_GetMem(State().card), kOk);
  Install("NRMFIRMA.000", InstallFile("NRMFIRMA", 2048, 1, 2048));
  FailAllocations(0, 1);
  EXPECT_EQ(fnCardInit_MakeWriteFile(State().card, DataFolder(), Block()), kNoMemory);
  FailAllocations(0, 0);
}

// The card reader and the rebuild through the real card driver, serving a
// simulated recorder card from an image file.
class RealCardTest : public ::testing::Test {
 protected:
  // A skip here still leads to TearDown(), so Close() has to cope with a library that was not
  // opened. The card image is not made here; a test saves it before Open().
  void SetUp() override {
    if (!test::RealDriverBuilt()) GTEST_SKIP() << "the card driver library is not built";
    dir_.WriteFile("settings.ini", "[PathName]\r\nFilePath=" + dir_.path() +
                                       "\r\nDataFolder=" + dir_.path() + "\r\n");
    dir_.MakeFolder("Ins_File");
    ::unsetenv("VEXIO_FAULT");
    ::setenv("VEXIO_CARD", dir_.Path("card.img").c_str(), 1);
    ::setenv("VEXIO_TRACE", dir_.Path("trace.txt").c_str(), 1);
  }
  void TearDown() override {
    Close();
    ::unsetenv("VEXIO_CARD");
    ::unsetenv("VEXIO_TRACE");
  }
  void Open() {
    std::int32_t rw = 0;
    ASSERT_EQ(MVRA_Open(nullptr, &rw, dir_.Path("settings.ini").c_str(), "Lib"), kOk);
  }
  // Called between two openings and again by TearDown(), so it must work when nothing is open. The
  // reset keeps anything of the last session from reaching the next Open().
  void Close() {
    (void)fnCardInit_FreeMem(State().card);
    (void)fnCardRead_FreeMem(State().card);
    if (State().frame.glOpen == 1) (void)MVRA_Close(nullptr);
    ResetLibraryState();
    State().frame.glOpen = 0;
  }
  // Rebuilds the card after a read, as the import does; the trace then
  // holds only the rebuild's calls.
  Status Rebuild() {
    (void)std::remove(dir_.Path("trace.txt").c_str());
    // read and block are views of the same mgmt_block, whereas the other fixture builds in
    // init_block. The driver code is taken from the old block before fnCardInit_Manage is entered
    // and overwrites it.
    ConstMgmtBlock read(State().card.mgmt_block.data(), kMgmtSize);
    Status s = fnCardInit_GetMem(State().card);
    if (s == kOk) s = fnCardInit_MakeWriteFile(State().card, DataFolder(), read);
    MgmtBlock block(State().card.mgmt_block.data(), kMgmtSize);
    if (s == kOk) s = fnCardInit_Manage(State().card, BlockDriverCode(read), block, 0);
    if (s == kOk) s = fnCardInit_WriteBlock(State().frame.driver, block);
    if (s == kOk) s = fnCardInit_Data(State().frame.driver, State().card, block);
    return s;
  }
  // Keeps the erase and write lines in order and drops the others. A last line without a newline
  // is still taken: nl is npos then, and substr runs to the end of the text.
  std::vector<std::string> TraceOps() const {
    std::vector<std::string> ops;
    std::string text = dir_.ReadFile("trace.txt");
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t nl = text.find('\n', at);
      const std::string line = text.substr(at, nl - at);
      if (line.rfind("erase", 0) == 0 || line.rfind("write", 0) == 0) ops.push_back(line);
      at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return ops;
  }
  Bytes8 CardBytes(std::uint32_t address, std::uint32_t length) const {
    const std::string img = dir_.ReadFile("card.img");
    return Bytes8(img.begin() + address, img.begin() + address + length);
  }

  TempDir dir_;
};

TEST_F(RealCardTest, ReadsARecorderCardAndLaysItOutAnew) {
  const sim::Profile profile = sim::MakeProfile({});
  sim::RecorderCardOptions options;
  options.packet_bytes = 3000;
  ASSERT_TRUE(sim::MakeRecorderCard(profile, options).SaveTo(dir_.Path("card.img")));
  const sim::InstallFile font{"LCD_FONT", 0, 0, 10000, 0x20240101};
  dir_.WriteFile("Ins_File/" + font.FolderName(), font.Bytes());

  Open();
  ASSERT_EQ(fnCardRead_Manage(State().card, Source(1, 1)), kOk);
  ASSERT_EQ(fnCardRead_GetMem(State().card), kOk);
  ASSERT_EQ(fnCardRead_DigiSpd(State().card, Source(1, 1)), kOk);
  Bytes8 speed = sim::EncodeSpeedStream(profile);
  speed.resize(speed.size() - 4);  // the end mark is erased space on the card
  // The area on the card may be longer than the stream, so just the stream's own bytes are
  // compared.
  ASSERT_GE(State().card.files[kFileSpdDat].size, speed.size());
  EXPECT_EQ(Bytes8(State().card.speed_data.data(), State().card.speed_data.data() + speed.size()),
            speed);
  EXPECT_EQ(fnCardRead_Digi24H(State().card, Source(1, 1)), kOk);
  EXPECT_EQ(fnCardRead_DigiEng(State().card, Source(1, 1)), kOk);
  const Bytes8 engine = sim::EncodeEngineStream(profile);
  EXPECT_EQ(Bytes8(State().card.engine_data.data(), State().card.engine_data.data() + 16),
            Bytes8(engine.begin(), engine.begin() + 16));

  // The font is new to the card: everything is erased, the font written.
  ASSERT_EQ(Rebuild(), kOk);
  // The order is the same as on the in-memory card: block, erases, font. The thirteenth erase
  // starts at 0x82000 + 12 * 0x500000 = 0x3C82000.
  std::vector<std::string> expected = {"write 0x00080000 8192 0"};
  for (std::uint32_t i = 0; i < 12; ++i) {
    char line[64];
    std::snprintf(line, sizeof(line), "erase 0x%08X 640 0", 0x82000u + i * 0x500000u);
    expected.push_back(line);
  }
  expected.push_back("erase 0x03C82000 448 0");
  expected.push_back("write 0x00B02000 10000 0");
  EXPECT_EQ(TraceOps(), expected);
  EXPECT_EQ(CardBytes(0xB02000, 10000), font.Bytes());
  EXPECT_EQ(CardBytes(0x82000, 8), Bytes8(8, 0xFF));
  Close();

  // Read again: the card is empty, its font unchanged; only the data
  // areas are erased.
  Open();
  ASSERT_EQ(fnCardRead_Manage(State().card, Source(1, 1)), kOk);
  EXPECT_EQ(State().card.files[9].start, 0xB02000u);
  ASSERT_EQ(fnCardRead_GetMem(State().card), kOk);
  EXPECT_EQ(fnCardRead_DigiSpd(State().card, Source(1, 1)), kDataMissing);
  ASSERT_EQ(Rebuild(), kOk);
  EXPECT_EQ(TraceOps(), (std::vector<std::string>{
                            "write 0x00080000 8192 0", "erase 0x00082000 640 0",
                            "erase 0x00582000 640 0", "erase 0x00A82000 1 0",
                            "erase 0x00A82000 64 0"}));
}

}  // namespace
}  // namespace mvra
