// Queries over the expanded series, on series laid out by hand: runs of
// constant speed, each a number of half-second samples.
#include "expand/queries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/path.h"
#include "base/text.h"
#include "expand/series.h"
#include "expected.h"
#include "exports/state.h"
#include "import/import_basic_info.h"
#include "mvra.h"
#include "profile.h"
#include "streams.h"
#include "support/log_capture.h"
#include "support/query_env.h"

namespace mvra {
namespace {

using test::QueryEnv;

// Samples lie half a second apart, so a minute holds 120 of them and a 10-minute stop is 1,200
// samples.
constexpr std::uint32_t kMinute = 120;  // samples
// With 172,800 half-seconds to a day, this is 3,456,000,000: above the signed 32-bit range, though
// it fits in 32 unsigned bits. Code that keeps a position in half-seconds must stay unsigned or go
// to 64 bits, while the same moment in whole seconds, 1,728,000,000, still fits a signed int.
constexpr std::uint32_t kBase = 20000u * kPositionsPerDay;  // a day start in 2024
constexpr std::uint32_t kFirst = 7200;  // data begins one hour into the day

// One run of constant speed. Speeds are in tenths of km/h, so 600 is 60 km/h, and 0 is a stopped
// sample.
struct Segment {
  std::uint16_t speed;
  std::uint32_t samples;
};

Segment Drive(std::uint32_t minutes) { return {600, minutes * kMinute}; }
Segment Stop(std::uint32_t minutes) { return {0, minutes * kMinute}; }

// Whole seconds of series index i, and its half-second flag.
std::int32_t Sec(std::uint32_t i) { return static_cast<std::int32_t>((kBase + i) / 2); }
// The remainder that Sec drops. kBase and kFirst are both even, so an odd offset from kFirst gives
// 1 here: kFirst + 11 is index 7211, flag 1.
std::int32_t Half(std::uint32_t i) { return static_cast<std::int32_t>((kBase + i) % 2); }

// The queries read the process-wide LibraryState instead of taking their data as arguments. The
// fixture therefore builds that state by hand before each test and clears it afterwards.
class QueriesTest : public ::testing::Test {
 protected:
  // Brings the library to the point where a query gets past its open check: work buffer allocated
  // and glOpen at 1. The expansion stays empty, so a test has to call Lay before it can expect
  // data rather than kNoData. A stop time of 10 minutes makes the default threshold 1,200 samples.
  void SetUp() override {
    platform::SetEnv(&env_);
    QueryEnv::RouteLog();
    LibraryState& st = State();
    ASSERT_TRUE(st.expand.gpWorkBuf.Allocate(kWorkBufferSize));
    st.frame.glOpen = 1;
    st.frame.settings.lStopTime = 10;
    st.expand.expansion = {};
  }
  // Undoes what the tests and the derived fixture change in the shared state, block index, share
  // code and master settings included. Otherwise a later test would start with them. The
  // environment pointer is cleared too, because env_ is a member and dies with the fixture.
  void TearDown() override {
    LibraryState& st = State();
    st.frame.glOpen = 0;
    st.expand.gpWorkBuf.Reset();
    st.expand.expansion = {};
    st.expand.block_index.reset();
    std::memset(st.expand.basic_info_copy, 0, sizeof st.expand.basic_info_copy);
    st.expand.ClearDistribution();
    st.frame.settings = {};
    CopyField(st.frame.gszIniFile, "");
    CopyField(st.frame.gszLogFile, "");
    platform::SetEnv(nullptr);
  }

  // Lays the runs out from series index `first` (everything else stopped)
  // and describes them in the expansion state as a speed decode does.
  void Lay(const std::vector<Segment>& runs, std::uint32_t first = kFirst) {
    // The whole buffer is zeroed first, so a shorter layout laid after a longer one in the same
    // test leaves no old speeds behind. The runs must fit in the buffer, since the loop below has
    // no bounds check.
    Sample* s = State().expand.Series();
    std::memset(s, 0, kWorkBufferSize);
    // k runs on across the segments, so each begins at the sample after the one before it. After
    // the loop it is the index one past the last sample.
    std::uint32_t k = first;
    for (const Segment& r : runs) {
      for (std::uint32_t n = 0; n < r.samples; ++n, ++k) s[k].speed = r.speed;
    }
    ExpansionState& e = State().expand.expansion;
    e = {};
    e.base_position = kBase;
    e.start_position = kBase + first;
    // The count is taken from the base position, not from `first`, so it includes the stopped
    // samples ahead of the data. One minute of driving from index 7200 gives a count of 7320 and
    // an end position of kBase + 7320, one past the last moving sample at 7319.
    e.sample_count = k;
    e.end_position = kBase + k;
  }

  QueryEnv env_;
};

// One layout and one search window. In the cases below a bound of 0 leaves that side of the window
// open.
struct RunTimeCase {
  const char* name;
  std::vector<Segment> runs;
  std::int32_t search_start;  // seconds
  std::int32_t search_end;
  std::int32_t expected;      // half-seconds
};

TEST_F(QueriesTest, RunningTime) {
  // Index at which the second drive starts, after 30 minutes of driving and 9 of standing. The
  // sample at this index moves again, so a window ending here gives 30 minutes only if its end is
  // exclusive: the 9-minute stop then comes last and is dropped.
  const std::uint32_t end39 = kFirst + 39 * kMinute;
  const RunTimeCase cases[] = {
      {"short_stop_counts_as_running", {Drive(30), Stop(9), Drive(30)}, 0, 0, 69 * kMinute},
      {"ten_minute_stop_is_a_break", {Drive(30), Stop(10), Drive(30)}, 0, 0, 60 * kMinute},
      {"final_stop_of_any_length_excluded", {Drive(30), Stop(1)}, 0, 0, 30 * kMinute},
      {"long_final_stop_excluded_once", {Drive(30), Stop(20)}, 0, 0, 30 * kMinute},
      {"leading_stop_not_counted", {Stop(5), Drive(30), Stop(9), Drive(30)}, 0, 0, 69 * kMinute},
      {"window_starting_inside_a_stop",
       {Drive(10), Stop(20), Drive(10)}, Sec(kFirst + 15 * kMinute), 0, 10 * kMinute},
      {"window_ending_after_a_stop_drops_it",
       {Drive(30), Stop(9), Drive(30)}, Sec(kFirst), Sec(end39), 30 * kMinute},
      {"window_after_the_data", {Drive(30)}, Sec(kFirst + 31 * kMinute), 0, 0},
      {"never_moves", {Stop(60)}, 0, 0, 0},
      {"empty_window", {Drive(30)}, Sec(kFirst + 10 * kMinute), Sec(kFirst + 5 * kMinute), 0},
  };
  for (const RunTimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(c.runs);
    // Several cases expect 0, so the start value is one that no case expects; an output left
    // unwritten then fails the comparison.
    std::int32_t run_time = -1;
    ASSERT_EQ(MVRA_GetRunTime(c.search_start, c.search_end, &run_time), kOk);
    EXPECT_EQ(run_time, c.expected);
  }
}

TEST_F(QueriesTest, MaxSpeedKeepsTheEarliestOfEqualPeaks) {
  // Offsets from kFirst: the first 900 covers 11 to 13, the second 16 to 20, and 700 covers 21 to
  // 24. The first peak sits on an odd index, which makes the half-second flag 1.
  Lay({{600, 11}, {900, 3}, {500, 2}, {900, 5}, {700, 4}});
  MVRA_MAX_SPEED m{};
  ASSERT_EQ(MVRA_GetMaxSpeed(0, 0, &m), kOk);
  EXPECT_EQ(m.lMaxSpd, 900);
  EXPECT_EQ(m.lMaxSpdTime, Sec(kFirst + 11));
  EXPECT_EQ(m.lMaxSpdTime05sec, 1);

  // A window after the first peak finds the second; one holding neither
  // peak finds the lower speed.
  ASSERT_EQ(MVRA_GetMaxSpeed(Sec(kFirst + 16), 0, &m), kOk);
  EXPECT_EQ(m.lMaxSpd, 900);
  EXPECT_EQ(m.lMaxSpdTime, Sec(kFirst + 16));
  // This window opens at offset 22, inside the 700 run and past both peaks, and closes beyond the
  // last sample at offset 24. The end of the data has to limit the search here, not the end of the
  // window.
  ASSERT_EQ(MVRA_GetMaxSpeed(Sec(kFirst + 22), Sec(kFirst + 40), &m), kOk);
  EXPECT_EQ(m.lMaxSpd, 700);

  // A window past the data: 0 at its first index.
  ASSERT_EQ(MVRA_GetMaxSpeed(Sec(kFirst + 100), 0, &m), kOk);
  EXPECT_EQ(m.lMaxSpd, 0);
  EXPECT_EQ(m.lMaxSpdTime, Sec(kFirst + 100));
  EXPECT_EQ(m.lMaxSpdTime05sec, 0);
}

// One search and the answer expected from it. Start, end and length go unused where rc is
// kNothingFound, as the output must then be all zero.
struct StopCase {
  const char* name;
  std::vector<Segment> runs;
  std::uint32_t search;  // series index of the search start
  std::int32_t select;
  Status rc;
  std::uint32_t start;   // series indices of the stop reported
  std::uint32_t end;
  std::int32_t length;
};

TEST_F(QueriesTest, StopSearchWithStopTime10) {
  // Drive 5, stop 9, drive 5, stop 11, drive 5, stop 3 to the end.
  const std::vector<Segment> day = {Drive(5), Stop(9), Drive(5), Stop(11), Drive(5), Stop(3)};
  // The offsets are running sums of the minutes above: 5 + 9 + 5 = 19, then 11 more to 30, 5 more
  // to 35 and 3 more to 38. Changing a segment means changing these too.
  const std::uint32_t s11 = kFirst + 19 * kMinute;  // first sample of the 11-minute stop
  const std::uint32_t d3 = kFirst + 30 * kMinute;   // movement after it
  const std::uint32_t s3 = kFirst + 35 * kMinute;   // the final stop
  const std::uint32_t count = kFirst + 38 * kMinute;
  // Drive 5, stop 15, drive 5, stop 12 to the end.
  const std::vector<Segment> long_stops = {Drive(5), Stop(15), Drive(5), Stop(12)};
  const std::uint32_t s15 = kFirst + 5 * kMinute;
  const std::uint32_t s12 = kFirst + 25 * kMinute;
  const std::uint32_t count2 = kFirst + 37 * kMinute;
  // A stop that reaches the threshold ends on its last stopped sample, even if the data ends
  // there: the closing 12 minutes give count2 - 1 and 1,440 samples. A shorter closing stop ends
  // on the end position, one further, so 3 minutes give 361 rather than 360. For selection 1 what
  // counts is the part of the stop left after the search start: 13 of 15 minutes is enough for a
  // threshold of 10, but 9 is not, and the search moves on to the 12-minute stop.
  const StopCase cases[] = {
      {"nine_minutes_passed_over_eleven_reported", day, kFirst, 0, kOk, s11, d3 - 1,
       11 * kMinute},
      {"same_for_select_2", day, kFirst, 2, kOk, s11, d3 - 1, 11 * kMinute},
      // Select 0 reports a stop still going on at the end, however short;
      // it ends at the end position.
      {"short_final_stop_select_0", day, d3, 0, kStopRunsToEnd, s3, count,
       static_cast<std::int32_t>(count - s3 + 1)},
      {"short_final_stop_select_1", day, d3, 1, kNothingFound, 0, 0, 0},
      {"short_final_stop_select_3", day, d3, 3, kNothingFound, 0, 0, 0},
      {"nothing_moves_after_the_search", day, s3 + 10, 0, kNothingFound, 0, 0, 0},
      {"search_past_the_data", day, count, 0, kNothingFound, 0, 0, 0},
      // Select 1 from inside a stop reports it from the search start.
      {"select_1_inside_a_long_enough_stop", day, s11 + 1, 1, kOk, s11 + 1, d3 - 1,
       11 * kMinute - 1},
      {"select_1_from_inside_15_minutes", long_stops, s15 + 2 * kMinute, 1, kOk,
       s15 + 2 * kMinute, s12 - 5 * kMinute - 1, 13 * kMinute},
      {"select_0_from_inside_15_minutes_skips_it", long_stops, s15 + 2 * kMinute, 0,
       kStopRunsToEnd, s12, count2 - 1, 12 * kMinute},
      {"select_1_leading_part_too_short", long_stops, s15 + 6 * kMinute, 1, kStopRunsToEnd, s12,
       count2 - 1, 12 * kMinute},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(c.runs);
    MVRA_STOP_TIME st;
    // Filled with a non-zero pattern so that the all-zero check for kNothingFound proves the call
    // cleared the record, and did not just find it empty.
    std::memset(&st, 0x5A, sizeof st);
    // The search start goes in as two arguments, seconds and half-second flag. For s11 + 1, index
    // 9481, the flag is 1; without it the search would begin one sample earlier.
    ASSERT_EQ(MVRA_GetStopTime(Sec(c.search), Half(c.search), c.select, &st), c.rc);
    if (c.rc == kNothingFound) {
      const MVRA_STOP_TIME zero{};
      EXPECT_EQ(std::memcmp(&st, &zero, sizeof st), 0);
      continue;
    }
    EXPECT_EQ(st.lStart, Sec(c.start));
    EXPECT_EQ(st.lStart_05sec, Half(c.start));
    EXPECT_EQ(st.lEnd, Sec(c.end));
    EXPECT_EQ(st.lEnd_05sec, Half(c.end));
    EXPECT_EQ(st.lStopLength, c.length);
  }
  EXPECT_TRUE(env_.LogLines().empty()) << "7 and 10 are answers, not failures";
}

// The stop search sample by sample: skip to the first movement, report
// a stop at the search start for selection 1, then count stopped samples
// until a stop reaches the threshold; else the stop going on at the end.
Status PlainStop(std::uint64_t a, std::int32_t select, MVRA_STOP_TIME* out) {
  // Reads the same state as the query under test but visits the samples one at a time, so the two
  // can be compared on any layout. It expects a position at or after the base, because i below is
  // used as an index.
  const ExpansionState& e = State().expand.expansion;
  const Sample* s = State().expand.Series();
  // Positions are widened to signed 64 bits, so the subtractions below can be compared without
  // unsigned wraparound and -1 can stand for no stop.
  const std::int64_t base = e.base_position;
  const std::int64_t count = e.sample_count;
  // The setting is in minutes and the threshold in samples: 10 becomes 1,200.
  const std::int64_t t = State().frame.settings.lStopTime * 120;
  *out = MVRA_STOP_TIME{};
  // Takes start and end as half-second positions and splits each into whole seconds and a flag.
  // The length stays in half-seconds.
  auto report = [&](std::int64_t start, std::int64_t end, std::int64_t length) {
    *out = {static_cast<std::int32_t>(start / 2), static_cast<std::int32_t>(start % 2),
            static_cast<std::int32_t>(end / 2), static_cast<std::int32_t>(end % 2),
            static_cast<std::int32_t>(length)};
  };
  const std::int64_t i = static_cast<std::int64_t>(a) - base;
  if (i >= count) return kNothingFound;
  // First moving sample at or after the search start. If there is none, nothing is found, even
  // when the rest of the data is one long stop.
  std::int64_t m = i;
  while (m < count && s[m].speed == 0) ++m;
  if (m >= count) return kNothingFound;
  // The distance from the search start to the first movement is what remains of the stop the
  // search began in. One sample into an 11-minute stop that is 1,319, still at least 1,200, so
  // selection 1 reports it from the search start. Other selections pass over it.
  if (select == 1 && m != i && base + m - static_cast<std::int64_t>(a) >= t) {
    report(static_cast<std::int64_t>(a), base + m - 1, base + m - static_cast<std::int64_t>(a));
    return kOk;
  }
  // `stop` is the position of the first sample of the stop being followed, or -1 while moving; z
  // counts its samples so far. Any movement resets both, so separate short stops never add up to
  // the threshold.
  std::int64_t stop = -1, z = 0;
  // Counting starts at the first movement, not at the search start. This is how a stop already
  // under way at the search start is left out.
  for (std::int64_t k = m; k < count; ++k) {
    if (s[k].speed != 0) {
      stop = -1;
      z = 0;
      continue;
    }
    if (stop < 0) stop = base + k;
    // Reaching the threshold settles that this stop is the answer. The inner loop then runs k to
    // the sample after the stop, so the end reported is k - 1 and the length k minus the start. If
    // k has reached the count, the data ended while still standing.
    if (++z == t) {
      while (k < count && s[k].speed == 0) ++k;
      report(stop, base + k - 1, base + k - stop);
      return k == count ? kStopRunsToEnd : kOk;
    }
  }
  // The loop ended with no stop reaching the threshold. `stop` is still -1 if the last sample
  // moves, and then there is nothing to report.
  if (stop < 0 || stop <= static_cast<std::int64_t>(a)) return kNothingFound;
  // A short closing stop is measured to the end position instead of the last sample. Both ends are
  // counted in the length, hence the + 1: 3 minutes up to an end one past the data come to 361.
  const std::int64_t end = e.end_position;
  if (select != 0 && end - stop < t) return kNothingFound;
  report(stop, end, end - stop + 1);
  return kStopRunsToEnd;
}

TEST_F(QueriesTest, StopSearchFollowsTheSampleBySampleRule) {
  // The fixed seed gives the same layouts on every run, so a round named in a failure can be
  // repeated. The generator drops its 8 lowest bits because in this kind of generator they repeat
  // after short periods. Adding or removing a call to next changes every layout after it.
  std::uint32_t seed = 777;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const std::int32_t stop_times[] = {1, 2, 10, 15};
    State().frame.settings.lStopTime = stop_times[next(4)];
    std::vector<Segment> runs;
    // About half the rounds open with a stop, up to 2,500 samples, so searches also begin where
    // nothing has moved yet.
    if (next(2)) runs.push_back({0, 1 + next(2500)});
    for (std::uint32_t j = 1 + next(12); j > 0; --j) {
      // The 1 + keeps the speed above 0; a moving run with speed 0 would merge with the stops
      // around it. Inside braces the two calls to next are evaluated left to right, so the
      // sequence does not depend on the compiler.
      runs.push_back({static_cast<std::uint16_t>(1 + next(900)), 1 + next(400)});
      // Short stops, long ones, and ones of the threshold's length give or
      // take a sample.
      const std::uint32_t t = static_cast<std::uint32_t>(State().frame.settings.lStopTime) * kMinute;
      const std::uint32_t kind = next(3);
      // The last kind straddles the threshold: with a stop time of 1 minute it gives 119, 120 or
      // 121 samples, one below, exactly on and one above.
      runs.push_back({0, kind == 0   ? 1 + next(200)
                         : kind == 1 ? 100 + next(2500)
                                     : t - 1 + next(3)});
    }
    // Without this last run the data ends in a stop, which leads to kStopRunsToEnd or to the short
    // closing stop.
    if (next(2)) runs.push_back({400, 1 + next(300)});
    // Starting on an even or an odd index shifts the whole layout by half a second, so both values
    // of the flag occur at the edges of stops.
    Lay(runs, kFirst + next(2));
    // Moves the end position onto the last sample while the count stays as it is. A short closing
    // stop reported by selection 0 must follow the end position, so mixing up the two values shows
    // here.
    if (next(2)) State().expand.expansion.end_position -= 1;
    const std::uint32_t count = State().expand.expansion.sample_count;
    for (int probe = 0; probe < 25; ++probe) {
      // Ranges from two samples before the data to one past the count, both included, so the edges
      // on either side are probed as well as the inside.
      const std::uint32_t at = kFirst - 2 + next(count - kFirst + 4);
      const std::int32_t select = static_cast<std::int32_t>(next(4));
      SCOPED_TRACE(testing::Message() << "index " << at << " select " << select);
      // Neither record is initialised. The byte comparison therefore also requires the query to
      // write the whole record when nothing is found, as PlainStop does by zeroing it first.
      MVRA_STOP_TIME got, want;
      const Status rc = MVRA_GetStopTime(Sec(at), Half(at), select, &got);
      ASSERT_EQ(rc, PlainStop(kBase + at, select, &want));
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
    }
  }
}

TEST_F(QueriesTest, StopSearchBeforeTheDataGivesAnEmptyStop) {
  Lay({Drive(5), Stop(20), Drive(5)});
  MVRA_STOP_TIME st;
  std::memset(&st, 0x5A, sizeof st);
  // Second 1000 lies far before the base position, unlike the probes above, which stay inside the
  // series. The answer is kOk with an empty record, not kNothingFound, so a caller has to look at
  // the length to tell.
  ASSERT_EQ(MVRA_GetStopTime(1000, 1, 0, &st), kOk);
  const MVRA_STOP_TIME zero{};
  EXPECT_EQ(std::memcmp(&st, &zero, sizeof st), 0);
}

TEST_F(QueriesTest, StopThresholdFollowsTheSetting) {
  Lay({Drive(5), Stop(11), Drive(5)});
  MVRA_STOP_TIME st{};
  // Eleven minutes are 1,320 samples. A setting of 12 asks for 1,440 and finds nothing; a setting
  // of 11 asks for exactly 1,320, and a stop equal to the threshold counts. The setting is changed
  // without laying the series again, so it has to be read at each call.
  State().frame.settings.lStopTime = 12;
  EXPECT_EQ(MVRA_GetStopTime(Sec(kFirst), 0, 3, &st), kNothingFound);
  State().frame.settings.lStopTime = 11;
  EXPECT_EQ(MVRA_GetStopTime(Sec(kFirst), 0, 3, &st), kOk);
  EXPECT_EQ(st.lStopLength, static_cast<std::int32_t>(11 * kMinute));
}

// Mind the units: run_time is in half-seconds and cont_run_time in seconds, as in the record
// returned. A cont_start of 0 marks a layout that never moves.
struct ContCase {
  const char* name;
  std::int32_t stop_time;
  std::vector<Segment> runs;
  std::int32_t run_time;       // half-seconds
  std::int32_t cont_run_time;  // seconds
  std::uint32_t cont_start;    // series index
  std::int32_t drv_day = 1;
};

// With StopTime 1: `n` one-minute stops (each reported, none a break),
// then 1000 half-seconds of driving, a break of over 30 minutes and
// 600 half-seconds of driving.
std::vector<Segment> ShortStopsThenBreak(std::uint32_t n) {
  std::vector<Segment> runs;
  // Each pair is 152 samples. Its stop of 121 just passes the one-minute threshold of 120 and so
  // uses up one of the stops looked at, but it is far below the 1,200 samples needed to count
  // towards a break.
  for (std::uint32_t j = 0; j < n; ++j) runs.insert(runs.end(), {{300, 31}, {0, 121}});
  runs.insert(runs.end(), {{300, 1000}, {0, 3700}, {300, 600}});
  return runs;
}

TEST_F(QueriesTest, LongestContinuousDriving) {
  // Two minutes standing, then drive 3 h, stop 10 min, drive 1 h, stop
  // 20 min, drive 2 h to the end of the data.
  const std::vector<Segment> trip = {Stop(2),   Drive(180), Stop(10), Drive(60),
                                 Stop(20), Drive(120)};
  // Standing before the first movement belongs to no stretch, so the expected start is after these
  // two minutes.
  const std::uint32_t moving = kFirst + 2 * kMinute;
  // Drive 1 h, stop 30 min, drive 1 h, stop 30 min, drive 3 h: each stop
  // ends a stretch; the last 3 h never reach 30 minutes of breaks.
  const std::vector<Segment> shifts = {Drive(60), Stop(30), Drive(60), Stop(30), Drive(180)};
  const std::vector<Segment> longer_second = {Drive(60), Stop(30), Drive(90), Stop(30), Drive(10)};
  // The running time of the trip is 360 minutes under both settings, because its own 10-minute
  // rule does not follow the stop time. In `shifts` the closing 3 hours are longer than either
  // 1-hour stretch but are not ended by a break, so they do not compete. In the last two cases the
  // one-minute stops count as driving. Their data spans about 333,500 samples, more than one day
  // of 172,800, hence 2 driving days.
  const ContCase cases[] = {
      // The breaks reach 30 minutes at the end of the second stop.
      {"stop_time_10", 10, trip, 360 * kMinute, 4 * 3600, moving},
      // The 10-minute stop is never found: the default, the running time.
      {"stop_time_15", 15, trip, 360 * kMinute, 360 * 60, moving},
      {"equal_later_stretch_keeps_the_first", 10, shifts, 300 * kMinute, 3600, kFirst},
      {"longer_later_stretch_replaces", 10, longer_second, 160 * kMinute, 90 * 60,
       kFirst + 90 * kMinute},
      {"never_moves", 10, {Stop(30)}, 0, 0, 0},
      // The scan looks at 2,160 stops: a break that is the 2,160th ends a
      // stretch; one that is the 2,161st is never seen.
      {"break_is_the_last_stop_looked_at", 1, ShortStopsThenBreak(2159),
       2159 * 152 + 1600, (2159 * 152 + 1000) / 2, kFirst, 2},
      {"break_lies_past_the_stops_looked_at", 1, ShortStopsThenBreak(2160),
       2160 * 152 + 1600, (2160 * 152 + 1600) / 2, kFirst, 2},
  };
  for (const ContCase& c : cases) {
    SCOPED_TRACE(c.name);
    State().frame.settings.lStopTime = c.stop_time;
    Lay(c.runs);
    // Set after Lay, which resets the expansion state. The value must come back unchanged as the
    // distance.
    State().expand.expansion.running_distance = 12345;
    MVRA_EXPAND_INFO_TIME t;
    MVRA_EXPAND_INFO_CREW crew;
    std::int32_t distance = 0;
    ASSERT_EQ(MVRA_GetExpandDataInfo(&t, &crew, &distance), kOk);
    const ExpansionState& e = State().expand.expansion;
    EXPECT_EQ(t.lStart, static_cast<std::int32_t>(e.start_position / 2));
    EXPECT_EQ(t.lEnd, static_cast<std::int32_t>(e.end_position / 2));
    // The recording time is in half-seconds, while the start and end above it are in whole
    // seconds.
    EXPECT_EQ(t.lRecTime, static_cast<std::int32_t>(e.end_position - e.start_position));
    EXPECT_EQ(t.lDrvDay, c.drv_day);
    EXPECT_EQ(t.lRunTime, c.run_time);
    EXPECT_EQ(t.lContRunTime, c.cont_run_time);
    if (c.cont_start == 0) {
      EXPECT_EQ(t.lContRunStart, 0);
    } else {
      EXPECT_EQ(t.lContRunStart, Sec(c.cont_start));
      EXPECT_EQ(t.lContRunStart_05sec, Half(c.cont_start));
    }
    EXPECT_EQ(distance, 12345);
  }
}

// The longest continuous driving step by step, as the stops reported by
// MVRA_GetStopTime one after the other add up to 30-minute breaks: the
// rule that the one-pass summary must give.
void StepByStep(MVRA_EXPAND_INFO_TIME* t) {
  // Takes lStart and lEnd from the record, so the caller must have filled them in. The four fields
  // for running time and continuous driving are then written here.
  ASSERT_EQ(MVRA_GetRunTime(t->lStart, t->lEnd, &t->lRunTime), kOk);
  std::uint32_t p = 0;
  ASSERT_EQ(fnGetRunStartTime(State().expand, &p), kOk);
  // Default for when no stretch is ended: the whole running time, turned from half-seconds into
  // seconds, starting at the first movement.
  t->lContRunTime = t->lRunTime / 2;
  t->lContRunStart = static_cast<std::int32_t>(p / 2);
  t->lContRunStart_05sec = static_cast<std::int32_t>(p % 2);
  // r is where the current stretch began, a the break time gathered in it and best the longest
  // driving so far, all in half-seconds. `search` moves past every stop, whereas r moves only when
  // a stretch ends.
  std::int64_t r = p, a = 0, best = 0;
  std::uint32_t search = p;
  for (int n = 0; n < 2160; ++n) {
    MVRA_STOP_TIME st;
    const Status rc = MVRA_GetStopTime(static_cast<std::int32_t>(search / 2),
                                       static_cast<std::int32_t>(search % 2), 0, &st);
    // No further stop means the current stretch never reached its 30 minutes of breaks. It is left
    // out, and the default or the best so far stands.
    if (rc == kNothingFound) break;
    ASSERT_TRUE(rc == kOk || rc == kStopRunsToEnd) << rc;
    // A stop under 10 minutes (1,200) is not a break and stays part of the driving. A stop that
    // runs to the end of the data is taken off whatever its length, since no driving follows it.
    if (st.lStopLength >= 1200 || rc == kStopRunsToEnd) a += st.lStopLength;
    // Doubling the seconds gives about 3.46 billion, too much for a signed 32-bit value, so the
    // widening has to come before the multiplication.
    const std::int64_t end = static_cast<std::int64_t>(static_cast<std::uint32_t>(st.lEnd)) * 2 +
                             st.lEnd_05sec;
    // 3,600 half-seconds are 30 minutes. Below that the stretch goes on, and the next search
    // starts on the sample after this stop with r and a kept.
    if (a < 3600 && rc != kStopRunsToEnd) {
      search = static_cast<std::uint32_t>(end + 1);
      continue;
    }
    // Samples from r to the end of the stop, both included, less the breaks. For the trip above
    // with stop time 10 the end is r + 32,399 and the breaks are 3,600, which gives 28,800, or 4
    // hours. For a short closing stop the extra sample in its length cancels out against its later
    // end.
    const std::int64_t k = end - r - a + 1;
    // Strictly greater, so of two equal stretches the earlier one is kept.
    if (k > best) {
      best = k;
      t->lContRunTime = static_cast<std::int32_t>(k / 2);
      t->lContRunStart = static_cast<std::int32_t>(r / 2);
      t->lContRunStart_05sec = static_cast<std::int32_t>(r % 2);
    }
    if (rc == kStopRunsToEnd) break;
    // The next stretch begins on the sample after the break, which moves again, and gathers its
    // own breaks from zero.
    r = search = static_cast<std::uint32_t>(end + 1);
    a = 0;
  }
}

TEST_F(QueriesTest, OnePassSummaryFollowsTheStepByStepRule) {
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::int32_t stop_times[] = {1, 2, 5, 10, 15, 30};
    State().frame.settings.lStopTime = stop_times[next(6)];
    // Runs of moving and stopped samples: many short ones, some of several
    // minutes to an hour.
    std::vector<Segment> runs;
    if (next(2)) runs.push_back({0, 1 + next(3000)});
    const std::uint32_t n = 1 + next(60);
    for (std::uint32_t j = 0; j < n; ++j) {
      // Drives last up to 9,000 samples, or 75 minutes. With up to 60 pairs of drive and stop,
      // several stretches can compete in one round.
      runs.push_back({static_cast<std::uint16_t>(1 + next(1200)), 1 + next(9000)});
      const std::uint32_t kind = next(4);
      // Half of the stops fall in the last group, 1,000 to 6,999 samples. It spans both limits
      // that matter, 1,200 for a stop to count as a break and 3,600 for the breaks to end a
      // stretch.
      runs.push_back({0, kind == 0 ? 1 + next(200) : kind == 1 ? 100 + next(2000)
                                                   : 1000 + next(6000)});
    }
    if (next(2)) runs.push_back({500, 1 + next(3000)});
    if (round == 0) {
      // More one-minute stops than the scan looks at, then 30 minutes of
      // breaks: that stretch of driving lies past the limit.
      State().frame.settings.lStopTime = 1;
      runs.clear();
      // 2,200 stops of 121 samples use up the limit of 2,160 before the real breaks come. Those
      // are three stops of 1,300, together 3,900 and so over 3,600; code without the limit would
      // end a stretch there and give a different answer.
      for (int j = 0; j < 2200; ++j) runs.insert(runs.end(), {{300, 30}, {0, 121}});
      runs.insert(runs.end(), {{300, 30000}, {0, 1300}, {300, 30}, {0, 1300}, {300, 30},
                               {0, 1300}, {300, 5000}});
    }
    Lay(runs, kFirst + next(3));
    // A 24-hour decode ends one half-second before the sample count.
    if (next(2)) State().expand.expansion.end_position -= 1;

    MVRA_EXPAND_INFO_TIME got, want;
    MVRA_EXPAND_INFO_CREW crew;
    std::int32_t distance = 0;
    ASSERT_EQ(MVRA_GetExpandDataInfo(&got, &crew, &distance), kOk);
    // The copy hands StepByStep the start and end it needs. It overwrites the four fields compared
    // below, so the comparison is not of the result with itself.
    want = got;
    StepByStep(&want);
    EXPECT_EQ(got.lRunTime, want.lRunTime);
    EXPECT_EQ(got.lContRunTime, want.lContRunTime);
    EXPECT_EQ(got.lContRunStart, want.lContRunStart);
    EXPECT_EQ(got.lContRunStart_05sec, want.lContRunStart_05sec);
  }
}

TEST_F(QueriesTest, DrivingDaysCountWholeDaysOfTheExtent) {
  Lay({Drive(10)});
  ExpansionState& e = State().expand.expansion;
  // The extent is stretched in the state alone; the samples stay at ten minutes of driving. One
  // half-second more than two full days must already count as a third day.
  e.end_position = e.start_position + 2 * kPositionsPerDay + 1;
  MVRA_EXPAND_INFO_TIME t;
  MVRA_EXPAND_INFO_CREW crew;
  std::int32_t distance = 0;
  ASSERT_EQ(MVRA_GetExpandDataInfo(&t, &crew, &distance), kOk);
  EXPECT_EQ(t.lDrvDay, 3);
  EXPECT_EQ(t.lRecTime, static_cast<std::int32_t>(2 * kPositionsPerDay + 1));
}

// Names of the expansion's driver, share code and car from the masters.
class QueryNamesTest : public QueriesTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it installs env_ and clears the expansion state; laying
    // the series before it would lose the data.
    QueriesTest::SetUp();
    CopyField(State().frame.gszIniFile, "set.ini");
    // Profile entries are keyed by file, section and key. The folder from PathName and the file
    // names from FileName together make the paths under which the master files are stored below.
    env_.profile[{"set.ini", "PathName", "FilePath"}] = "MD";
    env_.profile[{"set.ini", "FileName", "CrewMasterFile"}] = "crew.csv";
    env_.profile[{"set.ini", "FileName", "CarMasterFile"}] = "car.csv";
    // The share driver's line stops after the name, so a lookup also meets a record with fewer
    // fields than the title line. The car master has no title line at all.
    env_.files[NativeSeparators("MD\\crew.csv")] =
        "Code,Name,Kana,Post\r\n77,Taro,t,Chief\r\n12345,Share Co\r\n";
    env_.files[NativeSeparators("MD\\car.csv")] = "500,Truck 500\r\n";
    // The base fixture does not allocate a block index, though its TearDown releases one. Codes
    // writes through this pointer, so it must be there before a test calls it.
    State().expand.block_index = AllocateZeroed<BlockIndex>();
    ASSERT_NE(State().expand.block_index, nullptr);
    Lay({Drive(10)});
  }
  // Puts the codes where the query looks for them: driver and car in the first block entry, the
  // share code as a big-endian value at byte 64 of the basic information copy.
  void Codes(std::uint32_t driver, std::uint32_t share, std::uint32_t car) {
    State().expand.block_index->count = 1;
    State().expand.block_index->entry[0][kBlockDriverCode] = driver;
    State().expand.block_index->entry[0][kBlockCarCode] = car;
    StoreBe32(State().expand.basic_info_copy + 64, share);
  }
  MVRA_EXPAND_INFO_CREW Info() {
    MVRA_EXPAND_INFO_TIME t;
    MVRA_EXPAND_INFO_CREW crew;
    // The pattern has no zero bytes, so a name left unwritten or without its terminator cannot
    // pass for an empty or properly ended string.
    std::memset(&crew, 0x5A, sizeof crew);
    std::int32_t distance = 0;
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(MVRA_GetExpandDataInfo(&t, &crew, &distance), kOk);
    return crew;
  }
};

TEST_F(QueryNamesTest, FoundInTheMasters) {
  Codes(77, 12345, 500);
  const MVRA_EXPAND_INFO_CREW c = Info();
  EXPECT_EQ(c.lDriverCode, 77);
  EXPECT_STREQ(c.szDriverName, "Taro");
  EXPECT_STREQ(c.szDriverPostName, "Chief");
  EXPECT_EQ(c.lShareCode, 12345);
  EXPECT_STREQ(c.szShareName, "Share Co");
  EXPECT_EQ(c.lCarCode, 500);
  EXPECT_STREQ(c.szCarName, "Truck 500");
}

TEST_F(QueryNamesTest, NotFoundGivesTheFallbackTextsCutToTheirFields) {
  CopyField(State().frame.settings.szNoMatchDriver, "Unknown");
  CopyField(State().frame.settings.szNoMatchCar, "No car");
  Codes(1234, 999, 42);
  MVRA_EXPAND_INFO_CREW c = Info();
  // The fallback is the configured text followed by the code in brackets, padded with zeros to
  // eight digits.
  EXPECT_STREQ(c.szDriverName, "Unknown(00001234)");
  EXPECT_STREQ(c.szDriverPostName, "");
  EXPECT_EQ(c.lShareCode, 999);
  EXPECT_STREQ(c.szShareName, "");
  EXPECT_STREQ(c.szCarName, "No car(00000042)");

  // The longest texts: the driver's is cut to 19 bytes and the car's to
  // 35, each NUL-terminated inside its own field.
  CopyField(State().frame.settings.szNoMatchDriver, std::string(16, 'D'));
  CopyField(State().frame.settings.szNoMatchCar, std::string(32, 'C'));
  c = Info();
  // Compares the full width of the field, terminator included. The complete text would take 26
  // bytes; the field holds 16 letters, the first 3 characters of the code part and a NUL, 20 in
  // all. The car field works the same way with 32 + 3 + 1 = 36.
  EXPECT_EQ(std::string(c.szDriverName, sizeof c.szDriverName),
            std::string(16, 'D') + "(00" + std::string(1, '\0'));
  EXPECT_STREQ(c.szDriverPostName, "");
  EXPECT_EQ(std::string(c.szCarName, sizeof c.szCarName),
            std::string(32, 'C') + "(00" + std::string(1, '\0'));
  EXPECT_EQ(c.lShareCode, 999);
}

TEST_F(QueryNamesTest, ShareCode0FindsTheTitleLine) {
  // The title line of crew.csv has the word Code where the other lines have a number. A lookup of
  // code 0 matches that line and returns its second field, so the share name is not empty when the
  // share code is 0.
  Codes(77, 0, 500);
  EXPECT_STREQ(Info().szShareName, "Name");
}

TEST_F(QueriesTest, SerialAndDistributionRows) {
  Lay({Drive(1)});
  State().expand.expansion.serial = 4711;
  std::int32_t serial = 0;
  ASSERT_EQ(MVRA_GetExpandDataSerial(&serial), kOk);
  EXPECT_EQ(serial, 4711);

  DistributionTable& d = State().expand.Distribution();
  // First and last row get different values, 1000 and 2000 plus the column, so a wrong row or a
  // shifted column shows in the number read back.
  for (int c = 0; c < kDistColumns; ++c) {
    d.cell[0][c] = 1000 + c;
    d.cell[kDistRows - 1][c] = 2000 + c;
  }
  std::uint32_t row[kDistColumns];
  // Engine numbers count from 1 while the table rows count from 0: 1 reads row 0 and 800 the last
  // row.
  ASSERT_EQ(MVRA_GetSpdEngDistData(1, row), kOk);
  EXPECT_EQ(row[0], 1000u);
  EXPECT_EQ(row[139], 1139u);
  ASSERT_EQ(MVRA_GetSpdEngDistData(800, row), kOk);
  EXPECT_EQ(row[139], 2139u);
  // The values just outside the range on both sides, and a negative one. Each must be refused
  // before it is turned into a row index, and the log line must carry the number as it was passed.
  for (const std::int32_t bad : {0, 801, -1}) {
    EXPECT_EQ(MVRA_GetSpdEngDistData(bad, row), kBadArgument);
    EXPECT_EQ(env_.LogLines().back(),
              "MVRA_GetSpdEngDistData,MVRA_GetSpdEngDistData(3),rc=8000,lEngNum=" +
                  std::to_string(bad) + ",NULL");
  }
  EXPECT_EQ(row[139], 2139u) << "a refused row leaves the output alone";
}

TEST_F(QueriesTest, RunStartIsTheFirstMovement) {
  Lay({Stop(3), Drive(1)}, 101);
  std::uint32_t p = 1;
  ASSERT_EQ(fnGetRunStartTime(State().expand, &p), kOk);
  // Starting at index 101 with 360 stopped samples, the first movement is at index 461. The
  // function returns a full position, so the base is added.
  EXPECT_EQ(p, kBase + 101 + 3 * kMinute);
  Lay({Stop(3)});
  // Data without any movement is not an error: the result is kOk with position 0, which callers
  // must tell apart from a real position.
  ASSERT_EQ(fnGetRunStartTime(State().expand, &p), kOk);
  EXPECT_EQ(p, 0u);
  // A start position of 0 is how the state says that nothing is expanded. It gives kNoData even
  // though the series is still in the buffer.
  State().expand.expansion.start_position = 0;
  EXPECT_EQ(fnGetRunStartTime(State().expand, &p), kNoData);
}

// The open and expansion checks of every query, and the argument checks,
// each with its log line.
struct CheckCase {
  // Each call is made twice, first with the library closed and then open but with nothing
  // expanded. The cases hold the code and the exact log line expected each time.
  const char* name;
  std::function<Status()> call;
  Status closed_rc;
  const char* closed_line;
  Status empty_rc;
  const char* empty_line;
};

TEST_F(QueriesTest, ChecksAndTheirLogLines) {
  MVRA_STOP_TIME st{};
  MVRA_MAX_SPEED ms{};
  OptData_BasicInfo info{};
  // A value that neither refused call may overwrite; it is checked after the loop.
  info.lMaxSpd = 7;
  MVRA_EXPAND_INFO_TIME t{};
  MVRA_EXPAND_INFO_CREW c{};
  std::int32_t v = 0;
  std::uint32_t row[kDistColumns];
  // The number in brackets in each log line tells which check refused the call. For the stop
  // search these are 1 for closed, 2 for the selection and 3 for no data. The serial query logs
  // under the name MVRA_GetExpandDataInfo, so its lines equal those of the case before it. The
  // lambdas refer to the locals above and can be called only inside this test.
  const CheckCase cases[] = {
      {"run_time", [&] { return MVRA_GetRunTime(11, 22, &v); }, kNotOpen,
       "MVRA_GetRunTime,MVRA_GetRunTime(1),rc=9020,lSearchStart=11:lSearchEnd=22,NULL", kNoData,
       "MVRA_GetRunTime,MVRA_GetRunTime(2),rc=3501,lSearchStart=11:lSearchEnd=22,NULL"},
      {"max_speed", [&] { return MVRA_GetMaxSpeed(11, 22, &ms); }, kNotOpen,
       "MVRA_GetMaxSpeed,MVRA_GetMaxSpeed(1),rc=9020,lSearchStart=11:lSearchEnd=22,NULL", kNoData,
       "MVRA_GetMaxSpeed,MVRA_GetMaxSpeed(2),rc=3501,lSearchStart=11:lSearchEnd=22,NULL"},
      // The import asks through the same step and logs the same lines.
      {"import_max_speed", [&] { return FillMaxSpeedOf(State().expand, State().frame.glOpen == 1, 11, 22, &info); }, kNotOpen,
       "MVRA_GetMaxSpeed,MVRA_GetMaxSpeed(1),rc=9020,lSearchStart=11:lSearchEnd=22,NULL", kNoData,
       "MVRA_GetMaxSpeed,MVRA_GetMaxSpeed(2),rc=3501,lSearchStart=11:lSearchEnd=22,NULL"},
      {"stop_time", [&] { return MVRA_GetStopTime(11, 1, 2, &st); }, kNotOpen,
       "MVRA_GetStopTime,MVRA_GetStopTime(1),rc=9020,lSearchStart=11:lSearchStart05sec=1:"
       "lTimeSelect=2,NULL",
       kNoData,
       "MVRA_GetStopTime,MVRA_GetStopTime(3),rc=3501,lSearchStart=11:lSearchStart05sec=1:"
       "lTimeSelect=2,NULL"},
      // The selection is checked before the expansion.
      {"stop_time_bad_select", [&] { return MVRA_GetStopTime(11, 0, 4, &st); }, kNotOpen,
       "MVRA_GetStopTime,MVRA_GetStopTime(1),rc=9020,lSearchStart=11:lSearchStart05sec=0:"
       "lTimeSelect=4,NULL",
       kBadArgument,
       "MVRA_GetStopTime,MVRA_GetStopTime(2),rc=8000,lSearchStart=11:lSearchStart05sec=0:"
       "lTimeSelect=4,NULL"},
      {"stop_time_negative_select", [&] { return MVRA_GetStopTime(11, 0, -1, &st); }, kNotOpen,
       "MVRA_GetStopTime,MVRA_GetStopTime(1),rc=9020,lSearchStart=11:lSearchStart05sec=0:"
       "lTimeSelect=-1,NULL",
       kBadArgument,
       "MVRA_GetStopTime,MVRA_GetStopTime(2),rc=8000,lSearchStart=11:lSearchStart05sec=0:"
       "lTimeSelect=-1,NULL"},
      {"expand_info", [&] { return MVRA_GetExpandDataInfo(&t, &c, &v); }, kNotOpen,
       "MVRA_GetExpandDataInfo,MVRA_GetExpandDataInfo(1),rc=9020,NULL,NULL", kNoData,
       "MVRA_GetExpandDataInfo,MVRA_GetExpandDataInfo(2),rc=3501,NULL,NULL"},
      {"serial", [&] { return MVRA_GetExpandDataSerial(&v); }, kNotOpen,
       "MVRA_GetExpandDataInfo,MVRA_GetExpandDataInfo(1),rc=9020,NULL,NULL", kNoData,
       "MVRA_GetExpandDataInfo,MVRA_GetExpandDataInfo(2),rc=3501,NULL,NULL"},
      {"distribution", [&] { return MVRA_GetSpdEngDistData(5, row); }, kNotOpen,
       "MVRA_GetSpdEngDistData,MVRA_GetSpdEngDistData(1),rc=9020,lEngNum=5,NULL", kNoData,
       "MVRA_GetSpdEngDistData,MVRA_GetSpdEngDistData(2),rc=3501,lEngNum=5,NULL"},
  };
  for (const CheckCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Removes the log left by the previous case, so the comparison below sees exactly the two
    // lines of this one.
    env_.files.erase(QueryEnv::kLogPath);
    State().frame.glOpen = 0;
    EXPECT_EQ(k.call(), k.closed_rc);
    State().frame.glOpen = 1;
    State().expand.expansion = {};
    EXPECT_EQ(k.call(), k.empty_rc);
    const std::vector<std::string> want = {k.closed_line, k.empty_line};
    EXPECT_EQ(env_.LogLines(), want);
  }
  EXPECT_EQ(info.lMaxSpd, 7);  // a failed query leaves the record alone
}

TEST_F(QueriesTest, NullOutputsAreRefused) {
  // With the library open and data laid out, the null pointer is the one thing left for each call
  // to refuse.
  Lay({Drive(1)});
  EXPECT_EQ(MVRA_GetRunTime(0, 0, nullptr), kBadArgument);
  EXPECT_EQ(MVRA_GetMaxSpeed(0, 0, nullptr), kBadArgument);
  EXPECT_EQ(MVRA_GetStopTime(0, 0, 0, nullptr), kBadArgument);
  EXPECT_EQ(MVRA_GetExpandDataSerial(nullptr), kBadArgument);
  EXPECT_EQ(MVRA_GetSpdEngDistData(1, nullptr), kBadArgument);
  MVRA_EXPAND_INFO_TIME t;
  std::int32_t d;
  EXPECT_EQ(MVRA_GetExpandDataInfo(&t, nullptr, &d), kBadArgument);
  // One line for each of the six calls above: a null output is logged as well as refused.
  EXPECT_EQ(env_.LogLines().size(), 6u);
}

TEST_F(QueriesTest, ReleasedWorkBufferCountsAsNotOpen) {
  Lay({Drive(1)});
  // glOpen is still 1 here. The queries must notice the missing buffer themselves, because the
  // series they read lives in it.
  State().expand.gpWorkBuf.Reset();
  MVRA_MAX_SPEED m{};
  EXPECT_EQ(MVRA_GetMaxSpeed(0, 0, &m), kNotOpen);
}

// A simulated recording decoded by MVRA_DataExpand2, then asked about.
TEST(QueriesEndToEnd, SimulatedRecordingDecodedAndAsked) {
  test::LogCapture log;
  ASSERT_EQ(log.Open(), kOk);
  sim::Operation op;
  op.driver_code = 1234;
  op.car_code = 42;
  op.serial = 7;
  op.start_seconds = 1700000000;
  const std::uint32_t m = 120;  // half-seconds per minute
  // The runs last 30, 9, 30, 11, 10 and 3 minutes. The expected values below are sums of these:
  // the faster drive starts at minute 39, the 11-minute stop at 69 and the closing stop at 90.
  op.segments = {sim::Drive(30 * m, 600, 1500), sim::Stop(9 * m),
                 sim::Drive(30 * m, 800, 1500), sim::Stop(11 * m),
                 sim::Drive(10 * m, 600, 1500), sim::Stop(3 * m)};
  sim::Profile profile;
  profile.operations = {op};
  // An empty text means the profile is valid. Checked before encoding, so a mistake in the set-up
  // is not taken for a decoding error.
  ASSERT_EQ(sim::CheckProfile(profile), "");
  const sim::ByteVector spd = sim::EncodeSpeedStream(profile);
  const sim::ByteVector eng = sim::EncodeEngineStream(profile);
  const sim::Expected expected = sim::ExpectSpeed(profile);
  // The range selects the blocks starting in it and clips nothing here.
  const MVRA_RANGE_TIME all{static_cast<std::int32_t>(op.start_seconds), 0,
                            static_cast<std::int32_t>(op.EndPosition() / 2 + 60), 0};
  ASSERT_EQ(MVRA_DataExpand2(spd.data(), static_cast<std::int32_t>(spd.size()), eng.data(),
                             static_cast<std::int32_t>(eng.size()), &all),
            kOk);
  const std::uint32_t start = op.StartPosition();

  std::int32_t run_time = 0;
  ASSERT_EQ(MVRA_GetRunTime(0, 0, &run_time), kOk);
  // 79 minutes: the 9-minute stop counts as running, while the 11-minute stop and the closing 3
  // minutes do not.
  EXPECT_EQ(run_time, static_cast<std::int32_t>((30 + 9 + 30 + 10) * m));

  MVRA_MAX_SPEED max{};
  ASSERT_EQ(MVRA_GetMaxSpeed(0, 0, &max), kOk);
  EXPECT_EQ(max.lMaxSpd, 800);
  EXPECT_EQ(max.lMaxSpdTime, static_cast<std::int32_t>((start + 39 * m) / 2));

  MVRA_STOP_TIME stop{};
  ASSERT_EQ(MVRA_GetStopTime(static_cast<std::int32_t>(start / 2), 0, 0, &stop), kOk);
  EXPECT_EQ(stop.lStart, static_cast<std::int32_t>((start + 69 * m) / 2));
  EXPECT_EQ(stop.lStopLength, static_cast<std::int32_t>(11 * m));
  // Goes on one second after the end of the stop just found, using the same record for input and
  // output. The seconds and the flag are passed by value, so the call can overwrite the record.
  ASSERT_EQ(MVRA_GetStopTime(stop.lEnd + 1, stop.lEnd_05sec, 0, &stop), kStopRunsToEnd);
  EXPECT_EQ(stop.lStart, static_cast<std::int32_t>((start + 90 * m) / 2));

  MVRA_EXPAND_INFO_TIME t{};
  MVRA_EXPAND_INFO_CREW crew{};
  std::int32_t distance = 0;
  ASSERT_EQ(MVRA_GetExpandDataInfo(&t, &crew, &distance), kOk);
  EXPECT_EQ(t.lStart, static_cast<std::int32_t>(start / 2));
  EXPECT_EQ(t.lRunTime, run_time);
  EXPECT_EQ(t.lContRunTime, run_time / 2);  // never 30 minutes of breaks
  EXPECT_EQ(crew.lDriverCode, 1234);
  EXPECT_EQ(crew.lCarCode, 42);
  EXPECT_EQ(std::string(crew.szDriverName), "(00001234)");  // no master, no text
  // The expected distance comes from the simulator's own calculation for the profile, not from a
  // value read back from the library.
  EXPECT_EQ(distance, static_cast<std::int32_t>(expected.samples.back().distance));

  std::int32_t serial = 0;
  ASSERT_EQ(MVRA_GetExpandDataSerial(&serial), kOk);
  EXPECT_EQ(serial, 7);
  std::uint32_t row[kDistColumns];
  ASSERT_EQ(MVRA_GetSpdEngDistData(151, row), kOk);  // 1500 rpm
  // Cells count half-second samples. The two drives at 600, 30 and 10 minutes long, fall into the
  // same cell and add up to 40 minutes, or 4,800 samples.
  EXPECT_EQ(row[59], 40 * m);                         // 600 = 60 km/h
  EXPECT_EQ(row[79], 30 * m);                         // 800 = 80 km/h
  EXPECT_EQ(MVRA_Close(nullptr), kOk);
}

}  // namespace
}  // namespace mvra
