// The expanded series: ratio classes and MVRA_ExpandDataRead.
#include "expand/series.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exports/state.h"
#include "mvra.h"
#include "support/log_capture.h"

namespace mvra {
namespace {

// Pins down two layers: the arithmetic that turns one sample's speed and engine values into a
// ratio and a class, and the library call that folds a stretch of samples into minima, maxima and
// end distances. The fixture opens the library, and its tests write samples straight into the
// shared state; a nonzero start position is what makes the call find data there. The last test
// runs without the fixture, since it needs the library closed.
TEST(RatioClass, FollowsTheDescendingBounds) {
  const struct {
    std::uint32_t ratio;
    std::int32_t cls;
  } cases[] = {{100000, 1}, {150, 1}, {149, 2}, {140, 2}, {60, 10}, {59, 11}, {52, 11},
               {51, 12},    {42, 14}, {41, 15}, {16, 26}, {15, 27}, {8, 27},  {7, 28},
               {0, 28}};
  for (const auto& c : cases) EXPECT_EQ(RatioClass(c.ratio), c.cls) << c.ratio;
}

TEST(RatioClass, StandingOrEngineOffIs150) {
  // The ratio is engine * 10 / speed, cut to an integer: 3000 * 10 / 10 = 3000 and 2500 * 10 /
  // 1000 = 25. Speed 9 still counts as standing, 10 does not.
  EXPECT_EQ(SampleRatio(Sample{9, 3000, 0}), 150u);
  EXPECT_EQ(SampleRatio(Sample{500, 0, 0}), 150u);
  EXPECT_EQ(SampleRatio(Sample{10, 3000, 0}), 3000u);
  EXPECT_EQ(SampleRatio(Sample{1000, 2500, 0}), 25u);
}

class ExpandDataReadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(log_.Open(), kOk); }
  void TearDown() override { MVRA_Close(nullptr); }
  static void Put(std::uint32_t i, std::uint16_t speed, std::uint16_t engine,
                  std::uint32_t distance) {
    State().expand.Series()[i] = Sample{speed, engine, distance};
  }
  test::LogCapture log_;
};

TEST_F(ExpandDataReadTest, NothingExpandedIs3501) {
  MVRA_EXPAND_DATA d{};
  EXPECT_EQ(MVRA_ExpandDataRead(5, 2, &d), kNoData);
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{
                              "MVRA_ExpandDataRead,MVRA_ExpandDataRead(2),rc=3501,lSerNum=5:lScope=2,NULL"});
}

TEST_F(ExpandDataReadTest, FoldsTheStretch) {
  State().expand.expansion.start_position = 1;
  Put(10, 500, 2600, 7);   // ratio 52: class 11
  Put(11, 5, 800, 8);      // standing: 150, class 1
  Put(12, 1200, 900, 9);   // ratio 7: class 28
  Put(13, 2000, 0, 10);    // engine off: 150
  MVRA_EXPAND_DATA d{};
  ASSERT_EQ(MVRA_ExpandDataRead(10, 3, &d), kOk);
  EXPECT_EQ(d.lSpdMin, 5);
  EXPECT_EQ(d.lSpdMax, 1200);
  EXPECT_EQ(d.lEngMin, 800);
  EXPECT_EQ(d.lEngMax, 2600);
  // The smallest ratio, 900 * 10 / 1200 = 7, has the highest class, so the minimum's class is the
  // larger number.
  EXPECT_EQ(d.lRatioMinClass, 28);
  EXPECT_EQ(d.lRatioMaxClass, 1);
  EXPECT_EQ(d.lDistStart, 7);
  EXPECT_EQ(d.lDistEnd, 9);

  // A scope of zero or less reads one sample, as 1 does.
  for (std::int32_t scope : {0, 1, -5}) {
    ASSERT_EQ(MVRA_ExpandDataRead(10, scope, &d), kOk);
    EXPECT_EQ(d.lSpdMin, 500) << scope;
    EXPECT_EQ(d.lSpdMax, 500) << scope;
    EXPECT_EQ(d.lRatioMinClass, 11) << scope;
    EXPECT_EQ(d.lRatioMaxClass, 11) << scope;
    EXPECT_EQ(d.lDistEnd, 7) << scope;
  }
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ExpandDataReadTest, IndicesOutsideTheSeriesReadNothingBeyondIt) {
  State().expand.expansion.start_position = 1;
  Put(kSeriesSamples - 1, 300, 1000, 77);
  MVRA_EXPAND_DATA d;
  for (std::int32_t first : {static_cast<std::int32_t>(kSeriesSamples), -1, INT32_MAX}) {
    std::memset(&d, 0x5A, sizeof d);
    ASSERT_EQ(MVRA_ExpandDataRead(first, 3, &d), kOk) << first;
    // Had a sample been folded in, even an all-zero one, its standing ratio of 150 would have left
    // class 1 here.
    const MVRA_EXPAND_DATA zero{};
    EXPECT_EQ(std::memcmp(&d, &zero, sizeof d), 0) << first;
  }
  // A scope past the end stops at the last sample.
  ASSERT_EQ(MVRA_ExpandDataRead(kSeriesSamples - 2, INT32_MAX, &d), kOk);
  EXPECT_EQ(d.lSpdMax, 300);
  // The sample before the last was never put, so it adds speed 0.
  EXPECT_EQ(d.lSpdMin, 0);
  EXPECT_EQ(d.lDistEnd, 77);
  EXPECT_EQ(MVRA_ExpandDataRead(0, 1, nullptr), kBadArgument);
}

TEST(ExpandDataReadClosed, ClosedLibraryIs9020AndTouchesNothing) {
  MVRA_EXPAND_DATA d;
  std::memset(&d, 0x5A, sizeof d);
  EXPECT_EQ(MVRA_ExpandDataRead(0, 1, &d), kNotOpen);
  EXPECT_EQ(d.lSpdMin, 0x5A5A5A5A);
}

}  // namespace
}  // namespace mvra
