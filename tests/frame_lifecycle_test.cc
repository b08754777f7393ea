
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "base/path.h"
#include "expand/series.h"
#include "exports/state.h"
#include "mvra.h"
#include "platform/platform.h"
#include "support/fake_driver.h"
#include "support/log_capture.h"

namespace mvra {
namespace {

using test::Fake;
using test::ScopedFakeDriver;

// The fake driver is a member, so presets and recorded calls last for a whole test, over several
// opens, and start fresh in the next one.
class FrameLifecycleTest : public ::testing::Test {
 protected:
  Status Open() {
    // Puts back the marker -7 so that a number left by an earlier open cannot pass for a new one.
    rw_ = -7;
    return MVRA_Open(nullptr, &rw_, "missing.ini", "Lib");
  }

  ScopedFakeDriver driver_;
  std::int32_t rw_ = -7;
};

TEST_F(FrameLifecycleTest, CloseBeforeOpenIs9020) {
  EXPECT_EQ(MVRA_Close(nullptr), kNotOpen);
  EXPECT_TRUE(Fake().calls.empty());
}

// The first and last bytes stand for the whole buffer being zeroed. The second close answers 9020,
// so the first one really ended the open state.
TEST_F(FrameLifecycleTest, OpenHoldsAZeroedWorkBufferAndCloseReleasesIt) {
  ASSERT_EQ(Open(), kOk);
  EXPECT_EQ(rw_, 1);
  EXPECT_EQ(State().frame.glOpen, 1);
  ASSERT_TRUE(State().expand.gpWorkBuf);
  ASSERT_EQ(State().expand.gpWorkBuf.size(), kWorkBufferSize);
  const std::uint8_t* w = State().expand.gpWorkBuf.data();
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(w[kWorkBufferSize - 1], 0);
  EXPECT_EQ(Fake().calls, (std::vector<std::string>{"Open", "GetNum"}));

  EXPECT_EQ(MVRA_Close(nullptr), kOk);
  EXPECT_EQ(State().frame.glOpen, 0);
  EXPECT_FALSE(State().expand.gpWorkBuf);
  EXPECT_EQ(Fake().calls.back(), "Close");
  EXPECT_EQ(MVRA_Close(nullptr), kNotOpen);
}

// The library counts as open although MVRA_Open returned an error, so a caller still has to close
// it.
TEST_F(FrameLifecycleTest, NoDriverOpensAndClosesWithoutCallingIt) {
  driver_.env.load_fails = true;
  EXPECT_EQ(Open(), kNoDriver);
  EXPECT_EQ(State().frame.glOpen, 1);
  EXPECT_EQ(MVRA_Close(nullptr), kOk);
  EXPECT_TRUE(Fake().calls.empty());
}

// The driver's own open failed, so there is nothing to close in it. Neither the count nor the
// close is called, which leaves a single entry in the list.
TEST_F(FrameLifecycleTest, NoReaderOpensAndCloseSkipsTheDriver) {
  Fake().open_result = 1008;
  EXPECT_EQ(Open(), kNoReader);
  EXPECT_EQ(MVRA_Close(nullptr), kOk);
  EXPECT_EQ(Fake().calls, std::vector<std::string>{"Open"});
}

// Unlike a missing reader, a second one is a reason to refuse. The work buffer of the earlier open
// must go too, or it would be held by a closed library.
TEST_F(FrameLifecycleTest, TwoReadersLeaveTheLibraryClosedEvenWhenItWasOpen) {
  ASSERT_EQ(Open(), kOk);
  Fake().reader_count = 2;
  EXPECT_EQ(Open(), kManyReaders);
  EXPECT_EQ(State().frame.glOpen, 0);
  EXPECT_FALSE(State().expand.gpWorkBuf);
  EXPECT_EQ(MVRA_Close(nullptr), kNotOpen);
}

TEST_F(FrameLifecycleTest, WorkBufferAllocationFailureIs9030AndClosed) {
  // Switches injected failures off and restarts the count, so that AllocationCount() below is the
  // number made by this one open. If that is 5, the next setting lets 4 succeed and fails the
  // fifth.
  FailAllocations(0, 0);
  ASSERT_EQ(Open(), kOk);
  // The work buffer is the last allocation of an open.
  FailAllocations(AllocationCount() - 1, 1);
  // The library was open before this call, and the failure must close it and not leave it half
  // reset.
  EXPECT_EQ(Open(), kNoMemory);
  FailAllocations(0, 0);
  EXPECT_EQ(State().frame.glOpen, 0);
  EXPECT_FALSE(State().expand.gpWorkBuf);
  EXPECT_EQ(MVRA_Close(nullptr), kNotOpen);
  // The driver was not bound again by the failed open.
  EXPECT_EQ(Fake().calls, (std::vector<std::string>{"Open", "GetNum"}));
  // Every allocation failing leaves the library closed.
  FailAllocations(0, -1);
  EXPECT_EQ(Open(), kNoMemory);
  FailAllocations(0, 0);
  EXPECT_EQ(State().frame.glOpen, 0);
}

// Status 1000 from the driver means it was not open, which counts as closed. Other statuses are
// reported in offset form, so 1008 is 11008 here and not the 9000 it means on opening.
TEST_F(FrameLifecycleTest, FailedDriverCloseKeepsTheLibraryOpen) {
  struct Case {
    std::int32_t raw;
    Status rc;
  };
  // A negative status cannot read as a code of the library (-3 as 9997).
  const Case cases[] = {{0, kOk}, {1000, kOk}, {1008, 11008}, {-3, kDriverStatusOther}};
  for (const Case& c : cases) {
    // From the third row on a failed close can precede this, so it also checks that such a library
    // can be opened again.
    ASSERT_EQ(Open(), kOk);
    Fake().close_result = c.raw;
    EXPECT_EQ(MVRA_Close(nullptr), c.rc) << c.raw;
    EXPECT_EQ(State().frame.glOpen, c.rc == kOk ? 0 : 1) << c.raw;
    // The work buffer is released even when the driver refuses to close, so an open library can be
    // without one until the next MVRA_Open.
    EXPECT_FALSE(State().expand.gpWorkBuf) << c.raw;
  }
}

// Puts recognizable values into every part, then opens again without closing. Counts, paths and
// owned buffers must be cleared, while the option part has to outlive both the reopen and the
// close.
TEST_F(FrameLifecycleTest, OpenResetsOtherPartsButNotTheHeldOptionPart) {
  ASSERT_EQ(Open(), kOk);
  LibraryState& st = State();
  st.card.files[kFileEngDat].present = 1;
  st.import.saved_count = 3;
  st.import.saved_path[2][0] = 'x';
  st.expand.expansion.start_position = 99;
  st.expand.events.count = 4;
  st.expand.events.path[0] = 'p';
  ASSERT_TRUE(st.expand.events.records.Allocate(16));
  st.import.operations = AllocateZeroed<OperationList>();
  st.expand.block_index = AllocateZeroed<BlockIndex>();
  // The held bytes and the changed flag are set together because both must survive.
  ASSERT_TRUE(st.option.held.Allocate(8, 0x5A));
  st.option.changed = true;

  ASSERT_EQ(Open(), kOk);
  EXPECT_EQ(st.card.files[kFileEngDat].present, 0);
  EXPECT_EQ(st.import.saved_count, 0);
  EXPECT_EQ(st.import.saved_path[2][0], 0);
  EXPECT_EQ(st.expand.expansion.start_position, 0u);
  EXPECT_EQ(st.expand.events.count, 0u);
  EXPECT_EQ(st.expand.events.path[0], 0);
  EXPECT_FALSE(st.expand.events.records);
  EXPECT_FALSE(st.import.operations);
  EXPECT_FALSE(st.expand.block_index);
  ASSERT_EQ(st.option.held.size(), 8u);
  EXPECT_TRUE(st.option.changed);

  // Close releases the event buffer and counts but keeps the path.
  st.expand.events.count = 2;
  std::strcpy(st.expand.events.path, "r.dat");
  ASSERT_TRUE(st.expand.events.records.Allocate(16));
  ASSERT_EQ(MVRA_Close(nullptr), kOk);
  EXPECT_FALSE(st.expand.events.records);
  EXPECT_EQ(st.expand.events.count, 0u);
  EXPECT_STREQ(st.expand.events.path, "r.dat");
  EXPECT_EQ(st.option.held.size(), 8u);
}

TEST_F(FrameLifecycleTest, RefusedArgumentsChangeNothing) {
  ASSERT_EQ(Open(), kOk);
  // The path fields hold 260 bytes including the terminating zero, so 259 characters are the most
  // that fit and 260 are refused.
  const std::string long_path(MVRA_MAX_PATH, 'a');
  const std::string fitting(259, 'b');
  struct Case {
    const char* what;
    bool null_rw;
    const char* ini;
    const char* log;
    Status rc;
  };
  const Case cases[] = {
      {"null reader number", true, "a.ini", "Lib", kBadArgument},
      {"null settings path", false, nullptr, "Lib", kBadArgument},
      {"null log stem", false, "a.ini", nullptr, kBadArgument},
      {"settings path of 260", false, long_path.c_str(), "Lib", kBadArgument},
      {"log stem of 260", false, "a.ini", long_path.c_str(), kBadArgument},
  };
  for (const Case& c : cases) {
    Fake().calls.clear();
    std::int32_t rw = -7;
    EXPECT_EQ(MVRA_Open(nullptr, c.null_rw ? nullptr : &rw, c.ini, c.log), c.rc) << c.what;
    EXPECT_EQ(State().frame.glOpen, 1) << c.what;
    EXPECT_TRUE(State().expand.gpWorkBuf) << c.what;
    // The settings path of the earlier open stays, so arguments have to be checked before anything
    // is stored.
    EXPECT_STREQ(State().frame.gszIniFile, "missing.ini") << c.what;
    EXPECT_TRUE(Fake().calls.empty()) << c.what;
  }
  std::int32_t rw = -7;
  ASSERT_EQ(MVRA_Open(nullptr, &rw, fitting.c_str(), fitting.c_str()), kOk);
  EXPECT_EQ(std::string(State().frame.gszIniFile), fitting);
  EXPECT_EQ(std::string(State().frame.gszLogFile), fitting);
}

TEST_F(FrameLifecycleTest, ClosedLibraryRefusesTheReaderFunctions) {
  EXPECT_EQ(MVRA_CardCheck(1, 1), kNotOpen);
  EXPECT_EQ(MVRA_ControlLed(1, 1, 1, 1, 0), kNotOpen);
  std::int32_t code = -1;
  EXPECT_EQ(MVRA_GetDriverCode(1, 1, &code), kNotOpen);
  EXPECT_TRUE(Fake().calls.empty());
}

}  // namespace
}  // namespace mvra

namespace mvra {
namespace {

using test::LogCapture;

TEST(FrameLifecycleLogTest, OpenAndCloseLines) {
  LogCapture log;
  const std::string ini = log.ini();
  const std::string inputs = "HWND=0:pszIniFile=" + ini + ":pszLogFile=Lib,NULL";

  log.driver.env.load_fails = true;
  EXPECT_EQ(log.Open(), kNoDriver);
  log.driver.env.load_fails = false;
  EXPECT_EQ(log.Open(), kOk);  // nothing logged
  test::Fake().reader_count = 2;
  EXPECT_EQ(log.Open(), kManyReaders);
  EXPECT_EQ(MVRA_Close(reinterpret_cast<MVRA_HWND>(std::uintptr_t{77})), kNotOpen);
  test::Fake().reader_count = 1;
  // The work buffer is the last allocation of an open (reading the
  // settings file may allocate before it).
  FailAllocations(0, 0);
  ASSERT_EQ(log.Open(), kOk);
  FailAllocations(AllocationCount() - 1, 1);
  EXPECT_EQ(log.Open(), kNoMemory);
  FailAllocations(0, 0);
  EXPECT_EQ(log.Open(), kOk);
  test::Fake().close_result = 5;
  EXPECT_EQ(MVRA_Close(nullptr), 10005);

  // Without a driver, each file tried and the system's reason come before
  // the open's own line.
  std::vector<std::string> tried;
  for (const std::string& folder : platform::DriverFolders()) {
    tried.push_back(JoinPath({folder, platform::DriverLibraryName()}));
  }
  tried.push_back(platform::DriverLibraryName());
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < tried.size(); ++i) {
    expected.push_back("MVRA_Open,LoadLibrary(" + std::to_string(i + 1) + "),rc=9010,file=" +
                       tried[i] + ",reason=no driver in this test");
  }
  const std::vector<std::string> rest = {
      "MVRA_Open,MVRA_Open(1),rc=9010," + inputs,
      "MVRA_Open,fnRWDriverInit(1),rc=9001," + inputs,
      "MVRA_Close,MVRA_Close(1),rc=9020,HWND=77,NULL",
      "MVRA_Open,fnGetMem(1),rc=9030," + inputs,
      "MVRA_Close,Lumox2_Close(1),rc=5,HWND=0,NULL",
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(log.Lines(), expected);
}

// A refused path is moved to the front of the inputs and the others follow it. A missing reader
// number is named in the last field instead, which otherwise reads NULL.
TEST(FrameLifecycleLogTest, RefusedArgumentLines) {
  LogCapture log;
  ASSERT_EQ(log.Open(), kOk);
  const std::string ini = log.ini();
  // Longer than the 259 characters a path field can hold, so the line has to show it shortened.
  const std::string long_path(300, 'p');
  std::int32_t rw = 0;
  EXPECT_EQ(MVRA_Open(nullptr, nullptr, ini.c_str(), "Lib"), kBadArgument);
  EXPECT_EQ(MVRA_Open(nullptr, &rw, nullptr, "Lib"), kBadArgument);
  EXPECT_EQ(MVRA_Open(nullptr, &rw, long_path.c_str(), "Lib"), kBadArgument);
  EXPECT_EQ(MVRA_Open(nullptr, &rw, ini.c_str(), long_path.c_str()), kBadArgument);
  // The over-long path is shown cut to the width of the field.
  const std::string shown(259, 'p');
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{
                "MVRA_Open,MVRA_Open(2),rc=8000,HWND=0:pszIniFile=" + ini +
                    ":pszLogFile=Lib,plRWNumber=NULL",
                "MVRA_Open,MVRA_Open(3),rc=8000,pszIniFile=NULL:HWND=0:pszLogFile=Lib,NULL",
                "MVRA_Open,MVRA_Open(3),rc=8000,pszIniFile=" + shown + ":HWND=0:pszLogFile=Lib,NULL",
                "MVRA_Open,MVRA_Open(4),rc=8000,pszLogFile=" + shown + ":HWND=0:pszIniFile=" + ini +
                    ",NULL",
            }));
}

}  // namespace
}  // namespace mvra
