// A driver's day at a glance from what the check keeps of each record:
// every moment of the day told as driving, a stop, a break or rest, the
// records and findings clipped to the day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/render/day_timeline.h"
#include "app/rules/day_timeline.h"

namespace mvra::app {
namespace {

constexpr std::uint32_t kMin = rules::kHalfSecondsPerMinute;
constexpr std::uint32_t kHour = rules::kHalfSecondsPerHour;
constexpr std::uint32_t kDay = 172800;
// 2024-04-01 00:00:00 as a position.
constexpr std::uint32_t kMonday = 1711929600u * 2;

// A record of `day` from `from` to `to` (offsets from the day's start,
// `to` exclusive) that first moves at `move` (0: never), with its
// standstills.
RecordCheck Record(const std::string& path, std::uint32_t from, std::uint32_t to,
                   std::uint32_t move, std::vector<rules::Stop> stops = {}) {
  RecordCheck r;
  r.path = path;
  r.start = kMonday + from;
  r.end = kMonday + to;
  r.first_move = move == 0 ? 0 : kMonday + move;
  for (rules::Stop& s : stops) {
    s.start += kMonday;
    s.end += kMonday;
  }
  r.stops = std::move(stops);
  return r;
}

// The segments as "activity from-to" in minutes of the day, to the half
// second after each ends.
std::string Segments(const DayTimeline& t) {
  std::string out;
  for (const DaySegment& s : t.segments) {
    const std::uint32_t from = s.start - t.day;
    const std::uint32_t to = s.end + 1 - t.day;
    out += std::string(DayActivityName(s.activity)) + " " + std::to_string(from / kMin) +
           (from % kMin ? "+" : "") + "-" + std::to_string(to / kMin) + (to % kMin ? "+" : "") +
           "; ";
  }
  return out;
}

TEST(DayTimeline, EveryMomentOfTheDayIsToldOnce) {
  const rules::Thresholds limits;  // breaks from 10 min
  struct Case {
    const char* name;
    std::vector<RecordCheck> records;
    std::uint32_t day;  // offset of the day shown from kMonday
    std::string expected;
  };
  const Case cases[] = {
      {"no record: rest all day", {}, 0, "rest 0-1440; "},
      {"standing before the first move, a break, a shorter stop, the stop it ends in",
       {Record("a", 6 * kHour, 12 * kHour, 6 * kHour + 5 * kMin,
               {{8 * kHour, 8 * kHour + 15 * kMin - 1, false},
                {9 * kHour, 9 * kHour + 5 * kMin - 1, false},
                {11 * kHour + 50 * kMin, 12 * kHour - 1, true}})},
       0,
       "rest 0-360; stop 360-365; driving 365-480; break 480-495; driving 495-540; "
       "stop 540-545; driving 545-710; stop 710-720; rest 720-1440; "},
      {"a gap inside the working day is a break from 10 min, a stop below",
       {Record("a", 6 * kHour, 7 * kHour, 6 * kHour), Record("b", 7 * kHour + 9 * kMin, 8 * kHour,
                                                              7 * kHour + 9 * kMin),
        Record("c", 8 * kHour + 10 * kMin, 9 * kHour, 8 * kHour + 10 * kMin)},
       0,
       "rest 0-360; driving 360-420; stop 420-429; driving 429-480; break 480-490; "
       "driving 490-540; rest 540-1440; "},
      {"a record that never moves is a stop",
       {Record("a", 6 * kHour, 7 * kHour, 0)}, 0, "rest 0-360; stop 360-420; rest 420-1440; "},
      {"over midnight: the evening's record shows from 00:00 on the next day",
       {Record("a", 22 * kHour, kDay + 2 * kHour, 22 * kHour)},
       kDay,
       "driving 0-120; rest 120-1440; "},
      {"overlapping records: driving shows over the other's stop",
       {Record("a", 6 * kHour, 8 * kHour, 6 * kHour), Record("b", 7 * kHour, 9 * kHour, 0)},
       0,
       "rest 0-360; driving 360-480; stop 480-540; rest 540-1440; "},
      {"half-second ends stay where they are",
       {Record("a", 6 * kHour + 1, 7 * kHour + 1, 6 * kHour + 1)},
       0,
       "rest 0-360+; driving 360+-420+; rest 420+-1440; "},
  };
  for (const Case& c : cases) {
    std::vector<const RecordCheck*> pointers;
    for (const RecordCheck& r : c.records) pointers.push_back(&r);
    const DayTimeline t = DayTimelineOf(kMonday + c.day, pointers, {}, limits);
    EXPECT_EQ(Segments(t), c.expected) << c.name;
    std::uint32_t driving = 0;
    for (const DaySegment& s : t.segments) {
      if (s.activity == DayActivity::kDriving) driving += s.end - s.start + 1;
    }
    EXPECT_EQ(t.driving, driving) << c.name;
  }
}

TEST(DayTimeline, RecordsAndFindingsAreClippedToTheDayAndKeepTheirIndex) {
  const std::vector<RecordCheck> records = {
      Record("late", 12 * kHour, 13 * kHour, 12 * kHour),
      Record("overnight", kDay - 2 * kHour, kDay + 3 * kHour, kDay - 2 * kHour),
      Record("yesterday", 10 * kHour, 11 * kHour, 10 * kHour),
  };
  std::vector<const RecordCheck*> pointers;
  for (const RecordCheck& r : records) pointers.push_back(&r);
  std::vector<FindingRow> findings(3);
  auto set = [&](std::size_t k, rules::Rule rule, std::uint32_t from, std::uint32_t to) {
    findings[k].finding.rule = rule;
    findings[k].finding.start = kMonday + from;
    findings[k].finding.end = kMonday + to;
  };
  set(0, rules::Rule::kRest, 13 * kHour, kDay + 2 * kHour);
  set(1, rules::Rule::kSpeeding, 12 * kHour, 12 * kHour + 30);
  set(2, rules::Rule::kIdling, kDay + 5 * kHour, kDay + 6 * kHour);
  const DayTimeline first = DayTimelineOf(kMonday, pointers, findings, {});
  ASSERT_EQ(first.records.size(), 3u);
  EXPECT_EQ(first.records[0].record, 2u);
  EXPECT_EQ(first.records[2].record, 1u);
  EXPECT_TRUE(first.records[2].to_after);
  EXPECT_FALSE(first.records[2].from_before);
  EXPECT_EQ(first.records[2].end, kMonday + kDay - 1);
  ASSERT_EQ(first.findings.size(), 2u);
  EXPECT_EQ(first.findings[0].finding, 1u);  // by start: speeding at 12:00 first
  EXPECT_EQ(first.findings[1].finding, 0u);
  EXPECT_EQ(first.findings[1].end, kMonday + kDay - 1);

  const DayTimeline next = DayTimelineOf(kMonday + kDay, pointers, findings, {});
  ASSERT_EQ(next.records.size(), 1u);
  EXPECT_TRUE(next.records[0].from_before);
  EXPECT_EQ(next.records[0].start, kMonday + kDay);
  ASSERT_EQ(next.findings.size(), 2u);
  EXPECT_EQ(next.findings[0].start, kMonday + kDay);  // the rest, from midnight
  EXPECT_EQ(next.findings[1].finding, 2u);

  // The picture names each record, links only to fragments, and keeps
  // hostile text as text.
  const std::vector<std::string> links = {"#record-1", "javascript:alert(1)", ""};
  const std::string svg =
      RenderDayTimeline(first, pointers, findings, "<b>Taro</b> 2024-04-01", links);
  EXPECT_NE(svg.find("<title id=\"timeline-"), std::string::npos);
  EXPECT_NE(svg.find("&lt;b&gt;Taro&lt;/b&gt; 2024-04-01"), std::string::npos);
  EXPECT_NE(svg.find("<a href=\"#record-1\">"), std::string::npos);
  EXPECT_EQ(svg.find("javascript"), std::string::npos);
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
  EXPECT_NE(svg.find("<rect class=\"finding speeding\""), std::string::npos);
  EXPECT_NE(svg.find("runs on into the next day"), std::string::npos);
}

}  // namespace
}  // namespace mvra::app
