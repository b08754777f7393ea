#include "frame/driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/path.h"
#include "card/layout.h"
#include "exports/state.h"
#include "mvra.h"
#include "platform/platform.h"
#include "support/fake_driver.h"
#include "support/real_driver.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using test::Fake;
using test::ScopedFakeDriver;

// The files the driver is looked for as, in order: by full path in each
// folder the platform names, then by bare name through the system's search.
std::vector<std::string> DriverPaths() {
  std::vector<std::string> paths;
  for (const std::string& folder : platform::DriverFolders()) {
    paths.push_back(JoinPath({folder, platform::DriverLibraryName()}));
  }
  paths.push_back(platform::DriverLibraryName());
  return paths;
}

// A path with '/' for every separator, letters in lower case on Windows,
// where file names ignore case.
std::string Comparable(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
#if defined(_WIN32)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
  }
  return path;
}

// The driver is never looked for in the current folder: first by full path
// beside the code of the library (here the test program, which links it),
// then (Windows) beside the program, last through the system's search.
TEST(FrameDriverTest, DriverIsLookedForByFullPathBesideTheLibraryFirst) {
  const std::vector<std::string> folders = platform::DriverFolders();
  ASSERT_FALSE(folders.empty());
  EXPECT_EQ(Comparable(folders.front()), Comparable(MVRA_TEST_BIN_DIR));
  for (const std::string& folder : folders) {
    EXPECT_TRUE(std::filesystem::path(folder).is_absolute()) << folder;
  }
#if !defined(_WIN32)
  EXPECT_EQ(folders.size(), 1u) << "on POSIX only the library's own folder";
#endif

  ScopedFakeDriver driver;
  driver.env.load_fails = true;
  std::int32_t rw = -7;
  EXPECT_EQ(MVRA_Open(nullptr, &rw, "missing.ini", "Lib"), kNoDriver);
  EXPECT_EQ(driver.env.loaded, DriverPaths());

  // Found beside the library, it is not looked for anywhere else.
  driver.env.load_fails = false;
  driver.env.loaded.clear();
  EXPECT_EQ(MVRA_Open(nullptr, &rw, "missing.ini", "Lib"), kOk);
  EXPECT_EQ(driver.env.loaded, std::vector<std::string>{DriverPaths().front()});
}

// Four statuses have a library code of their own, and 0 stays 0. The rest are moved up by 10000 so
// that they cannot be taken for library codes: 5 becomes 10005 and 1000 becomes 11000.
TEST(FrameDriverTest, MapsReadWriteEraseStatuses) {
  struct Case {
    std::int32_t raw;
    Status mapped;
  };
  const Case cases[] = {{0, 0},       {1010, 1000},   {1007, 1003}, {1008, 9000},
                        {1002, 9040}, {1000, 11000},  {5, 10005},   {2003, 12003}};
  for (const Case& c : cases) EXPECT_EQ(MapDriverStatus(c.raw), c.mapped) << c.raw;
}

// A negative status would read as one of the library's codes (-1000 as
// 9000, no reader), one near 2^31 would overflow: both are 10000, which no
// positive status maps to.
TEST(FrameDriverTest, StatusesWithoutAnOffsetFormAreOneCode) {
  struct Case {
    std::int32_t raw;
    Status mapped;
  };
  // INT32_MAX - 10000 is the largest status that can still take the offset, giving exactly
  // INT32_MAX. One more would overflow and becomes 10000 instead.
  const Case cases[] = {{1, 10001},
                        {INT32_MAX - 10000, INT32_MAX},
                        {INT32_MAX - 9999, kDriverStatusOther},
                        {INT32_MAX, kDriverStatusOther},
                        {-1, kDriverStatusOther},
                        {-1000, kDriverStatusOther},
                        {-9000, kDriverStatusOther},
                        {INT32_MIN, kDriverStatusOther}};
  // The three mappings must agree on these values, so a change to the offset rule in one of them
  // shows up here.
  for (const Case& c : cases) {
    EXPECT_EQ(OtherDriverStatus(c.raw), c.mapped) << c.raw;
    EXPECT_EQ(MapDriverStatus(c.raw), c.mapped) << c.raw;
    EXPECT_EQ(MapReaderCount(c.raw, 1), c.mapped) << c.raw;
  }
  EXPECT_EQ(kDriverStatusOther, 10000);
}

// The status is judged before the count: 1008 gives 9000 although one reader is reported. With
// status 0 only a count of 1 succeeds; 0 means no reader, and other counts, even -1, mean too
// many. Status 1000 is 9020 here, unlike the 11000 of the general mapping.
TEST(FrameDriverTest, MapsReaderCount) {
  struct Case {
    std::int32_t raw;
    std::int32_t count;
    Status mapped;
  };
  const Case cases[] = {{0, 0, 9000},    {0, 1, 0},       {0, 2, 9001},    {0, -1, 9001},
                        {1000, 1, 9020}, {1008, 1, 9000}, {1010, 1, 1000}, {7, 1, 10007}};
  for (const Case& c : cases) {
    EXPECT_EQ(MapReaderCount(c.raw, c.count), c.mapped) << c.raw << "/" << c.count;
  }
}

// MVRA_Open binds the driver; what the driver answers decides the result,
// the open state and the reader number handed back.
TEST(FrameDriverTest, BindingOutcomes) {
  struct Case {
    const char* what;
    std::int32_t open_result;
    std::int32_t get_num_result;
    std::int32_t count;
    Status rc;
    bool open;
    std::int32_t rw_number;  // -7: left untouched
  };
  const Case cases[] = {
      {"one reader", 0, 0, 1, 0, true, 1},
      {"no reader counted", 0, 0, 0, 0, true, 1},
      {"count fails", 0, 1000, 1, 0, true, -7},
      {"two readers counted", 0, 0, 2, 9001, false, -7},
      {"none attached", 1008, 0, 1, 9000, true, -7},
      {"more than one attached", 2003, 0, 1, 9001, false, -7},
      {"other open failure", 33, 0, 1, 10033, false, -7},
  };
  for (const Case& c : cases) {
    ScopedFakeDriver driver;
    Fake().open_result = c.open_result;
    Fake().get_num_result = c.get_num_result;
    Fake().reader_count = c.count;
    std::int32_t rw = -7;
    EXPECT_EQ(MVRA_Open(nullptr, &rw, "missing.ini", "Lib"), c.rc) << c.what;
    EXPECT_EQ(State().frame.glOpen == 1, c.open) << c.what;
    EXPECT_EQ(rw, c.rw_number) << c.what;
    ASSERT_EQ(driver.env.loaded, std::vector<std::string>{DriverPaths().front()}) << c.what;
    if (c.open) {
      EXPECT_EQ(State().frame.glRWState, c.rc) << c.what;
    } else {
      EXPECT_FALSE(State().expand.gpWorkBuf) << c.what;
    }
  }
}

// A driver that cannot be used does not stop the library from opening, so functions that need no
// reader stay available. One absent entry point is enough to give up the whole driver.
TEST(FrameDriverTest, UnloadableOrIncompleteDriverOpensInState9010) {
  const char* missing[] = {"",  // the library itself cannot be loaded
                           "VexioOpen",      "VexioClose",     "VexioGetNum",
                           "VexioCardCheck", "VexioReadData",  "VexioWriteData",
                           "VexioEraseData", "VexioNGBlockTblChk"};
  for (const char* name : missing) {
    ScopedFakeDriver driver;
    driver.env.load_fails = name[0] == '\0';
    driver.env.missing_symbol = name;
    std::int32_t rw = -7;
    EXPECT_EQ(MVRA_Open(nullptr, &rw, "missing.ini", "Lib"), kNoDriver) << name;
    EXPECT_EQ(State().frame.glOpen, 1) << name;
    EXPECT_EQ(State().frame.glRWState, kNoDriver) << name;
    EXPECT_EQ(rw, -7) << name;
    EXPECT_TRUE(Fake().calls.empty()) << name;  // a partial binding is never called
    // Must be null even in the rows where this entry point was found: a partial binding is dropped
    // as a whole.
    EXPECT_EQ(State().frame.driver.VexioReadData, nullptr) << name;
    std::uint8_t byte = 0;
    std::int32_t raw = -1;
    // A helper without a driver answers by itself and sets the raw status to 0, replacing the -1
    // put there before.
    EXPECT_EQ(DriverRead(State().frame.driver, 0, &byte, 1, &raw), kNoDriver) << name;
    EXPECT_EQ(raw, 0) << name;
  }
}

TEST(FrameDriverTest, HelpersCallThroughTheBindingAndMap) {
  ScopedFakeDriver driver;
  std::int32_t rw = 0;
  ASSERT_EQ(MVRA_Open(nullptr, &rw, "missing.ini", "Lib"), kOk);
  // Drops the calls made by MVRA_Open so that the list at the end holds only those of the helpers.
  Fake().calls.clear();

  const std::uint8_t data[3] = {1, 2, 3};
  std::int32_t raw = -1;
  EXPECT_EQ(DriverWrite(State().frame.driver, 0x100, data, 3, &raw), kOk);
  EXPECT_EQ(raw, 0);
  std::uint8_t back[4] = {};
  // The raw status is optional, so null is accepted. Four bytes are read where three were written,
  // and the fourth comes back as 0xFF, the value of an erased byte.
  EXPECT_EQ(DriverRead(State().frame.driver, 0x100, back, 4, nullptr), kOk);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[2], 3);
  EXPECT_EQ(back[3], 0xFF);
  EXPECT_EQ(DriverErase(State().frame.driver, 0, 1, &raw), kOk);

  Fake().read_result = 1007;
  Fake().write_result = 1010;
  Fake().erase_result = 77;
  EXPECT_EQ(DriverRead(State().frame.driver, 0, back, 4, &raw), kCardIoError);
  EXPECT_EQ(raw, 1007);
  EXPECT_EQ(DriverWrite(State().frame.driver, 0, data, 3, &raw), kNoCard);
  EXPECT_EQ(raw, 1010);
  EXPECT_EQ(DriverErase(State().frame.driver, 0, 640, &raw), 10077);
  EXPECT_EQ(raw, 77);
  // Failed calls are in the list once each, so the helpers do not retry. Address 0x100 appears as
  // 256.
  EXPECT_EQ(Fake().calls,
            (std::vector<std::string>{"Write(256,3)", "Read(256,4)", "Erase(0,1)", "Read(0,4)",
                                      "Write(0,3)", "Erase(0,640)"}));
}

}  // namespace
}  // namespace mvra

// The same binding against the real card driver library, which serves the
// card image named by VEXIO_CARD and takes faults from VEXIO_FAULT.
namespace mvra {
namespace {

// Each test gets its own directory with a settings file and a card image, and both slot variables
// point to that image. Everything is skipped when the driver library is not built.
class RealDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::RealDriverBuilt()) GTEST_SKIP() << "the card driver library is not built";
    dir_.WriteFile("settings.ini", "[PathName]\r\nFilePath=" + dir_.path() + "\r\n");
    // An erased card holding a management block with driver code 12345.
    std::vector<std::uint8_t> card(kMgmtAddress + kMgmtSize, 0xFF);
    // An eight-character mark followed by eight digits; 00012345 is read as 12345. The length 16
    // leaves out the terminating zero of the literal.
    std::memcpy(card.data() + kMgmtAddress, "MVRSDCAD00012345", 16);
    dir_.WriteFile("card.img", card);
    ::unsetenv("VEXIO_FAULT");
    ::setenv("VEXIO_CARD", dir_.Path("card.img").c_str(), 1);
    ::setenv("VEXIO_CARD2", dir_.Path("card.img").c_str(), 1);  // the same card in slot 2
  }
  void TearDown() override {
    // A test can end with the library open, for instance after a close that was made to fail. The
    // fault is lifted first so that this close can succeed, and the state is then forced to closed
    // so that the next test does not inherit it.
    if (State().frame.glOpen == 1) {
      ::unsetenv("VEXIO_FAULT");
      (void)MVRA_Close(nullptr);
      ResetLibraryState();
      State().frame.glOpen = 0;
    }
    ::unsetenv("VEXIO_CARD");
    ::unsetenv("VEXIO_CARD2");
    ::unsetenv("VEXIO_FAULT");
  }
  Status Open(std::int32_t* rw) {
    const std::string ini = dir_.Path("settings.ini");
    return MVRA_Open(nullptr, rw, ini.c_str(), "Lib");
  }

  test::TempDir dir_;
};

TEST_F(RealDriverTest, OpensReadsTheDriverCodeAndCloses) {
  std::int32_t rw = -7;
  ASSERT_EQ(Open(&rw), kOk);
  EXPECT_EQ(rw, 1);
  EXPECT_EQ(MVRA_CardCheck(1, 1), kOk);
  EXPECT_EQ(MVRA_ControlLed(1, 1, 1, 1, 0), kOk);
  std::int32_t code = -1;
  EXPECT_EQ(MVRA_GetDriverCode(1, 1, &code), kOk);
  EXPECT_EQ(code, 12345);
  EXPECT_EQ(MVRA_Close(nullptr), kOk);
}

// A row is opened, used and closed with one fault in force throughout. Rows that fail to open
// never use their last three fields, which are just filled with 0.
TEST_F(RealDriverTest, Faults) {
  struct Case {
    const char* what;
    const char* card;   // VEXIO_CARD; null: unset
    const char* fault;  // VEXIO_FAULT
    Status open_rc;
    std::int32_t rw;
    Status card_check;   // when open
    Status driver_code;  // when open
    Status close_rc;     // when open
  };
  const Case cases[] = {
      {"no reader attached", nullptr, "", kNoReader, -7, kNoCard, kNoCard, kOk},
      {"two readers counted", "card", "getnum=2", kManyReaders, -7, 0, 0, 0},
      {"more than one attached", "card", "open=2003", kManyReaders, -7, 0, 0, 0},
      {"other open failure", "card", "open=77", 10077, -7, 0, 0, 0},
      {"count not reported", "card", "getnum_status=1000", kOk, -7, kOk, kOk, kOk},
      {"card status 1002", "card", "cardcheck=1002", kOk, 1, kDriverStatus1002,
       kDriverStatus1002, kOk},
      {"card removed", "card", "cardcheck=1010", kOk, 1, kNoCard, kNoCard, kOk},
      {"read fails", "card", "read=1007", kOk, 1, kOk, kCardIoError, kOk},
      {"close fails", "card", "close=5", kOk, 1, kOk, kOk, 10005},
      {"close reports not open", "card", "close=1000", kOk, 1, kOk, kOk, kOk},
      {"read status near 2^31", "card", "read=2147483647", kOk, 1, kOk, kDriverStatusOther, kOk},
      {"negative read status", "card", "read=-1000", kOk, 1, kOk, kDriverStatusOther, kOk},
      {"lowest read status", "card", "read=-2147483648", kOk, 1, kOk, kDriverStatusOther, kOk},
      {"negative open status", "card", "open=-1008", kDriverStatusOther, -7, 0, 0, 0},
      {"open status near 2^31", "card", "open=2147483647", kDriverStatusOther, -7, 0, 0, 0},
      {"negative close status", "card", "close=-5", kOk, 1, kOk, kOk, kDriverStatusOther},
  };
  for (const Case& c : cases) {
    // The card field only matters as null or not null, because the image is the same in every row.
    // With both variables unset the driver finds no reader.
    if (c.card == nullptr) {
      ::unsetenv("VEXIO_CARD");
      ::unsetenv("VEXIO_CARD2");
    } else {
      ::setenv("VEXIO_CARD", dir_.Path("card.img").c_str(), 1);
      ::setenv("VEXIO_CARD2", dir_.Path("card.img").c_str(), 1);
    }
    ::setenv("VEXIO_FAULT", c.fault, 1);
    std::int32_t rw = -7;
    // After a row whose close failed, this opens a library that is still open, so reopening has to
    // work without a successful close.
    ASSERT_EQ(Open(&rw), c.open_rc) << c.what;
    EXPECT_EQ(rw, c.rw) << c.what;
    if (State().frame.glOpen != 1) continue;
    EXPECT_EQ(MVRA_CardCheck(1, 2), c.card_check) << c.what;
    std::int32_t code = -1;
    EXPECT_EQ(MVRA_GetDriverCode(1, 2, &code), c.driver_code) << c.what;
    // The caller's variable keeps its -1 unless the call succeeds.
    EXPECT_EQ(code, c.driver_code == kOk ? 12345 : -1) << c.what;
    EXPECT_EQ(MVRA_Close(nullptr), c.close_rc) << c.what;
    if (c.close_rc != kOk) {
      ::unsetenv("VEXIO_FAULT");
      EXPECT_EQ(State().frame.glOpen, 1) << c.what;
    }
  }
}

}  // namespace
}  // namespace mvra
