// MVRA_DataExpand2: argument checks, log lines and decoding caller buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand/series.h"

#include "card/layout.h"
#include "exports/state.h"
#include "mvra.h"
#include "support/log_capture.h"
#include "support/stream_builder.h"

namespace mvra {
namespace {

using test::EngineStream;
using test::SpeedStream;
using test::Tv;
using test::kDay;
using test::kI0;
using test::kT0;

// Each test starts with an open library and two small streams in memory. The speed stream has two
// blocks 100 seconds apart with serials 42 and 43, so the serial left after a decode tells how far
// the selection reached. The engine stream has one block, which begins at the same time as the
// first speed block.
class Expand2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(log_.Open(), kOk);
    spd_.Header(Tv(kT0), 1, 2, 42).Item(1, 720).Item(9, 720).Header(Tv(kT0 + 100), 1, 2, 43);
    spd_.Item(4, 720).End();
    eng_.Header(Tv(kT0)).Item(10, 1500);
  }
  // The status is dropped, so a library that is already closed here, which answers 9020, does not
  // fail the test.
  void TearDown() override { MVRA_Close(nullptr); }

  Status Call(const MVRA_RANGE_TIME* range) {
    return MVRA_DataExpand2(spd_.span().data(), static_cast<std::int32_t>(spd_.size()),
                            eng_.span().data(), static_cast<std::int32_t>(eng_.size()), range);
  }

  test::LogCapture log_;
  SpeedStream spd_;
  EngineStream eng_;
};

// Runs without the fixture because that would open the library. The second call has every argument
// bad and still gets 9020, so the open check has to come before the argument checks.
TEST(Expand2Closed, ClosedLibraryIs9020) {
  const std::uint8_t b[4] = {};
  const MVRA_RANGE_TIME r{};
  EXPECT_EQ(MVRA_DataExpand2(b, 4, b, 4, &r), kNotOpen);
  EXPECT_EQ(MVRA_DataExpand2(nullptr, 0, nullptr, 0, nullptr), kNotOpen);
}

TEST_F(Expand2Test, RefusedArgumentsAre8000WithTheirLogLine) {
  const std::uint8_t b[4] = {};
  const MVRA_RANGE_TIME ok{5, 0, 6, 0};
  // Runs from 10.5 to 10.0 seconds. The whole seconds are equal, so only a comparison that
  // includes the half-second fields finds it reversed.
  const MVRA_RANGE_TIME reversed{10, 1, 10, 0};
  struct Case {
    const std::uint8_t* spd;
    std::int32_t spd_size;
    const std::uint8_t* eng;
    std::int32_t eng_size;
    const MVRA_RANGE_TIME* range;
    std::string line;
  } cases[] = {
      {nullptr, 4, b, 4, &ok, "MVRA_DataExpand2,MVRA_DataExpand2(2),rc=8000,pcSpdData=0,NULL"},
      {b, 0, b, 4, &ok, "MVRA_DataExpand2,MVRA_DataExpand2(3),rc=8000,lSpdDataSize=0,NULL"},
      {b, -1, b, 4, &ok, "MVRA_DataExpand2,MVRA_DataExpand2(3),rc=8000,lSpdDataSize=-1,NULL"},
      {b, 4, nullptr, 4, &ok, "MVRA_DataExpand2,MVRA_DataExpand2(4),rc=8000,pcEngData=0,NULL"},
      {b, 4, b, 0, &ok, "MVRA_DataExpand2,MVRA_DataExpand2(5),rc=8000,lEngDataSize=0,NULL"},
      {b, 4, b, 4, nullptr, "MVRA_DataExpand2,MVRA_DataExpand2(7),rc=8000,pstRangeTime=0,NULL"},
      {b, 4, b, 4, &reversed,
       "MVRA_DataExpand2,MVRA_DataExpand2(6),rc=8000,pstRangeTime->lStart=10:"
       "pstRangeTime->lStart_05sec=1:pstRangeTime->lEnd=10:pstRangeTime->lEnd_05sec=0,NULL"},
  };
  // Each row spoils one argument and keeps the others valid, so the step number in parentheses
  // identifies the check that answered. A null range is step 7 and a reversed one step 6.
  for (const Case& c : cases) {
    log_.Clear();
    EXPECT_EQ(MVRA_DataExpand2(c.spd, c.spd_size, c.eng, c.eng_size, c.range), kBadArgument)
        << c.line;
    EXPECT_EQ(log_.Lines(), std::vector<std::string>{c.line});
  }
  // Still zero after all the refusals: none of them got as far as storing a decode.
  EXPECT_EQ(State().expand.expansion.start_position, 0u);
}

TEST_F(Expand2Test, DecodesCallerBuffersAndSetsTheFileRecords) {
  const MVRA_RANGE_TIME all{0, 0, static_cast<std::int32_t>(kT0 + 1000), 0};
  ASSERT_EQ(Call(&all), kOk);
  const ExpansionState& x = State().expand.expansion;
  // Positions count half seconds, hence twice the start time in seconds.
  EXPECT_EQ(x.start_position, 2 * kT0);
  // The second block starts 100 seconds, or 200 samples, after the first, and its item reaches 4
  // samples further: 200 + 4 = 204.
  EXPECT_EQ(x.sample_count, kI0 + 204);
  EXPECT_EQ(x.running_distance, 12u);  // the second block ramps up from 0
  EXPECT_EQ(x.serial, 43u);
  EXPECT_EQ(State().expand.Series()[kI0 + 9].engine, 1500);
  const CardFileRecord& spd = State().card.files[kFileSpdDat];
  EXPECT_EQ(spd.present, 1);
  EXPECT_EQ(spd.size, spd_.size());
  EXPECT_EQ(State().card.files[kFileEngDat].size, eng_.size());
  EXPECT_EQ(State().card.files[kFile24H].present, 0);
  EXPECT_TRUE(log_.Lines().empty());

  // An equal start and end is a range of one sample.
  const MVRA_RANGE_TIME one{static_cast<std::int32_t>(kT0 + 2), 1,
                            static_cast<std::int32_t>(kT0 + 2), 1};
  // Second 2 with the half-second flag set is sample 2 * 2 + 1 = 5. Samples 4 and 6 were filled by
  // the decode above, so their zeros also show that a new decode keeps nothing of the previous
  // one.
  ASSERT_EQ(Call(&one), kOk);
  EXPECT_EQ(State().expand.Series()[kI0 + 4].speed, 0);
  EXPECT_EQ(State().expand.Series()[kI0 + 5].speed, 720);
  EXPECT_EQ(State().expand.Series()[kI0 + 6].speed, 0);
  EXPECT_EQ(State().expand.expansion.serial, 42u);  // the selection ends at kT0 + 2
}

// The counts of a decode are the same whenever its rows are read: after
// other questions, a second time, and after a second decode of the same
// streams (not added to the first one's). The engine ramps from 0 to
// 1,500 over ten samples at 72 km/h: 150, 300, ... 1,500, one count in
// each of rows 15, 30, ... 150, column 71. Once the library is closed the
// rows are gone with the expansion.
TEST_F(Expand2Test, DistributionRowsAreTheDecodesWheneverRead) {
  // Reads the whole table through the public call, whose rows count from 1. A failed read gives an
  // empty vector, which cannot equal the expected table.
  auto table = [] {
    std::vector<std::uint32_t> cells;
    std::uint32_t row[kDistColumns];
    for (std::int32_t r = 1; r <= kDistRows; ++r) {
      if (MVRA_GetSpdEngDistData(r, row) != kOk) return std::vector<std::uint32_t>{};
      cells.insert(cells.end(), row, row + kDistColumns);
    }
    return cells;
  };
  std::vector<std::uint32_t> want(kDistRows * kDistColumns, 0);
  // Rows count from 0 here, so the count for 150 rpm in row 15 is the one the library returns for
  // row number 16.
  for (int k = 1; k <= 10; ++k) want[15 * k * kDistColumns + 71] = 1;

  const MVRA_RANGE_TIME all{0, 0, static_cast<std::int32_t>(kT0 + 1000), 0};
  ASSERT_EQ(Call(&all), kOk);
  MVRA_MAX_SPEED max{};
  // This is the other question put between the decode and the first read of the rows.
  ASSERT_EQ(MVRA_GetMaxSpeed(0, 0, &max), kOk);
  EXPECT_EQ(max.lMaxSpd, 720);
  EXPECT_EQ(table(), want) << "first read";
  EXPECT_EQ(table(), want) << "second read";
  ASSERT_EQ(Call(&all), kOk);
  EXPECT_EQ(table(), want) << "after the second decode";

  ASSERT_EQ(MVRA_Close(nullptr), kOk);
  std::uint32_t row[kDistColumns];
  // Row number 16 held a count before the close, so neither answer can come from a row that was
  // merely empty. Reopening changes the answer from not open to no data.
  EXPECT_EQ(MVRA_GetSpdEngDistData(16, row), kNotOpen);
  ASSERT_EQ(log_.Open(), kOk);
  EXPECT_EQ(MVRA_GetSpdEngDistData(16, row), kNoData);
}

TEST_F(Expand2Test, NothingSelectedIs3501WithTheDecodersLogLine) {
  // The end is half a second before the first sample, the closest a range can come without
  // selecting anything.
  const MVRA_RANGE_TIME before{static_cast<std::int32_t>(kT0 - 100), 0,
                               static_cast<std::int32_t>(kT0 - 1), 1};
  EXPECT_EQ(Call(&before), kNoData);
  EXPECT_EQ(log_.Lines(),
            std::vector<std::string>{
                "MVRA_DataExpand2,fnDataExpand(1),rc=3501,pstRangeTime->lStart=" +
                std::to_string(kT0 - 100) + ":pstRangeTime->lStart_05sec=0:pstRangeTime->lEnd=" +
                std::to_string(kT0 - 1) + ":pstRangeTime->lEnd_05sec=1,NULL"});
}

}  // namespace
}  // namespace mvra
