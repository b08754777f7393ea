// The office's rules as pure functions, at their edges: each limit exactly
// (no finding) and half a second past it (a finding).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/rules/rules.h"

namespace mvra::app::rules {
namespace {

constexpr std::uint32_t kMin = kHalfSecondsPerMinute;
constexpr std::uint32_t kHour = kHalfSecondsPerHour;
constexpr std::uint32_t kDay = 172800;
// 2024-04-01 00:00:00, a Monday, as a position.
constexpr std::uint32_t kMonday = 1711929600u * 2;

std::string Spans(const std::vector<Finding>& found) {
  std::string out;
  for (const Finding& f : found) {
    out += std::string(RuleName(f.rule)) + " " + std::to_string(f.start - kMonday) + "-" +
           std::to_string(f.end - kMonday) + " " + std::to_string(f.value) + ";";
  }
  return out;
}

// A series from kMonday: runs of (half-seconds, speed, engine).
struct Run {
  std::uint32_t length;
  std::uint16_t speed;
  std::uint16_t engine;
};
std::vector<Sample> Samples(std::initializer_list<Run> runs) {
  std::vector<Sample> out;
  std::uint32_t distance = 0;
  for (const Run& r : runs) {
    for (std::uint32_t k = 0; k < r.length; ++k) {
      distance += r.speed / 100;
      out.push_back({r.speed, r.engine, distance});
    }
  }
  return out;
}

TEST(Rules, StretchesCountOnlyBreaksOfTheMinimumAndEndAtTheBreakTotal) {
  const Thresholds limits;
  struct Case {
    const char* name;
    std::vector<Stop> stops;  // offsets from kMonday
    std::uint32_t data_end;
    std::vector<Stretch> expected;  // offsets from kMonday
  };
  const std::uint32_t a = 2 * kHour;  // a first stop after 2 h of driving
  const Case cases[] = {
      {"no stop: one stretch to the end of the data", {}, 5 * kHour, {{0, 5 * kHour - 1, 5 * kHour, 0}}},
      {"9:59 is no break, 30 min end the stretch",
       {{a, a + 10 * kMin - 3, false}, {a + 2 * kHour, a + 2 * kHour + 30 * kMin - 1, false}},
       6 * kHour,
       {{0, a + 2 * kHour - 1, 4 * kHour, 0},
        {a + 2 * kHour + 30 * kMin, 6 * kHour - 1, 6 * kHour - a - 2 * kHour - 30 * kMin, 0}}},
      {"10:00 and 20:00 make the total",
       {{a, a + 10 * kMin - 1, false}, {a + 3 * kHour, a + 3 * kHour + 20 * kMin - 1, false}},
       a + 3 * kHour + 20 * kMin,
       {{0, a + 3 * kHour - 1, 5 * kHour - 10 * kMin, 10 * kMin}}},
      {"a stop to the end of the data ends the stretch",
       {{a, a + 5 * kMin, true}}, a + 5 * kMin + 1, {{0, a - 1, a, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<Stop> stops = c.stops;
    for (Stop& s : stops) {
      s.start += kMonday;
      s.end += kMonday;
    }
    std::vector<Stretch> got = DrivingStretches(stops, kMonday, kMonday + c.data_end, limits);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].start - kMonday, c.expected[k].start) << c.name << " " << k;
      EXPECT_EQ(got[k].end - kMonday, c.expected[k].end) << c.name << " " << k;
      EXPECT_EQ(got[k].driving, c.expected[k].driving) << c.name << " " << k;
      EXPECT_EQ(got[k].breaks, c.expected[k].breaks) << c.name << " " << k;
    }
  }
  EXPECT_TRUE(DrivingStretches({}, 0, kMonday + 10, limits).empty()) << "never moves";
}

TEST(Rules, DriverStretchesGoOnAcrossRecordsWithoutARestBetween) {
  const Thresholds limits;
  const std::uint32_t m = kMonday;
  // The first record ends standing (the stop search reports such a stop up
  // to the end position); the next starts `gap` after its end.
  const std::vector<Stop> first_stops = {{m + 3 * kHour - 10, m + 3 * kHour, true}};
  struct Case {
    std::uint32_t gap;
    std::vector<std::uint32_t> driving;  // of each stretch
  };
  const Case cases[] = {
      // 5 min standing is no break: one stretch over both records.
      {5 * kMin, {5 * kHour + 5 * kMin}},
      // 30 min standing (with the 5 s before) end the stretch.
      {30 * kMin, {3 * kHour - 10, 2 * kHour}},
  };
  for (const Case& c : cases) {
    const std::uint32_t second = m + 3 * kHour + c.gap;
    const DrivingPiece pieces[] = {{m, m + 3 * kHour, first_stops}, {second, second + 2 * kHour, {}}};
    std::vector<std::uint32_t> got;
    for (const Stretch& s : DriverStretches(pieces, limits)) got.push_back(s.driving);
    EXPECT_EQ(got, c.driving) << c.gap;
  }
  // The driver's last record ends its stretch where its final stop begins.
  const DrivingPiece last[] = {{m, m + 3 * kHour, first_stops}};
  const std::vector<Stretch> alone = DriverStretches(last, limits);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].end, m + 3 * kHour - 11);
  EXPECT_EQ(alone[0].driving, 3 * kHour - 10);
  // A record that begins before the one before ended is a chain of its own.
  const DrivingPiece overlapping[] = {{m, m + 3 * kHour, {}}, {m + kHour, m + 2 * kHour, {}}};
  std::vector<std::uint32_t> got;
  for (const Stretch& s : DriverStretches(overlapping, limits)) got.push_back(s.driving);
  EXPECT_EQ(got, (std::vector<std::uint32_t>{3 * kHour, kHour}));
}

TEST(Rules, ContinuousDrivingOfExactlyTheLimitIsNoFinding) {
  const Thresholds limits;
  const std::vector<Stretch> stretches = {{kMonday, kMonday + 10, 4 * kHour, 0},
                                          {kMonday + 20, kMonday + 30, 4 * kHour + 1, 0}};
  EXPECT_EQ(Spans(ContinuousDriving(stretches, limits)), "continuous-driving 20-30 400;");
}

TEST(Rules, SpeedingAndIdlingNeedMoreThanTheirTime) {
  const Thresholds limits;  // 90 km/h for over 10 s; idling over 10 min
  const std::vector<Sample> s = Samples({{10, 600, 1500},
                                         {20, 950, 2500},  // 10 s: none
                                         {10, 900, 1500},  // at the limit is not over it
                                         {21, 951, 2500},  // 10.5 s: a finding, peak 95.1
                                         {10, 600, 1500},
                                         {10 * kMin, 0, 700},      // 10:00 idling: none
                                         {10, 0, 0},               // engine off is no idling
                                         {10 * kMin + 1, 0, 700},  // 10:00.5: a finding
                                         {10, 600, 1500}});
  const Series series{kMonday, s};
  EXPECT_EQ(Spans(Speeding(series, limits)), "speeding 40-60 951;");
  const std::uint32_t idle = 71 + 10 * kMin + 10;
  EXPECT_EQ(Spans(Idling(series, limits)),
            "idling " + std::to_string(idle) + "-" + std::to_string(idle + 10 * kMin) + " 100;");
}

TEST(Rules, SuspectDataIsAnImpossibleSpeedOrADistanceRunningBack) {
  const Thresholds limits;
  std::vector<Sample> s = Samples({{10, 600, 1500}, {3, 2001, 3000}, {10, 2000, 3000}});
  s[20].distance = s[19].distance - 150;  // 1.50 km back
  const Series series{kMonday, s};
  EXPECT_EQ(Spans(SuspectSeries(series, limits)), "suspect-data 10-12 2001;suspect-data 19-20 -150;");
  EXPECT_TRUE(SuspectOdometer(1000, 1000, 1, 2).empty());
  ASSERT_EQ(SuspectOdometer(1000, 999, 1, 2).size(), 1u);
  EXPECT_EQ(SuspectOdometer(1000, 999, 1, 2)[0].value, -1);
}

TEST(Rules, DailyDrivingAveragesWithTheDayBeforeAndTheDayAfter) {
  const Thresholds limits;  // 9 h
  struct Case {
    std::vector<std::uint32_t> hours_x2;  // half-hours of driving per day
    std::string expected;
  };
  const std::string d1 = std::to_string(kDay) + "-" + std::to_string(2 * kDay - 1);
  const Case cases[] = {
      {{20, 20, 20}, "daily-driving " + d1 + " 1000;"},  // only the middle day
      {{18, 18, 18}, ""},                                // exactly 9 h is no finding
      {{18, 19, 18}, "daily-driving " + d1 + " 925;"},   // 9.25 h both ways
      {{24, 16, 24}, "daily-driving " + d1 + " 1000;"},  // 8 h between two 12 h days
      {{0, 30, 10}, ""},                                 // 7.5 h with the day before
      {{36}, ""},                                        // no neighbour days: 9 h each way
  };
  for (const Case& c : cases) {
    DrivingDays days{kMonday, {}};
    for (std::uint32_t h : c.hours_x2) days.half_seconds.push_back(h * kHour / 2);
    EXPECT_EQ(Spans(DailyDriving(days, limits)), c.expected) << c.hours_x2.size();
  }
  EXPECT_EQ(DrivingPerDay({kMonday + kDay - 2, Samples({{4, 100, 0}})}, kMonday),
            (std::vector<std::uint32_t>{2, 2}));
}

TEST(Rules, WeeklyDrivingIsTheAverageOfTwoWeeksFromMonday) {
  const Thresholds limits;  // 44 h
  DrivingDays days{kMonday, std::vector<std::uint32_t>(14, 0)};
  days.half_seconds[0] = 40 * kHour;   // Monday of week 1
  days.half_seconds[13] = 48 * kHour;  // Sunday of week 2: 88 h over two weeks
  EXPECT_EQ(Spans(WeeklyDriving(days, limits)), "");
  days.half_seconds[13] += 1;
  EXPECT_EQ(Spans(WeeklyDriving(days, limits)),
            "weekly-driving 0-" + std::to_string(14 * kDay - 1) + " 4400;");
  // Starting on a Wednesday, the weeks still begin on Monday.
  DrivingDays wednesday{kMonday + 2 * kDay, {90 * kHour}};
  const std::vector<Finding> found = WeeklyDriving(wednesday, limits);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].start, kMonday);
  EXPECT_EQ(found[0].value, 4500);
}

TEST(Rules, BindingTimeAndRestAtTheirLimits) {
  const Thresholds limits;  // binding over 13 h, rest under 11 h
  // Day 1: 13 h exactly over two records; day 2 starts 11 h after.
  std::vector<Work> work = {{kMonday + 13 * kHour - 100, kMonday + 13 * kHour - 1},
                            {kMonday, kMonday + 10}};
  const std::uint32_t day2 = kMonday + 13 * kHour + 11 * kHour;
  work.push_back({day2, day2 + kHour});
  EXPECT_EQ(Spans(BindingAndRest(work, limits)), "");
  // Half a second more of work on day 1 makes both findings.
  work[0].end += 1;
  EXPECT_EQ(Spans(BindingAndRest(work, limits)),
            "binding-time 0-" + std::to_string(13 * kHour) + " 1300;rest " +
                std::to_string(13 * kHour + 1) + "-" + std::to_string(24 * kHour - 1) + " 1099;");
}

// Driving, running and stop figures of one series, the cases of the
// library's running time among them: a stop under 10 minutes is running,
// one of 10 minutes or more and the one the data ends in are not.
TEST(Rules, DrivingRunningAndStopsOfASeries) {
  struct Case {
    const char* name;
    std::vector<Sample> samples;
    std::uint32_t driving;
    std::uint32_t running;
    std::vector<Stop> standstills;  // offsets from kMonday, at 10 minutes
    std::size_t stops;              // of those, 10 minutes or longer
  };
  const Case cases[] = {
      {"a 9-minute stop is running",
       Samples({{30 * kMin, 300, 900}, {9 * kMin, 0, 600}, {30 * kMin, 300, 900}}), 60 * kMin,
       69 * kMin, {}, 0},
      {"a 10-minute stop is not",
       Samples({{30 * kMin, 300, 900}, {10 * kMin, 0, 600}, {30 * kMin, 300, 900}}), 60 * kMin,
       60 * kMin, {{30 * kMin, 40 * kMin - 1, false}}, 1},
      {"the stop the data ends in, short or long, is no running",
       Samples({{5 * kMin, 0, 0}, {20 * kMin, 300, 900}, {3 * kMin, 0, 0}}), 20 * kMin, 20 * kMin,
       {{25 * kMin, 28 * kMin - 1, true}}, 0},
      {"a long stop at the end is a stop",
       Samples({{20 * kMin, 300, 900}, {12 * kMin, 0, 0}}), 20 * kMin, 20 * kMin,
       {{20 * kMin, 32 * kMin - 1, true}}, 1},
      {"standing only", Samples({{20 * kMin, 0, 600}}), 0, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Series series{kMonday, c.samples};
    EXPECT_EQ(DrivingTime(series), c.driving);
    EXPECT_EQ(RunningTime(series), c.running);
    const std::vector<Stop> found = Standstills(series, 10 * kMin);
    ASSERT_EQ(found.size(), c.standstills.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
      EXPECT_EQ(found[k].start - kMonday, c.standstills[k].start);
      EXPECT_EQ(found[k].end - kMonday, c.standstills[k].end);
      EXPECT_EQ(found[k].to_end, c.standstills[k].to_end);
    }
    EXPECT_EQ(StopsOf(found, 10 * kMin).size(), c.stops);
  }
  // The highest speed where it first occurs.
  const std::vector<Sample> peaks = Samples({{4, 0, 0}, {2, 500, 0}, {2, 400, 0}, {2, 500, 0}});
  const PeakSpeed peak = HighestSpeed({kMonday, peaks});
  EXPECT_EQ(peak.speed, 500);
  EXPECT_EQ(peak.at, kMonday + 4);
  EXPECT_EQ(FirstMovement({kMonday, peaks}), kMonday + 4);
}

// The time a driver's records cover, each half-second once, split at
// midnight: what caps a day's driving where records overlap.
TEST(Rules, CoveredTimeCountsOverlapsOnceAndSplitsAtMidnight) {
  const struct {
    std::vector<Work> work;
    std::vector<std::uint32_t> covered;
  } cases[] = {
      {{{kMonday + kHour, kMonday + 3 * kHour - 1}, {kMonday + 2 * kHour, kMonday + 4 * kHour - 1}},
       {3 * kHour}},
      // One inside the other, given in any order.
      {{{kMonday + 2 * kHour, kMonday + 3 * kHour - 1}, {kMonday + kHour, kMonday + 5 * kHour - 1}},
       {4 * kHour}},
      // Across midnight: each day its own part; a day with none is 0.
      {{{kMonday + kDay - kHour, kMonday + kDay + kHour - 1},
        {kMonday + 2 * kDay + kHour, kMonday + 2 * kDay + kHour}},
       {kHour, kHour, 1}},
      // Spans that touch are one.
      {{{kMonday, kMonday + kHour - 1}, {kMonday + kHour, kMonday + 2 * kHour - 1}}, {2 * kHour}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CoveredPerDay(c.work, kMonday), c.covered);
  }
}

// Each record that starts before an earlier one ended is paired with the
// earlier one reaching furthest, so a long record overlapping several
// names each of them once.
TEST(Rules, OverlappingRecordsPairWithTheEarlierRecordReachingFurthest) {
  const std::vector<Work> work = {
      {kMonday, kMonday + 10 * kHour - 1},                  // 0: 00:00 to 10:00
      {kMonday + kHour, kMonday + 2 * kHour - 1},           // 1: inside 0
      {kMonday + 9 * kHour, kMonday + 11 * kHour - 1},      // 2: overlaps 0, not 1
      {kMonday + 11 * kHour, kMonday + 12 * kHour - 1},     // 3: starts as 2 ends
      {kMonday + 12 * kHour - 1, kMonday + 13 * kHour - 1}, // 4: its first half-second in 3
  };
  const std::vector<Overlap> found = OverlappingRecords(work);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].record, 1u);
  EXPECT_EQ(found[0].earlier, 0u);
  EXPECT_EQ(found[0].finding.value, 100);  // 1.00 h
  EXPECT_EQ(found[1].record, 2u);
  EXPECT_EQ(found[1].earlier, 0u);
  EXPECT_EQ(found[1].finding.start, kMonday + 9 * kHour);
  EXPECT_EQ(found[1].finding.end, kMonday + 10 * kHour - 1);
  EXPECT_EQ(found[2].record, 4u);
  EXPECT_EQ(found[2].earlier, 3u);
  EXPECT_EQ(found[2].finding.start, found[2].finding.end);
}

}  // namespace
}  // namespace mvra::app::rules
