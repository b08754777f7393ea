// 24-hour data: the decoder into the series and the day table.
#include "expand/day24.h"

#include <gtest/gtest.h>

#include <vector>

#include "expected.h"
#include "exports/state.h"
#include "profile.h"
#include "streams.h"
#include "support/simulated_cases.h"
#include "support/stream_builder.h"

namespace mvra {
namespace {

using test::Day24Stream;
using test::ExpansionTest;
using test::Tv;
using test::kDay;
using test::kI0;
using test::kT0;

// The tests decode into the one shared State().expand, where each call replaces the results of the
// one before, so results have to be checked before the next call.
class Day24Test : public ExpansionTest {};

TEST_F(Day24Test, DecodesFromTheFirstGroupsTimeAndRepeatsTheLastSampleToTheDayEnd) {
  Day24Stream s;
  // The half-second flag puts the first sample at index kI0 + 1, so the three samples fill kI0 + 1
  // to kI0 + 3 and the count, which is also the next free index, ends at kI0 + 4.
  s.Group(1, Tv(kT0, true)).Samples(2, 720).Samples(1, 360);
  ASSERT_EQ(fn24HDataExpand(State().expand, s.span(), false), kOk);
  EXPECT_EQ(X().start_position, 2 * kT0 + 1);
  EXPECT_EQ(X().base_position, 2 * kDay);
  EXPECT_EQ(X().sample_count, kI0 + 4);
  EXPECT_EQ(X().end_position, 2 * kT0 + 3);  // one before the sample count's position
  EXPECT_EQ(S()[kI0].distance, 0u);
  EXPECT_EQ(S()[kI0 + 1].speed, 720);
  EXPECT_EQ(S()[kI0 + 2].distance, 2u);
  EXPECT_EQ(S()[kI0 + 3].speed, 360);
  // The rest of the day repeats the last speed and distance without raising sample_count or adding
  // distance; the first position of the next day stays zero.
  EXPECT_EQ(S()[kPositionsPerDay - 1].speed, 360);
  EXPECT_EQ(S()[kPositionsPerDay - 1].distance, 2u);
  EXPECT_EQ(S()[kPositionsPerDay].speed, 0);
  EXPECT_EQ(X().serial, 0u);
  EXPECT_EQ(X().running_distance, 2u);
  // A sample adds speed * 100 / 72 thousandths to the distance and carries what is below 1000. 720
  // gives 1000 and 360 gives 500, so the total is 2 with 500 left over.
  EXPECT_EQ(X().distance_remainder, 500u);
}

TEST_F(Day24Test, DistancePassesMultiplesOfAHundredFreely) {
  Day24Stream s;
  // 150 samples of 720 add one each. 0xFFF is 4095, and 409500 / 72 rounds down to 5687; two of
  // them make 11374 thousandths, which adds 11 and gives 161.
  s.Group(1, Tv(kT0)).Samples(150, 720).Samples(2, 0xFFF);
  ASSERT_EQ(fn24HDataExpand(State().expand, s.span(), false), kOk);
  EXPECT_EQ(S()[kI0 + 149].distance, 150u);
  EXPECT_EQ(S()[kI0 + 150].speed, 0xFFF);
  EXPECT_EQ(S()[kI0 + 151].distance, 161u);  // 5,687 thousandths a sample
}

TEST_F(Day24Test, TimesInsideTheDataMoveOnlyForward) {
  Day24Stream s;
  // Six seconds are twelve half-second positions, so the gap runs from kI0 + 2 to kI0 + 11 with
  // speed 0 and the distance held at 2. The next sample lands on kI0 + 12.
  s.Group(1, Tv(kT0)).Samples(2, 720).Time(Tv(kT0 + 6)).Samples(1, 720);
  // A time already passed neither moves the index back nor overwrites anything; the sample after
  // it simply takes the next place, kI0 + 13.
  s.Time(Tv(kT0)).Samples(1, 720);
  ASSERT_EQ(fn24HDataExpand(State().expand, s.span(), false), kOk);
  EXPECT_EQ(X().sample_count, kI0 + 14);
  for (std::uint32_t i = kI0 + 2; i < kI0 + 12; ++i) {
    ASSERT_EQ(S()[i].speed, 0) << i;
    ASSERT_EQ(S()[i].distance, 2u) << i;
  }
  EXPECT_EQ(S()[kI0 + 12].speed, 720);
  EXPECT_EQ(S()[kI0 + 13].distance, 4u);
}

TEST_F(Day24Test, ExtraBlocksFillAndLaterGroupsAreFollowed) {
  Day24Stream s;
  s.Marker(1).Extra().Time(Tv(kT0)).Word(0x70, 1).Word(0x80, 2).Word(0x90, 3);
  // After FF FF the data is skipped in steps of four bytes until a marker. The pair 99 99 would be
  // an error as a sample, so it proves that fill is not decoded.
  s.Samples(1, 720).Raw({0xFF, 0xFF, 0x12, 0x34, 0x99, 0x99, 0x00, 0x00});
  // The second group starts two seconds, or four positions, after the first. Index kI0 holds the
  // only earlier sample, kI0 + 1 to kI0 + 3 become the gap, and the distance carries on across
  // groups from 1 to 2.
  s.Group(2, Tv(kT0 + 2)).Samples(1, 720);
  ASSERT_EQ(fn24HDataExpand(State().expand, s.span(), false), kOk);
  EXPECT_EQ(X().sample_count, kI0 + 5);
  EXPECT_EQ(S()[kI0 + 1].speed, 0);
  EXPECT_EQ(S()[kI0 + 4].speed, 720);
  EXPECT_EQ(S()[kI0 + 4].distance, 2u);
}

TEST_F(Day24Test, RecordsOutOfPlaceAre2500) {
  struct Case {
    const char* what;
    Day24Stream stream;
  } cases[] = {
      {"no time after the marker", Day24Stream().Marker(1).Word(0x70, 1)},
      {"no driver", Day24Stream().Marker(1).Time(Tv(kT0)).Word(0x80, 1)},
      {"no car", Day24Stream().Marker(1).Time(Tv(kT0)).Word(0x70, 1).Word(0x90, 1)},
      {"no value", Day24Stream().Marker(1).Time(Tv(kT0)).Word(0x70, 1).Word(0x80, 1).Samples(4, 1)},
      {"a data pair with a high nibble of 5 that is not a marker",
       Day24Stream().Group(1, Tv(kT0)).Samples(3, 720).Raw({0x50, 0x01, 0x52, 0x00})},
      {"a data pair with a high nibble of 7", Day24Stream().Group(1, Tv(kT0)).Raw({0x70, 0x00})},
  };
  // The count checked after the loop belongs to the last case, whose group sets the index to kI0
  // and whose first data pair is refused. A case added at the end would change the expected value.
  for (Case& c : cases)
    EXPECT_EQ(fn24HDataExpand(State().expand, c.stream.span(), false), kBad24HData) << c.what;
  // What was decoded before the error stays.
  EXPECT_EQ(X().sample_count, kI0);
  // 60 opens a time record only if 61 follows two bytes later. Here that byte is 00, so the pair
  // is read as a sample and refused for its high nibble of 6, after three samples were stored.
  Day24Stream partial = Day24Stream().Group(1, Tv(kT0)).Samples(3, 720).Raw({0x60, 0x00, 0x00, 0x00, 0x62, 0, 0, 0, 0, 0});
  EXPECT_EQ(fn24HDataExpand(State().expand, partial.span(), false), kBad24HData);
  EXPECT_EQ(X().sample_count, kI0 + 3);
}

TEST_F(Day24Test, StreamsCutInsideARecordEndThere) {
  Day24Stream whole;
  whole.Group(1, Tv(kT0)).Samples(3, 720).Time(Tv(kT0 + 30));
  // Every cut, even inside a marker, a time or a sample pair, is a normal end of the stream and
  // not an error. The bound is an upper limit because early cuts stop before the first time or
  // before all three samples.
  for (std::size_t cut = 1; cut < whole.size(); ++cut) {
    const Bytes part = whole.span().first(cut);
    const Status st = fn24HDataExpand(State().expand, part, false);
    EXPECT_EQ(st, kOk) << cut;
    EXPECT_LE(X().sample_count, kI0 + 3) << cut;
  }
  EXPECT_EQ(fn24HDataExpand(State().expand, whole.span(), false), kOk);
  // Only the complete closing time record fills the gap: 30 seconds are 60 positions from kI0, the
  // three samples included.
  EXPECT_EQ(X().sample_count, kI0 + 60);
}

TEST_F(Day24Test, DayTableSplitsAtNewDatesAndBackwardTimes) {
  Day24Stream s;
  s.Group(7, Tv(kT0), 1, 2, 3).Samples(4, 100);
  s.Group(8, Tv(kT0 + 600), 4, 5, 6).Samples(2, 100);          // same day, later: same entry
  const std::size_t second = s.size();
  // This time is later than the entry's first group but earlier than the group just before it, so
  // the comparison that splits entries is with the previous group and not with the entry's start.
  s.Group(9, Tv(kT0 + 300, true), 7, 8, 9).Samples(2, 100);    // same day, earlier: new entry
  const std::size_t third = s.size();
  s.Group(10, Tv(kDay + 86400 + 5), 10, 11, 12).Samples(1, 100);  // next day
  ASSERT_EQ(fn24HDayTable(State().expand, s.span()), kOk);
  ASSERT_EQ(Index().count, 3u);
  const std::uint32_t* a = Index().entry[0];
  EXPECT_EQ(a[kBlockTagWord], 7u);
  EXPECT_EQ(a[kBlockOffset], 0u);
  // An entry ends where the next one begins, so it covers all of its groups. Its tag word and
  // start time come from the first of them, while the driver, car and serial words come from the
  // last.
  EXPECT_EQ(a[kBlockLength], second);
  EXPECT_EQ(a[kBlockStartTime], kT0);
  EXPECT_EQ(a[kBlockDriverCode], 4u);  // the entry's last group
  EXPECT_EQ(a[kBlockCarCode], 5u);
  EXPECT_EQ(a[kBlockSerial], 6u);
  const std::uint32_t* b = Index().entry[1];
  EXPECT_EQ(b[kBlockTagWord], 9u);
  EXPECT_EQ(b[kBlockOffset], second);
  EXPECT_EQ(b[kBlockLength], third - second);
  EXPECT_EQ(b[kBlockStartTime], kT0 + 300);  // half-second flag dropped
  const std::uint32_t* c = Index().entry[2];
  EXPECT_EQ(c[kBlockOffset], third);
  EXPECT_EQ(c[kBlockLength], s.size() - third);
  EXPECT_EQ(c[kBlockDriverCode], 10u);
  EXPECT_EQ(c[kBlockSerial], 12u);

  // The decode with the table builds the same table.
  ASSERT_EQ(fn24HDataExpand(State().expand, s.span(), true), kOk);
  EXPECT_EQ(Index().count, 3u);
}

TEST_F(Day24Test, DayTableCountsAnyDataPairAndFindsTheFirstEvenMarker) {
  Day24Stream s;
  // The marker bytes in the raw prefix sit at odd offsets and are passed over, which leaves the
  // entry starting at 6. The pair 77 77 would stop the decoder, but the table checks only the
  // records that head a group.
  s.Raw({0x00, 0x50, 0x00, 0x51, 0x00, 0x00}).Group(3, Tv(kT0)).Raw({0x77, 0x77}).Samples(1, 5);
  ASSERT_EQ(fn24HDayTable(State().expand, s.span()), kOk);
  EXPECT_EQ(Index().count, 1u);
  EXPECT_EQ(Index().entry[0][kBlockOffset], 6u);
  EXPECT_EQ(Index().entry[0][kBlockTagWord], 3u);
  EXPECT_EQ(Index().entry[0][kBlockLength], s.size() - 6);

  // No complete marker at an even offset means no data. Once a marker is found, a missing or wrong
  // record behind it is bad data, even where the decoder would take the cut as the stream's end.
  struct Case {
    const char* what;
    Day24Stream stream;
    Status rc;
  } cases[] = {
      {"empty", Day24Stream(), kNoData},
      {"markers only at odd offsets", Day24Stream().Raw({0x00, 0x50, 0x01, 0x51, 0x02, 0x60}), kNoData},
      {"a cut-off marker", Day24Stream().Raw({0x50, 0x00, 0x51}), kNoData},
      {"no time after the first marker", Day24Stream().Marker(1).Word(0x70, 1), kBad24HData},
      {"the first marker alone", Day24Stream().Marker(1), kBad24HData},
      {"no car in a later group",
       Day24Stream().Group(1, Tv(kT0)).Marker(2).Time(Tv(kT0)).Word(0x70, 1).Word(0x90, 1),
       kBad24HData},
  };
  for (Case& c : cases) EXPECT_EQ(fn24HDayTable(State().expand, c.stream.span()), c.rc) << c.what;
  Day24Stream bad;
  bad.Marker(1).Word(0x70, 1);
  EXPECT_EQ(fn24HDataExpand(State().expand, bad.span(), true), kBad24HData);
}

TEST_F(Day24Test, DayTableKeepsEntriesPastItsCapacityInTheLastOne) {
  Day24Stream s;
  std::size_t last_offset = 0;
  for (std::uint32_t i = 0; i < 1030; ++i) {
    if (i == 1023) last_offset = s.size();
    // Each group starts one second before the last, so each would open its own entry. Groups 1024
    // to 1029 find the table full and extend entry 1023, which therefore ends with driver code
    // 1029 and runs to the end of the stream.
    s.Group(static_cast<std::uint16_t>(i), Tv(kT0 + 1000 - i), i, i, i).Samples(1, 10);
  }
  ASSERT_EQ(fn24HDayTable(State().expand, s.span()), kOk);
  ASSERT_EQ(Index().count, 1024u);
  EXPECT_EQ(Index().entry[1023][kBlockOffset], last_offset);
  EXPECT_EQ(Index().entry[1023][kBlockLength], s.size() - last_offset);
  EXPECT_EQ(Index().entry[1023][kBlockDriverCode], 1029u);
  EXPECT_EQ(Index().entry[1022][kBlockDriverCode], 1022u);
}

TEST_F(Day24Test, ManyDaysStopAtTheSeriesEnd) {
  Day24Stream s;
  // The inner time moves the index to 2 * (15 * 86400 - 1) = 2591998. The four samples then run up
  // to the end of the series, where the count stops and further samples are dropped.
  s.Group(1, Tv(kDay)).Time(Tv(kDay + 15 * 86400 - 1)).Samples(4, 720);
  ASSERT_EQ(fn24HDataExpand(State().expand, s.span(), false), kOk);
  EXPECT_EQ(X().sample_count, kSeriesSamples);
  EXPECT_EQ(S()[kSeriesSamples - 1].speed, 720);
  EXPECT_EQ(X().end_position, 2 * kDay + kSeriesSamples - 1);
}


// Round trips through the simulated recorder's 24-hour writer, and the
// day table that the import cuts the stream with.
TEST_F(Day24Test, SimulatedRecordingsDecodeToTheirProfile) {
  const test::SimulatedCase cases[] = {
      test::kPlainGroups,
      test::kExtraBlocksAndFill,
      {"high nibbles and half seconds", {.half_second_start = true, .seed = 9},
       {.first_marker = 0x1234, .sample_nibble = 4}},
      {"over two midnights", {.operations = 6, .start_seconds = 1700000000 - 2 * 3600,
                              .drive_minutes = 500, .pause_minutes = 20, .seed = 2}, {}},
  };
  for (const test::SimulatedCase& c : cases) {
    const sim::Profile profile = sim::MakeProfile(c.shape);
    ASSERT_EQ(sim::CheckProfile(profile), "") << c.what;
    const sim::Day24Stream stream = sim::EncodeDay24(profile, c.options);
    const sim::Expected want = sim::ExpectDay24(profile);
    ASSERT_EQ(fn24HDataExpand(State().expand, Bytes(stream.bytes), true), kOk) << c.what;
    EXPECT_EQ(X().start_position, want.first_position) << c.what;
    EXPECT_EQ(X().base_position, want.BasePosition()) << c.what;
    // The expected end is one past the last sample, while the state holds the position of the last
    // sample itself.
    EXPECT_EQ(X().end_position, want.EndPosition() - 1) << c.what;
    for (std::uint32_t i = 0; i < want.samples.size(); ++i) {
      const Sample& got = S()[want.FirstIndex() + i];
      ASSERT_EQ(got.speed, want.samples[i].speed) << c.what << " sample " << i;
      ASSERT_EQ(got.distance, want.samples[i].distance) << c.what << " sample " << i;
      ASSERT_EQ(got.engine, 0) << c.what << " sample " << i;
    }
    // One day entry per calendar day, opened by that day's first group.
    std::vector<const sim::Day24Group*> firsts;
    // Grouping by date alone matches the table only while group times never go back, since an
    // earlier time would open another entry on the same day. The mask removes the half-second flag
    // before the division.
    for (const sim::Day24Group& g : stream.groups) {
      const std::uint32_t day = (g.time_value & 0x7FFFFFFF) / 86400;
      if (firsts.empty() || (firsts.back()->time_value & 0x7FFFFFFF) / 86400 != day)
        firsts.push_back(&g);
    }
    // This has to stop the test on a mismatch, because the loop below uses the table's count to
    // index firsts.
    ASSERT_EQ(Index().count, firsts.size()) << c.what;
    for (std::uint32_t k = 0; k < Index().count; ++k) {
      const std::uint32_t* e = Index().entry[k];
      EXPECT_EQ(e[kBlockOffset], firsts[k]->offset) << c.what << " entry " << k;
      EXPECT_EQ(e[kBlockTagWord], firsts[k]->marker) << c.what << " entry " << k;
      EXPECT_EQ(e[kBlockStartTime], firsts[k]->time_value & 0x7FFFFFFF) << c.what;
      const std::uint32_t end = k + 1 < Index().count ? firsts[k + 1]->offset
                                                      : static_cast<std::uint32_t>(stream.bytes.size());
      EXPECT_EQ(e[kBlockOffset] + e[kBlockLength], end) << c.what << " entry " << k;
    }
  }
}

}  // namespace
}  // namespace mvra
