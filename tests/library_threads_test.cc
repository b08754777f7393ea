// Callers that break the one-call-at-a-time rule: several threads calling
// every exported function at once, one of them closing and opening the
// library. Each call must still see the state as one whole call left it:
// an answer is either the one a lone caller gets or the status of a closed
// library or of nothing expanded; never another value, a torn record or a
// crash. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/status.h"
#include "mvra.h"
#include "record/record_file.h"
#include "support/log_capture.h"
#include "support/record_fixture.h"
#include "support/stream_builder.h"

namespace mvra {
namespace {

using test::kT0;
using test::Tv;

// What every query returned to a lone caller after the expansion: the
// statuses and the records, compared whole.
struct Answers {
  std::int32_t read_rc = -1;
  MVRA_EXPAND_DATA data{};
  std::int32_t info_rc = -1;
  MVRA_EXPAND_INFO_TIME time{};
  MVRA_EXPAND_INFO_CREW crew{};
  std::int32_t distance = 0;
  std::int32_t serial_rc = -1;
  std::int32_t serial = 0;
  std::int32_t dist_rc = -1;
  std::uint32_t dist[140] = {};
  std::int32_t stop_rc = -1;
  MVRA_STOP_TIME stop{};
  std::int32_t max_rc = -1;
  MVRA_MAX_SPEED max{};
  std::int32_t run_rc = -1;
  std::int32_t run = 0;
};

template <typename T>
bool Same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class LibraryThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three operations of ten samples each, 100 s apart.
    test::SpeedStream speed;
    speed.Header(Tv(kT0), 11, 22).Item(1, 100).Item(9, 100);
    speed.Header(Tv(kT0 + 100), 11, 22).Item(1, 200).Item(9, 200);
    speed.Header(Tv(kT0 + 200), 11, 22).Item(1, 300).Item(9, 300).End();
    const std::vector<std::uint8_t> bytes(speed.span().begin(), speed.span().end());
    info_ = test::SampleInfo();
    info_.lRecStartTime = static_cast<std::int32_t>(kT0);
    info_.lRecEndTime = static_cast<std::int32_t>(kT0 + 210);
    const std::vector<std::uint8_t> mgmt = test::MgmtBlock(1);
    const std::vector<std::uint8_t> none;
    const auto contents = test::OperationFile(mgmt, bytes, none, none, &info_);
    record_ = log_.dir.Path("op.bin");
    option_file_ = log_.dir.Path("opt.bin");
    ASSERT_EQ(WriteRecordFile(record_, contents, WriteMode::kReplace), kOk);
    ASSERT_EQ(WriteRecordFile(option_file_, contents, WriteMode::kReplace), kOk);
  }

  static Answers Ask() {
    Answers a;
    a.read_rc = MVRA_ExpandDataRead(0, 1, &a.data);
    a.info_rc = MVRA_GetExpandDataInfo(&a.time, &a.crew, &a.distance);
    a.serial_rc = MVRA_GetExpandDataSerial(&a.serial);
    a.dist_rc = MVRA_GetSpdEngDistData(1, a.dist);
    a.stop_rc = MVRA_GetStopTime(static_cast<std::int32_t>(kT0), 0, 0, &a.stop);
    const auto from = static_cast<std::int32_t>(kT0), to = static_cast<std::int32_t>(kT0 + 210);
    a.max_rc = MVRA_GetMaxSpeed(from, to, &a.max);
    a.run_rc = MVRA_GetRunTime(from, to, &a.run);
    return a;
  }

  // Empty when `got` is what a lone caller gets, or a status of a closed
  // library or of no expansion; otherwise what differs.
  static std::string Check(const Answers& got, const Answers& want) {
    std::string bad;
    auto one = [&bad](const char* what, std::int32_t rc, std::int32_t want_rc, bool same) {
      if (rc == kNotOpen || rc == kNoData) return;
      if (rc != want_rc || !same) bad += std::string(what) + " rc=" + std::to_string(rc) + " ";
    };
    one("ExpandDataRead", got.read_rc, want.read_rc, Same(got.data, want.data));
    one("GetExpandDataInfo", got.info_rc, want.info_rc,
        Same(got.time, want.time) && Same(got.crew, want.crew) && got.distance == want.distance);
    one("GetExpandDataSerial", got.serial_rc, want.serial_rc, got.serial == want.serial);
    one("GetSpdEngDistData", got.dist_rc, want.dist_rc, Same(got.dist, want.dist));
    one("GetStopTime", got.stop_rc, want.stop_rc, Same(got.stop, want.stop));
    one("GetMaxSpeed", got.max_rc, want.max_rc, Same(got.max, want.max));
    one("GetRunTime", got.run_rc, want.run_rc, got.run == want.run);
    return bad;
  }

  test::LogCapture log_;
  OptData_BasicInfo info_{};
  std::string record_;
  std::string option_file_;
  const MVRA_RANGE_TIME all_{};
};

TEST_F(LibraryThreadsTest, EveryExportFromManyThreadsWhileOneClosesAndOpens) {
  std::int32_t rw = 0;
  ASSERT_EQ(log_.Open(&rw), kOk);
  ASSERT_EQ(MVRA_DataExpand(record_.c_str(), &all_), kOk);
  const Answers want = Ask();
  ASSERT_EQ(want.max_rc, kOk);
  ASSERT_EQ(want.max.lMaxSpd, 300);
  ASSERT_EQ(want.read_rc, kOk);
  MVRA_EVENT start_event{}, end_event{};
  const std::int32_t start_rc = MVRA_GetEvent_Start(record_.c_str(), &start_event);
  const std::int32_t end_rc = MVRA_GetEvent_End(record_.c_str(), &end_event);

  constexpr int kWorkers = 4;
  constexpr int kRounds = 25;
  std::vector<std::string> faults(kWorkers);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWorkers; ++w) {
    threads.emplace_back([&, w] {
      std::string& fault = faults[w];
      for (int round = 0; round < kRounds && fault.empty(); ++round) {
        const std::int32_t rc = MVRA_DataExpand(record_.c_str(), &all_);
        if (rc != kOk && rc != kNotOpen) fault = "DataExpand rc=" + std::to_string(rc);
        fault += Check(Ask(), want);

        const std::uint8_t spd[16] = {};
        const std::uint8_t eng[16] = {};
        (void)MVRA_DataExpand2(spd, sizeof spd, eng, sizeof eng, &all_);

        MVRA_EVENT e{};
        const std::int32_t s = MVRA_GetEvent_Start(record_.c_str(), &e);
        if (s != kNotOpen && (s != start_rc || !Same(e, start_event))) fault += "GetEvent_Start ";
        const std::int32_t n = MVRA_GetEvent_End(record_.c_str(), &e);
        if (n != kNotOpen && (n != end_rc || !Same(e, end_event))) fault += "GetEvent_End ";

        // The held option part is shared by all; a read and a write of
        // the same record keep its basic info whole.
        (void)MVRA_OptionDataRead(option_file_.c_str());
        OptData_BasicInfo b{};
        if (MVRA_GetOpt_BasicInfo(&b) == kOk && !Same(b, info_)) fault += "GetOpt_BasicInfo ";
        (void)MVRA_SetOpt_BasicInfo(&info_);
        (void)MVRA_OptionDataWrite(option_file_.c_str());

        std::int32_t code = 0, saved = 0;
        char path[MVRA_MAX_PATH] = {};
        (void)MVRA_CardCheck(1, 1);
        (void)MVRA_ControlLed(1, 1, 1, round & 1, 0);
        (void)MVRA_GetDriverCode(1, 1, &code);
        (void)MVRA_CardRead(1, 1, &saved, path);
        (void)MVRA_DataRead(log_.dir.Path("no-such-saved-data").c_str(), &saved, path);
        (void)MVRA_GetCardReadSaveFilePath(1, path);
        (void)MVRA_CardInit(1, 1, 12345678, 0, 0);
      }
    });
  }
  threads.emplace_back([&] {
    std::int32_t n = 0;
    for (int round = 0; round < 10; ++round) {
      (void)MVRA_Close(nullptr);
      std::this_thread::yield();
      (void)MVRA_Open(nullptr, &n, log_.ini().c_str(), "Lib");
    }
  });
  for (std::thread& t : threads) t.join();
  for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(faults[w], "") << "thread " << w;

  // A lone caller afterwards gets what it got before.
  ASSERT_EQ(log_.Open(&rw), kOk);
  ASSERT_EQ(MVRA_DataExpand(record_.c_str(), &all_), kOk);
  EXPECT_EQ(Check(Ask(), want), "");
  EXPECT_EQ(Ask().max_rc, kOk);
}

}  // namespace
}  // namespace mvra
