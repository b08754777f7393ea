#include "init/card_init.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/bytes.h"
#include "card_image.h"
#include "profile.h"
#include "support/init_card_env.h"

namespace mvra {
namespace {

using test::Bytes8;
using test::CardBlock;
using test::kDay24End;
using test::kDay24Start;
using test::kSpdEnd;
using test::kSpdStart;
using test::RecorderData;

// "...,rc=<rc>,lRWNumber=1:lSlot=1:lDriverCode=<code>:l24HDataRec=<h>:lForceInit=<f>,NULL"
std::string Usual(const char* step, const std::string& rc, const char* code = "12345678",
                  int day24 = 0, int force = 0) {
  return std::string("MVRA_CardInit,") + step + ",rc=" + rc + ",lRWNumber=1:lSlot=1:lDriverCode=" +
         code + ":l24HDataRec=" + std::to_string(day24) + ":lForceInit=" + std::to_string(force) +
         ",NULL";
}

class CardInitTest : public test::InitCardTest {
 protected:
  // A card laid out by a recorder for driver 00000042: speed and 24-hour
  // areas, `speed_bytes` of recorder data at the start of the speed area.
  void FormattedCard(std::uint32_t speed_bytes) {
    PutBlock(CardBlock("00000042")
                 .Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd)
                 .Slot(1, "DIGI_24H001", kDay24Start, kDay24End));
    if (speed_bytes != 0) Put(kSpdStart, RecorderData(speed_bytes));
  }

  Bytes8 Block() const {
    const Bytes8 card = ReadCard();
    return Bytes8(card.begin() + kMgmtAddress, card.begin() + kMgmtAddress + kMgmtSize);
  }

  // The card's block as a fresh layout for `code` must have: the magic,
  // the digits, and the given areas in slots 0 and 1.
  void ExpectLayout(const char* code, std::uint32_t spd_start, std::uint32_t day24_start) {
    const Bytes8 block = Block();
    EXPECT_EQ(std::string(block.begin(), block.begin() + 16), std::string("MVRSDCAD") + code);
    auto slot = [&](int k, std::uint32_t offset) {
      return LoadBe32(block.data() + kDirOffset + kDirSlotSize * k + offset);
    };
    if (spd_start == 0) {
      EXPECT_EQ(block[kDirOffset], 0);
    } else {
      EXPECT_EQ(std::string(block.begin() + 32, block.begin() + 43), "DIGI_SPDDAT");
      EXPECT_EQ(slot(0, 16), spd_start);
      EXPECT_EQ(slot(0, 20), spd_start + 0xA00000 - 1);
    }
    EXPECT_EQ(std::string(block.begin() + 64, block.begin() + 75), "DIGI_24H001");
    EXPECT_EQ(slot(1, 16), day24_start);
    EXPECT_EQ(slot(1, 20), day24_start + 0x80000 - 1);
  }

  // The driver's reads and writes of whole data areas (the read/write
  // test; the data check reads in chunks).
  std::vector<std::string> AreaTransfers() const {
    std::vector<std::string> out;
    for (const std::string& line : Trace()) {
      if ((line.rfind("read ", 0) == 0 || line.rfind("write ", 0) == 0) &&
          line.find(" 8192 ") == std::string::npos && line.find(" 10240 ") == std::string::npos) {
        out.push_back(line);
      }
    }
    return out;
  }
};

TEST_F(CardInitTest, ArgumentChecksInOrder) {
  struct Case {
    std::int32_t slot, code, day24, force;
    const char* line;
  };
  const Case cases[] = {
      {0, 100000000, 2, 2,
       "MVRA_CardInit,MVRA_CardInit(2),rc=8000,lSlot=0:lRWNumber=1:lDriverCode=100000000:"
       "l24HDataRec=2:lForceInit=2,NULL"},
      {3, 1, 0, 0,
       "MVRA_CardInit,MVRA_CardInit(2),rc=8000,lSlot=3:lRWNumber=1:lDriverCode=00000001:"
       "l24HDataRec=0:lForceInit=0,NULL"},
      {2, 100000000, 2, 0,
       "MVRA_CardInit,MVRA_CardInit(3),rc=8000,lDriverCode=100000000:lRWNumber=1:lSlot=2:"
       "l24HDataRec=2:lForceInit=0,NULL"},
      {1, -1, 0, 0,
       "MVRA_CardInit,MVRA_CardInit(3),rc=8000,lDriverCode=-0000001:lRWNumber=1:lSlot=1:"
       "l24HDataRec=0:lForceInit=0,NULL"},
      {1, 99999999, -1, 7,
       "MVRA_CardInit,MVRA_CardInit(4),rc=8000,l24HDataRec=-1:lRWNumber=1:lSlot=1:"
       "lDriverCode=99999999:lForceInit=7,NULL"},
      {2, 0, 1, 2,
       "MVRA_CardInit,MVRA_CardInit(5),rc=8000,lForceInit=2:lSlot=2:lRWNumber=1:"
       "lDriverCode=00000000:l24HDataRec=1,NULL"},
  };
  OpenCard();
  const Bytes8 before = ReadCard();
  for (const Case& c : cases) {
    ClearLog();
    EXPECT_EQ(MVRA_CardInit(1, c.slot, c.code, c.day24, c.force), kBadArgument) << c.line;
    EXPECT_EQ(LogLines(), std::vector<std::string>{c.line});
  }
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(ReadCard(), before);

  // Closed: 9020 before any argument check.
  ASSERT_EQ(MVRA_Close(nullptr), kOk);
  ClearLog();
  EXPECT_EQ(MVRA_CardInit(1, 0, -1, 2, 2), kNotOpen);
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "MVRA_CardInit,MVRA_CardInit(1),rc=9020,lRWNumber=1:lSlot=0:"
                            "lDriverCode=-0000001:l24HDataRec=2:lForceInit=2,NULL"});
}

TEST_F(CardInitTest, WithoutDriverReturnsTheDriverStateAfterTheArguments) {
  env_.DenyLibrary(platform::DriverLibraryName());
  SaveCard();
  std::int32_t rw = 0;
  const std::string ini = dir_.Path("settings.ini");
  ASSERT_EQ(MVRA_Open(nullptr, &rw, ini.c_str(), "Lib"), kNoDriver);
  ClearLog();
  EXPECT_EQ(MVRA_CardInit(1, 3, 12345678, 0, 0), kBadArgument);
  EXPECT_EQ(MVRA_CardInit(1, 1, 12345678, 0, 0), kNoDriver);
  EXPECT_EQ(LogLines().back(), Usual("MVRA_CardInit(6)", "9010"));
}

// Failures before anything is written: the status, the one line, and the
// card as it was.
TEST_F(CardInitTest, FailuresBeforeTheCardIsTouched) {
  struct Case {
    const char* fault;  // the open's own count is getnum call 1
    Status rc;
    const char* step;
    const char* rc_text;
  };
  const Case cases[] = {
      {"getnum:2=0", kNoReader, "Lumox2_GetNum(1)", "9000:usb=0"},
      {"getnum:2=2", kManyReaders, "Lumox2_GetNum(1)", "9001:usb=0"},
      {"getnum_status:2=1000", kNotOpen, "Lumox2_GetNum(1)", "9020:usb=1000"},
      {"getnum_status:2=1008", kNoReader, "Lumox2_GetNum(1)", "9000:usb=1008"},
      {"getnum_status:2=1010", kNoCard, "Lumox2_GetNum(1)", "1000:usb=1010"},
      {"getnum_status:2=77", 10077, "Lumox2_GetNum(1)", "10077:usb=77"},
      {"cardcheck=1010", kNoCard, "MVRA_CardCheck(1)", "1000"},
      {"cardcheck=1002", kDriverStatus1002, "MVRA_CardCheck(1)", "9040"},
      {"ngblock=5", 5, "Lumox2_NGBlockTblChk(1)", "5"},
      {"ngblock=1007", 1007, "Lumox2_NGBlockTblChk(1)", "1007"},
      {"read:1=1007", kCardIoError, "Lumox2_ReadData(1)", "1003:usb=1007"},
      {"read:1=1002", kDriverStatus1002, "Lumox2_ReadData(1)", "9040:usb=1002"},
  };
  FormattedCard(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    OpenCard(c.fault);
    const Bytes8 before = ReadCard();
    ClearLog();
    EXPECT_EQ(MVRA_CardInit(1, 1, 12345678, 0, 1), c.rc);
    EXPECT_EQ(LogLines(), std::vector<std::string>{Usual(c.step, c.rc_text, "12345678", 0, 1)});
    EXPECT_EQ(ReadCard(), before);
    ASSERT_EQ(MVRA_Close(nullptr), kOk);
  }
  // Out of memory for the block buffer.
  OpenCard();
  ClearLog();
  FailAllocations(0, 1);
  EXPECT_EQ(MVRA_CardInit(1, 1, 12345678, 0, 0), kNoMemory);
  FailAllocations(0, 0);
  EXPECT_EQ(LogLines(), std::vector<std::string>{Usual("fnCardInit_GetMem(1)", "9030")});
}

TEST_F(CardInitTest, BlankCardIsTestedAndLaidOut) {
  for (const int day24 : {0, 1}) {
    SCOPED_TRACE(day24);
    card_.assign(test::kSmallCard, 0xFF);
    OpenCard();
    ClearLog();
    ASSERT_EQ(MVRA_CardInit(1, 1, 12345678, day24, 0), kOk);
    std::vector<std::string> want = {
        "write 0x00082000 10485760 0", "read 0x00082000 10485760 0",
        "write 0x00082000 10485760 0", "read 0x00082000 10485760 0"};
    if (day24 == 1) {
      for (const char* op : {"write", "read", "write", "read"}) {
        want.push_back(std::string(op) + " 0x00A82000 524288 0");
      }
    }
    EXPECT_EQ(AreaTransfers(), want);
    EXPECT_TRUE(LogLines().empty());
    ExpectLayout("12345678", kSpdStart, kDay24Start);
    // The tested areas end erased, as the data step leaves them.
    const Bytes8 card = ReadCard();
    EXPECT_TRUE(std::all_of(card.begin() + kSpdStart, card.begin() + kDay24End + 1,
                            [](std::uint8_t b) { return b == 0xFF; }));
    ASSERT_EQ(MVRA_Close(nullptr), kOk);
  }
}

TEST_F(CardInitTest, ReadWriteTestFailures) {
  struct Case {
    const char* what;
    const char* fault;
    std::uint32_t card_size;
    Status rc;
  };
  const Case cases[] = {
      // A write the card does not keep reads back erased.
      {"write not kept", "write:1=0", test::kSmallCard, kRwTestMismatch},
      {"second pattern not kept", "write:2=0", test::kSmallCard, kRwTestMismatch},
      {"write fails", "write:1=1007", test::kSmallCard, kCardIoError},
      {"read back fails", "read:2=1010", test::kSmallCard, kNoCard},
      // The driver refuses a write past the card's end (its status 1101).
      {"card too small", "", 0x400000, 11101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card_.assign(c.card_size, 0xFF);
    OpenCard(c.fault);
    ClearLog();
    EXPECT_EQ(MVRA_CardInit(1, 1, 12345678, 1, 0), c.rc);
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{Usual("fnCardInit_RWTest(1)", std::to_string(c.rc), "12345678", 1)});
    // No layout was written.
    const Bytes8 block = Block();
    EXPECT_NE(std::string(block.begin(), block.begin() + 8), "MVRSDCAD");
    ASSERT_EQ(MVRA_Close(nullptr), kOk);
  }
}

// A card whose speed slot runs past the card cannot be imported whole (the
// import keeps it as it is): initialising it without force would erase a
// recording nobody saved.
TEST_F(CardInitTest, CardWithADamagedRecorderSlotIsRefusedUnlessForced) {
  PutBlock(CardBlock("00000042")
               .Slot(0, "DIGI_SPDDAT", kSpdStart, 0x7FFFFFF)
               .Slot(1, "DIGI_24H001", kDay24Start, kDay24End));
  Put(kSpdStart, RecorderData(15000));
  OpenCard();
  const Bytes8 before = ReadCard();
  ClearLog();
  EXPECT_EQ(MVRA_CardInit(1, 1, 12345678, 0, 0), kCardHoldsOperations);
  EXPECT_EQ(LogLines(), std::vector<std::string>{Usual("fnCardRead_DigiSpd(1)", "2021")});
  EXPECT_EQ(ReadCard(), before);
  ASSERT_EQ(MVRA_Close(nullptr), kOk);
}

TEST_F(CardInitTest, CardHoldingOperationsIsRefusedUnlessForced) {
  FormattedCard(15000);
  OpenCard();
  const Bytes8 before = ReadCard();
  ClearLog();
  EXPECT_EQ(MVRA_CardInit(1, 1, 12345678, 0, 0), kCardHoldsOperations);
  EXPECT_EQ(LogLines(), std::vector<std::string>{Usual("fnCardRead_DigiSpd(1)", "2021")});
  EXPECT_EQ(ReadCard(), before);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("data/Image")));

  ASSERT_EQ(MVRA_CardInit(1, 1, 12345678, 0, 1), kOk);
  EXPECT_EQ(LogLines().size(), 1u);
  // The image holds the recording as it was.
  const Bytes8 image = ReadBytes(ImagePath("00000042", 1));
  ASSERT_EQ(image.size(), 11424u + 2 * 10240);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 8192, before.begin() + kMgmtAddress));
  EXPECT_TRUE(std::equal(image.begin() + 11424, image.end(), before.begin() + kSpdStart));
  // The card is laid out anew, its speed data erased.
  ExpectLayout("12345678", kSpdStart, kDay24Start);
  const Bytes8 card = ReadCard();
  EXPECT_TRUE(std::all_of(card.begin() + kSpdStart, card.begin() + kSpdStart + 20480,
                          [](std::uint8_t b) { return b == 0xFF; }));
  // No read/write test on a formatted card.
  EXPECT_TRUE(AreaTransfers().empty());
}

TEST_F(CardInitTest, CardWithoutOperationsIsInitialised) {
  for (const int force : {0, 1}) {
    SCOPED_TRACE(force);
    card_.assign(test::kSmallCard, 0xFF);
    FormattedCard(0);
    OpenCard();
    ClearLog();
    // Forced, the image save finds no operation (2020): no image, result 0.
    EXPECT_EQ(MVRA_CardInit(1, 1, 87654321, 1, force), kOk);
    EXPECT_TRUE(LogLines().empty());
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("data/Image")));
    ExpectLayout("87654321", kSpdStart, kDay24Start);
    ASSERT_EQ(MVRA_Close(nullptr), kOk);
  }
}

// A forced card without the recorder's layout holds nothing to image
// (2001): it is tested and laid out, no image, result 0.
TEST_F(CardInitTest, ForcedBlankCardNeedsNoImage) {
  OpenCard();
  ClearLog();
  EXPECT_EQ(MVRA_CardInit(1, 1, 87654321, 0, 1), kOk);
  EXPECT_TRUE(LogLines().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("data/Image")));
  ExpectLayout("87654321", kSpdStart, kDay24Start);
}

TEST_F(CardInitTest, CardWithoutTheFirstThreeFilesSkipsTheDataCheck) {
  PutBlock(CardBlock("00000042").Slot(3, "DIGI_ENGDAT", kSpdStart, kSpdEnd));
  Put(kSpdStart, RecorderData(100));  // would count as operations if read
  OpenCard();
  ASSERT_EQ(MVRA_CardInit(1, 1, 12345678, 0, 0), kOk);
  for (const std::string& line : Trace()) {
    if (line.rfind("read", 0) == 0) {
      EXPECT_EQ(line, "read 0x00080000 8192 0");
    }
  }
  ExpectLayout("12345678", kSpdStart, kDay24Start);
}

TEST_F(CardInitTest, DriverCodeLimits) {
  // Driver code 0 records no speed data: the 24-hour area comes first.
  FormattedCard(0);
  OpenCard();
  ASSERT_EQ(MVRA_CardInit(1, 2, 0, 0, 0), kOk);
  ExpectLayout("00000000", 0, kSpdStart);
  ASSERT_EQ(MVRA_CardInit(1, 2, 99999999, 0, 0), kOk);
  ExpectLayout("99999999", kSpdStart, kDay24Start);
}

// The image of a recorder's card holds every file of its directory; the
// card is then laid out anew with the install files of the data folder.
TEST_F(CardInitTest, SimulatedRecorderCardIsImagedThenLaidOutAnew) {
  const sim::InstallFile nrm{.base = "NRMFIRMA", .number = 0, .variant = 8, .size = 10000};
  const sim::Profile profile = sim::MakeProfile({.operations = 2});
  const sim::CardImage recorder = sim::MakeRecorderCard(profile, {.installs = {nrm}});
  ASSERT_TRUE(recorder.SaveTo(dir_.Path("card.img")));
  std::filesystem::create_directories(dir_.Path("data/Ins_File"));
  dir_.WriteFile("data/Ins_File/" + nrm.FolderName(), nrm.Bytes());
  OpenCard("", /*save=*/false);
  const Bytes8 before = ReadCard();

  ASSERT_EQ(MVRA_CardInit(1, 1, 12345678, 1, 0), kCardHoldsOperations);
  ASSERT_EQ(MVRA_CardInit(1, 1, 12345678, 1, 1), kOk);

  const Bytes8 image = ReadBytes(ImagePath("12345678", 1));
  ASSERT_GE(image.size(), 11424u);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 8192, before.begin() + kMgmtAddress));
  for (const sim::CardImage::Area& area : recorder.areas()) {
    SCOPED_TRACE(area.name);
    const std::uint8_t* slot = image.data() + 8192 + kDirOffset + kDirSlotSize * area.slot;
    EXPECT_EQ(std::string(slot, slot + area.name.size()), area.name);
    const std::uint32_t start = LoadBe32(slot + 16);
    const std::uint32_t end = LoadBe32(slot + 20);
    ASSERT_GE(start, 11424u);
    ASSERT_LT(end, image.size());
    const std::uint32_t copied = end - start + 1;
    // Everything the recorder wrote, up to its end mark.
    EXPECT_GE(copied + 4, area.data_size);
    EXPECT_TRUE(std::equal(image.begin() + start, image.begin() + end + 1,
                           before.begin() + area.start));
  }

  ExpectLayout("12345678", kSpdStart, kDay24Start);
  const Bytes8 block = Block();
  const std::uint8_t* slot5 = block.data() + kDirOffset + kDirSlotSize * 5;
  EXPECT_EQ(std::string(slot5, slot5 + 11), nrm.CardName());
  const std::uint32_t at = LoadBe32(slot5 + 16);
  EXPECT_EQ(at, kDay24End + 1);
  const Bytes8 card = ReadCard();
  const Bytes8 install = nrm.Bytes();
  EXPECT_TRUE(std::equal(install.begin(), install.end(), card.begin() + at));
}

// The image save reads the speed data on its own; the directory parsed by
// the initialisation still decides how the card is rebuilt. Here an
// install file that is unchanged and stays where it is needs no rewrite.
TEST_F(CardInitTest, ForcedImageLeavesTheParsedDirectoryForTheRebuild) {
  constexpr std::uint32_t kStamp = 0x20230101;
  const sim::InstallFile nrm{.base = "NRMFIRMA", .number = 0, .variant = 8, .size = 10000,
                             .stamp = kStamp};
  const std::uint32_t at = kDay24End + 1;
  PutBlock(CardBlock("00000042")
               .Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd)
               .Slot(1, "DIGI_24H001", kDay24Start, kDay24End)
               .Slot(5, "NRMFIRMA008", at, at + 16384 - 1, kStamp));
  Put(kSpdStart, RecorderData(100));
  Put(at, nrm.Bytes());
  std::filesystem::create_directories(dir_.Path("data/Ins_File"));
  dir_.WriteFile("data/Ins_File/NRMFIRMA.008", nrm.Bytes());
  OpenCard();
  ASSERT_EQ(MVRA_CardInit(1, 1, 12345678, 0, 1), kOk);
  EXPECT_TRUE(std::filesystem::exists(ImagePath("00000042", 1)));
  std::vector<std::string> erases;
  for (const std::string& line : Trace()) {
    EXPECT_NE(line, "write 0x00B02000 10000 0");
    if (line.rfind("erase", 0) == 0) erases.push_back(line);
  }
  EXPECT_EQ(erases, (std::vector<std::string>{"erase 0x00082000 640 0", "erase 0x00582000 640 0",
                                               "erase 0x00A82000 1 0", "erase 0x00A82000 64 0"}));
  const Bytes8 card = ReadCard();
  const Bytes8 install = nrm.Bytes();
  EXPECT_TRUE(std::equal(install.begin(), install.end(), card.begin() + at));
}

// A forced initialisation whose image cannot be saved stops before the
// card is touched: the image save's line, 3009, the card byte for byte as
// before, and a later import still saves every operation it holds.
TEST_F(CardInitTest, FailedImageLeavesTheCardAsItWas) {
  struct Case {
    const char* what;
    int setup;  // 0: disk full, 1: sync fails, 2: all names taken, 3: folder
    const char* rc;
  };
  const Case cases[] = {
      {"disk full", 0, "3002"},
      {"flush fails", 1, "3002"},
      {"all names of the second taken", 2, "3001"},
      {"folder cannot be made", 3, "3000"},
  };
  const sim::Profile profile = sim::MakeProfile({.operations = 2});
  const sim::CardImage recorder = sim::MakeRecorderCard(profile, {.with_24h = false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_.Path("data"));
    ASSERT_TRUE(recorder.SaveTo(dir_.Path("card.img")));
    const Bytes8 before = ReadCard();
    OpenCard("", /*save=*/false);
    ClearLog();
    env_.ClearFaults();
    // The third write of the image finds the disk full.
    if (c.setup == 0) env_.FailAfter(test::FaultOp::kWrite, 2, platform::IoError::kNoSpace);
    if (c.setup == 1) env_.FailAfter(test::FaultOp::kSync, 0, platform::IoError::kOther);
    if (c.setup == 2) {
      std::filesystem::create_directories(ImageFolder());
      for (int n = 1; n <= 1000; ++n) std::ofstream(ImagePath("12345678", n)).put('x');
    }
    if (c.setup == 3) env_.FailAfter(test::FaultOp::kMakeFolder, 0, platform::IoError::kOther, -1);
    EXPECT_EQ(MVRA_CardInit(1, 1, 4711, 0, 1), kImageNotSaved);
    env_.ClearFaults();
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{Usual("fnCardImageSave(1)", c.rc, "00004711", 0, 1)});
    EXPECT_TRUE(ReadCard() == before) << "the card was changed";
    for (const std::string& line : Trace()) {
      EXPECT_EQ(line.rfind("write", 0), std::string::npos) << line;
      EXPECT_EQ(line.rfind("erase", 0), std::string::npos) << line;
    }

    std::int32_t count = 0;
    ASSERT_EQ(MVRA_CardRead(1, 1, &count, nullptr), kOk);
    EXPECT_EQ(count, static_cast<std::int32_t>(profile.operations.size()));
    for (std::int32_t n = 1; n <= count; ++n) {
      char path[MVRA_MAX_PATH] = {};
      const Status listed = MVRA_GetCardReadSaveFilePath(n, path);
      EXPECT_TRUE(listed == kOk || listed == kMorePaths) << listed;
      EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
    ASSERT_EQ(MVRA_Close(nullptr), kOk);
  }
}

// Running out of memory at each allocation in turn: whether the card
// initialisation or its image save runs out, the card is left as it was.
TEST_F(CardInitTest, OutOfMemoryAtEachAllocation) {
  FormattedCard(15000);
  SaveCard();
  const Bytes8 before = ReadCard();
  for (int n = 0;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 50);
    OpenCard("", /*save=*/false);
    ClearLog();
    FailAllocations(n, 1);
    const Status rc = MVRA_CardInit(1, 1, 12345678, 0, 1);
    FailAllocations(0, 0);
    ASSERT_EQ(MVRA_Close(nullptr), kOk);
    if (rc == kOk) break;
    if (rc == kNoMemory) {
      EXPECT_EQ(LogLines(), std::vector<std::string>{Usual("fnCardInit_GetMem(1)", "9030",
                                                           "12345678", 0, 1)});
      EXPECT_EQ(ReadCard(), before);
    } else {
      ASSERT_EQ(rc, kImageNotSaved);
      EXPECT_EQ(LogLines(), std::vector<std::string>{Usual("fnCardImageSave(1)", "9030",
                                                           "12345678", 0, 1)});
      EXPECT_TRUE(ReadCard() == before);
    }
    EXPECT_EQ(State().card.init_block.size(), 0u);
    EXPECT_EQ(State().card.speed_data.size(), 0u);
    SaveCard();
  }
  EXPECT_TRUE(std::filesystem::exists(ImagePath("00000042", 1)));
}

// Failures once the card is being laid out: the block write and the data
// step report their own lines.
TEST_F(CardInitTest, LayoutFailures) {
  struct Case {
    const char* fault;
    Status rc;
    const char* step;
    const char* rc_text;
  };
  const Case cases[] = {
      {"write:1=1010", kNoCard, "Lumox2_WriteData(1)", "1000:usb=1010"},
      {"erase:1=1007", kCardIoError, "fnCardInit_Data(1)", "1003"},
      {"erase:3=1002", kDriverStatus1002, "fnCardInit_Data(1)", "9040"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    card_.assign(test::kSmallCard, 0xFF);
    FormattedCard(0);
    OpenCard(c.fault);
    ClearLog();
    EXPECT_EQ(MVRA_CardInit(1, 1, 12345678, 0, 0), c.rc);
    EXPECT_EQ(LogLines(), std::vector<std::string>{Usual(c.step, c.rc_text)});
    ASSERT_EQ(MVRA_Close(nullptr), kOk);
  }
}

}  // namespace
}  // namespace mvra
