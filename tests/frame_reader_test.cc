#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exports/state.h"
#include "frame/reader.h"
#include "mvra.h"
#include "support/fake_driver.h"
#include "support/log_capture.h"

namespace mvra {
namespace {

using test::Fake;
using test::ScopedFakeDriver;

// Stages the driver's answers before MVRA_Open, since the open loads the driver and keeps the
// state the later calls report. The caller must already hold the ScopedFakeDriver. The settings
// file does not exist, so the defaults apply.
Status OpenWith(std::int32_t open_result, bool load_fails, ScopedFakeDriver& driver) {
  Fake().open_result = open_result;
  driver.env.load_fails = load_fails;
  std::int32_t rw = 0;
  return MVRA_Open(nullptr, &rw, "missing.ini", "Lib");
}

TEST(FrameReaderTest, CardCheckOutcomes) {
  struct Case {
    const char* what;
    bool load_fails;
    std::int32_t slot;
    std::int32_t card_check;
    Status rc;
    bool driver_asked;
  };
  // The slot range 1 to 2 is checked before the driver, so slot 3 with no driver is still
  // kBadArgument. Of the driver's failures here only 1002 keeps a status of its own; 1010 and -5
  // alike become kNoCard.
  const Case cases[] = {
      {"usable card", false, 1, 0, kOk, true},
      {"slot 2", false, 2, 0, kOk, true},
      {"status 1002", false, 1, 1002, kDriverStatus1002, true},
      {"no card", false, 2, 1010, kNoCard, true},
      {"any other", false, 1, -5, kNoCard, true},
      {"slot 0", false, 0, 0, kBadArgument, false},
      {"slot 3", false, 3, 0, kBadArgument, false},
      {"no driver", true, 1, 0, kNoDriver, false},
      {"no driver, bad slot", true, 3, 0, kBadArgument, false},
  };
  for (const Case& c : cases) {
    ScopedFakeDriver driver;
    (void)OpenWith(0, c.load_fails, driver);
    ASSERT_EQ(State().frame.glOpen, 1);
    Fake().card_check_result = c.card_check;
    Fake().calls.clear();
    EXPECT_EQ(MVRA_CardCheck(1, c.slot), c.rc) << c.what;
    EXPECT_EQ(Fake().calls == std::vector<std::string>{"CardCheck"}, c.driver_asked) << c.what;
  }
}

TEST(FrameReaderTest, ControlLedChecksArgumentsInOrderAndReportsTheReaderState) {
  struct Case {
    const char* what;
    std::int32_t open_result;
    bool load_fails;
    std::int32_t slot, kind, set, auto_reset;
    Status rc;
  };
  // Kinds 0 and 3 and sets 2 and -1 are refused, while auto_reset 99 passes unchecked. The state
  // found at open counts last: set -1 without a driver gives kBadArgument, not kNoDriver.
  const Case cases[] = {
      {"valid", 0, false, 1, 2, 0, 99, kOk},
      {"slot and kind bad: slot first", 0, false, 3, 0, 0, 0, kBadArgument},
      {"kind bad", 0, false, 2, 3, 1, 0, kBadArgument},
      {"set bad", 0, false, 2, 1, 2, 0, kBadArgument},
      {"no driver", 0, true, 1, 1, 1, 0, kNoDriver},
      {"no reader", 1008, false, 1, 1, 1, 0, kNoReader},
      {"no driver, set bad", 0, true, 1, 1, -1, 0, kBadArgument},
  };
  for (const Case& c : cases) {
    ScopedFakeDriver driver;
    (void)OpenWith(c.open_result, c.load_fails, driver);
    ASSERT_EQ(State().frame.glOpen, 1);
    Fake().calls.clear();
    EXPECT_EQ(MVRA_ControlLed(1, c.slot, c.kind, c.set, c.auto_reset), c.rc) << c.what;
    EXPECT_TRUE(Fake().calls.empty()) << c.what;  // no LED is driven
  }
}

// A driver made of plain functions, for a frame state the test builds
// itself: what they were asked is kept here.
struct HandMadeDriver {
  // Static, because the functions below are given no object to keep state in. The values outlive a
  // case, so each one must set both results and clear the calls.
  static inline std::int32_t select_result = 0;
  static inline std::int32_t check_result = 0;
  static inline std::vector<std::string> calls;

  static std::int32_t SelectSlot(std::int32_t slot) {
    calls.push_back("Select(" + std::to_string(slot) + ")");
    return select_result;
  }
  static std::int32_t CardCheck() {
    calls.push_back("CardCheck");
    return check_result;
  }
};

// The card check works on the frame state it is handed, never on the
// library's own: the library stays closed throughout.
TEST(FrameReaderTest, CardCheckUsesTheFrameItIsHanded) {
  struct Case {
    const char* what;
    bool open;
    Status rw_state;
    bool bound;
    bool can_select;
    std::int32_t select_result;
    std::int32_t check_result;
    Status rc;
    std::vector<std::string> calls;
  };
  // Three things end the call before the driver is touched: a closed frame, kNoDriver from the
  // open even with the functions bound, and no check function. A missing select function is merely
  // skipped, but a failed select (7) gives kNoCard without a check. kNoReader does not stop the
  // card check, whereas ControlLed returns it.
  const Case cases[] = {
      {"closed", false, kOk, true, true, 0, 0, kNotOpen, {}},
      {"no driver at open", true, kNoDriver, true, true, 0, 0, kNoDriver, {}},
      {"no entry point", true, kOk, false, false, 0, 0, kNoDriver, {}},
      {"usable card, slot chosen", true, kOk, true, true, 0, 0, kOk, {"Select(2)", "CardCheck"}},
      {"slot not chosen", true, kOk, true, true, 7, 0, kNoCard, {"Select(2)"}},
      {"one-slot driver", true, kOk, true, false, 0, 0, kOk, {"CardCheck"}},
      {"device error", true, kOk, true, false, 0, 1002, kDriverStatus1002, {"CardCheck"}},
      {"no reader at open still checks", true, kNoReader, true, false, 0, 1010, kNoCard,
       {"CardCheck"}},
  };
  ASSERT_FALSE(LibraryOpen());
  for (const Case& c : cases) {
    FrameState frame{};
    frame.glOpen = c.open ? 1 : 0;
    frame.glRWState = c.rw_state;
    if (c.bound) frame.driver.VexioCardCheck = HandMadeDriver::CardCheck;
    if (c.can_select) frame.driver.VexioSelectSlot = HandMadeDriver::SelectSlot;
    HandMadeDriver::select_result = c.select_result;
    HandMadeDriver::check_result = c.check_result;
    HandMadeDriver::calls.clear();
    EXPECT_EQ(fnCardCheck(frame, 1, 2), c.rc) << c.what;
    EXPECT_EQ(HandMadeDriver::calls, c.calls) << c.what;
  }
  EXPECT_FALSE(LibraryOpen());
}

}  // namespace
}  // namespace mvra

namespace mvra {
namespace {

TEST(FrameReaderLogTest, ControlLedLinesNameTheFailingArgumentFirst) {
  test::LogCapture log;
  EXPECT_EQ(MVRA_ControlLed(1, 1, 1, 1, 0), kNotOpen);
  log.driver.env.load_fails = true;
  ASSERT_EQ(log.Open(), kNoDriver);
  log.Clear();
  EXPECT_EQ(MVRA_ControlLed(4, 3, 0, 1, 9), kBadArgument);
  EXPECT_EQ(MVRA_ControlLed(4, 2, 0, 1, 9), kBadArgument);
  EXPECT_EQ(MVRA_ControlLed(4, 2, 1, 5, 9), kBadArgument);
  EXPECT_EQ(MVRA_ControlLed(4, 2, 1, 0, 9), kNoDriver);
  EXPECT_EQ(MVRA_CardCheck(1, 5), kBadArgument);  // the card check logs nothing
  EXPECT_EQ(MVRA_CardCheck(1, 1), kNoDriver);
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{
                "MVRA_ControlLed,MVRA_ControlLed(2),rc=8000,lSlot=3:lRWNumber=4:lLedKind=0:"
                "lLedSet=1:AutoReset=9,NULL",
                "MVRA_ControlLed,MVRA_ControlLed(3),rc=8000,lLedKind=0:lRWNumber=4:lSlot=2:"
                "lLedSet=1:AutoReset=9,NULL",
                "MVRA_ControlLed,MVRA_ControlLed(4),rc=8000,lLedSet=5:lRWNumber=4:lSlot=2:"
                "lLedKind=1:AutoReset=9,NULL",
                "MVRA_ControlLed,MVRA_ControlLed(5),rc=9010,lRWNumber=4:lSlot=2:lLedKind=1:"
                "lLedSet=0:AutoReset=9,NULL",
            }));
}

TEST(FrameReaderLogTest, ControlLedClosedLine) {
  test::LogCapture log;
  ASSERT_EQ(log.Open(), kOk);
  // The log keeps its place after a close, so the line of the refused LED call still reaches the
  // file; before a first open it would be lost.
  ASSERT_EQ(MVRA_Close(nullptr), kOk);
  EXPECT_EQ(MVRA_ControlLed(1, 2, 1, 0, 0), kNotOpen);
  EXPECT_EQ(MVRA_CardCheck(1, 1), kNotOpen);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "MVRA_ControlLed,MVRA_ControlLed(1),rc=9020,lRWNumber=1:lSlot=2:"
                             "lLedKind=1:lLedSet=0:AutoReset=0,NULL"});
}

}  // namespace
}  // namespace mvra
