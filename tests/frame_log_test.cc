#include "frame/log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "exports/state.h"
#include "mvra.h"
#include "support/log_capture.h"

namespace mvra {
namespace {

using test::FaultOp;
using test::LogCapture;
using test::SecondsFromCivil;

class FrameLogTest : public ::testing::Test {
 protected:
  // Takes local time, but the clock is fixed in UTC seconds plus an offset, so the offset is
  // subtracted first. With the nine hours seen in the retention cases, 05:00 on Dec 2 becomes
  // 20:00 UTC on Dec 1.
  void SetLocal(const platform::CivilTime& t) {
    log_.env.FixClock(SecondsFromCivil(t) - test::kLogOffset, test::kLogOffset);
  }

  LogCapture log_;
};

TEST_F(FrameLogTest, WritesDatedLinesToTheMonthlyFile) {
  ASSERT_EQ(log_.Open(), kOk);
  EXPECT_EQ(LogF("first,rc=%d", 7), kOk);
  EXPECT_EQ(LogWrite("second"), kOk);
  EXPECT_EQ(log_.Raw(), "2026/12/18,10:20:30,first,rc=7\r\n2026/12/18,10:20:30,second\r\n");
}

TEST_F(FrameLogTest, MonthBoundaryChangesTheFile) {
  ASSERT_EQ(log_.Open(), kOk);
  SetLocal({2027, 1, 31, 23, 59, 59});
  ASSERT_EQ(LogWrite("last of January"), kOk);
  log_.env.AdvanceClock(1);
  ASSERT_EQ(LogWrite("first of February"), kOk);
  EXPECT_EQ(log_.Raw("202701"), "2027/01/31,23:59:59,last of January\r\n");
  EXPECT_EQ(log_.Raw("202702"), "2027/02/01,00:00:00,first of February\r\n");
}

TEST_F(FrameLogTest, MessageAndLineLimits) {
  ASSERT_EQ(log_.Open(), kOk);
  struct Case {
    std::size_t length;
    Status rc;
  };
  // The 20-byte date and time and the CRLF leave 2025 bytes for a message.
  const Case cases[] = {{2025, kOk}, {2026, kBadArgument}, {2047, kBadArgument},
                        {2048, kBadArgument}, {5000, kBadArgument}};
  for (const Case& c : cases) {
    log_.Clear();
    const std::string message(c.length, 'm');
    EXPECT_EQ(LogWrite(message), c.rc) << c.length;
    EXPECT_EQ(LogF("%s", message.c_str()), c.rc) << c.length;
    // Both calls write on success, so the file holds two lines: 2 * (20 + 2025 + 2) = 4094 bytes.
    // A refused message leaves no partial line, hence 0.
    EXPECT_EQ(log_.Raw().size(), c.rc == kOk ? 2 * (20 + c.length + 2) : 0) << c.length;
  }
}

TEST_F(FrameLogTest, FileFailures) {
  ASSERT_EQ(log_.Open(), kOk);
  struct Case {
    FaultOp op;
    Status rc;
  };
  const Case cases[] = {{FaultOp::kOpenWrite, kFileCreate}, {FaultOp::kSeek, kFileWrite},
                        {FaultOp::kWrite, kFileWrite}};
  for (const Case& c : cases) {
    log_.env.FailAfter(c.op, 0, platform::IoError::kOther);
    EXPECT_EQ(LogWrite("lost"), c.rc);
    EXPECT_EQ(LogWrite("kept"), kOk);  // the next line goes through
  }
  log_.env.DiskFullAfter(10);
  EXPECT_EQ(LogWrite("short write"), kFileWrite);
}

TEST_F(FrameLogTest, FileHeldWithoutSharingLosesTheLine) {
  ASSERT_EQ(log_.Open(), kOk);
  std::unique_ptr<platform::File> held;
  ASSERT_EQ(log_.env.OpenFile(log_.dir.Path("Lib_202612.log"), platform::Access::kWrite,
                              platform::Share::kNone, platform::Disposition::kOpenAlways, &held),
            platform::IoError::kOk);
  EXPECT_EQ(LogWrite("busy"), kFileCreate);
  held.reset();
  EXPECT_EQ(LogWrite("free"), kOk);
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{"free"});
}

TEST_F(FrameLogTest, MissingFolderLosesLinesButNotStatuses) {
  log_.dir.WriteFile("settings.ini",
                     "[PathName]\r\nFilePath=" + log_.dir.Path("absent") + "\r\n");
  // The load failure has to be set before the open, which still leaves glOpen at 1. ControlLed
  // then logs into a folder that does not exist, and its own kNoDriver must come back, not the
  // log's kFileCreate.
  log_.driver.env.load_fails = true;
  EXPECT_EQ(log_.Open(), kNoDriver);
  EXPECT_EQ(State().frame.glOpen, 1);
  EXPECT_EQ(LogWrite("nowhere"), kFileCreate);
  EXPECT_EQ(MVRA_ControlLed(1, 1, 1, 1, 0), kNoDriver);
  EXPECT_FALSE(log_.dir.Exists("absent"));
}

TEST_F(FrameLogTest, NothingIsWrittenBeforeTheFirstOpen) {
  EXPECT_EQ(LogWrite("early"), kFileCreate);
  EXPECT_EQ(MVRA_Close(nullptr), kNotOpen);
  EXPECT_EQ(log_.Raw(), "");
}

TEST_F(FrameLogTest, EmptyStemStillLogsAfterAnOpen) {
  // The clock stands at 2026/12/18; 60 days back is Oct 19, so with an empty stem the expired file
  // is _202610.log.
  log_.dir.WriteFile("_202610.log", "old\r\n");
  std::int32_t rw = 0;
  ASSERT_EQ(MVRA_Open(nullptr, &rw, log_.ini().c_str(), ""), kOk);
  EXPECT_FALSE(log_.dir.Exists("_202610.log"));  // retention uses the same name
  EXPECT_EQ(LogWrite("kept"), kOk);
  EXPECT_EQ(log_.dir.ReadFile("_202612.log"), "2026/12/18,10:20:30,kept\r\n");
}

TEST_F(FrameLogTest, RetentionDeletesTheOneExpiredMonth) {
  struct Case {
    const char* what;
    platform::CivilTime now;
    int period;
    const char* deleted;
  };
  // The month is that of the UTC clock less the period. At 05:00 local on Dec 2, one day back is
  // 20:00 UTC on Nov 30, so 202611 goes; counted from the local date it would be Dec 1 and 202612.
  const Case cases[] = {
      {"60 days back", {2026, 12, 18, 10, 0, 0}, 60, "202610"},
      {"yesterday in this month", {2026, 12, 18, 10, 0, 0}, 1, "202612"},
      {"yesterday in the last month", {2026, 12, 1, 10, 0, 0}, 1, "202611"},
      {"early local morning", {2026, 12, 2, 5, 0, 0}, 1, "202611"},  // 20:00 UTC on Dec 1
      {"ten years", {2026, 12, 18, 10, 0, 0}, 3650, "201612"},
  };
  const char* months[] = {"201612", "202609", "202610", "202611", "202612"};
  for (const Case& c : cases) {
    // Written anew for every case, since the one before deleted a month. Only the exact month
    // goes: at 60 days, 202609 and 201612 stay although they are older.
    for (const char* m : months) log_.dir.WriteFile(std::string("Lib_") + m + ".log", "old\r\n");
    log_.dir.WriteFile("settings.ini", "[PathName]\r\nFilePath=" + log_.dir.path() +
                                           "\r\n[Setting]\r\nDllLogPeriod=" +
                                           std::to_string(c.period) + "\r\n");
    SetLocal(c.now);
    ASSERT_EQ(log_.Open(), kOk) << c.what;
    for (const char* m : months) {
      EXPECT_EQ(log_.dir.Exists(std::string("Lib_") + m + ".log"), std::string(m) != c.deleted)
          << c.what << " " << m;
    }
  }
  // A missing file is no error; another stem's files are left alone.
  log_.dir.WriteFile("Other_202610.log", "x");
  SetLocal({2026, 12, 18, 10, 0, 0});
  // Without DllLogPeriod the default of 60 applies, so 202610 is the expired month and only its
  // stem keeps the Other file.
  log_.dir.WriteFile("settings.ini", "[PathName]\r\nFilePath=" + log_.dir.path() + "\r\n");
  EXPECT_EQ(log_.Open(), kOk);
  EXPECT_TRUE(log_.dir.Exists("Other_202610.log"));
}

TEST(FrameLogHandleTest, HandleAsNumber) {
  EXPECT_EQ(LogHandle(nullptr), 0);
  EXPECT_EQ(LogHandle(reinterpret_cast<const void*>(std::uintptr_t{0x1234})), 0x1234);
}

}  // namespace
}  // namespace mvra
