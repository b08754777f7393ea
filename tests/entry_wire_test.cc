// The frames in which a catalog worker hands back its decodes: what goes
// in comes out field for field, and a stream cut short or made up parses
// only as far as its whole, sound frames.
#include "app/catalog/entry_wire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace mvra::app {
namespace {

CatalogEntry Decoded() {
  CatalogEntry e;
  e.figures.info.lDriverCode = 10000003;
  std::strcpy(e.figures.info.szDriverName, "\x8d\xb2\x93\xa1");  // code page 932
  e.figures.kind = RecordKind::kOperation;
  e.figures.start = 3423859200u;
  e.figures.end = 3423890000u;
  e.figures.distance = -1;
  e.figures.max_speed = 882;
  e.figures.max_speed_at = 3423860000u;
  e.figures.running_time = 30800;
  e.figures.longest_driving = 17000;
  e.figures.longest_driving_from = 3423859300u;
  e.has_rules = true;
  e.rules.first_move = 3423859210u;
  e.rules.stops = {{3423859200u, 3423859300u, false}, {3423889000u, 3423890000u, true}};
  e.rules.driving = {0, 28000, 0xFFFFFFFFu};
  e.rules.limits = "1000 20 1200";
  rules::Finding speeding;
  speeding.rule = rules::Rule::kSpeeding;
  speeding.start = 3423870000u;
  speeding.end = 3423870040u;
  speeding.value = 1012;
  speeding.decimals = 1;
  speeding.unit = rules::FindingUnit("km/h");
  speeding.what = "peak";
  rules::Finding suspect;
  suspect.rule = rules::Rule::kSuspectData;
  suspect.value = -5;
  suspect.what = "distance runs back";
  e.rules.findings = {speeding, suspect};
  return e;
}

CatalogEntry Failed() {
  CatalogEntry e;
  e.status = 3004;
  e.problem = "MVRA_DataExpand (the file is not a record file)";
  e.figures.kind = RecordKind::kDay;
  return e;
}

std::string Stream() {
  std::string s;
  AppendEntryFrame(0, true, Decoded(), &s);
  AppendEntryFrame(1, false, CatalogEntry{}, &s);  // busy
  AppendEntryFrame(2, true, Failed(), &s);
  return s;
}

TEST(EntryWireTest, EachEntryComesBackFieldForField) {
  std::vector<WireEntry> got;
  ASSERT_TRUE(ParseEntryFrames(Stream(), 3, &got));
  ASSERT_EQ(got.size(), 3u);
  const CatalogEntry want = Decoded();
  const CatalogEntry& e = got[0].entry;
  EXPECT_TRUE(got[0].decoded);
  EXPECT_EQ(std::memcmp(&e.figures.info, &want.figures.info, sizeof want.figures.info), 0);
  EXPECT_EQ(e.figures.kind, RecordKind::kOperation);
  EXPECT_EQ(e.figures.start, want.figures.start);
  EXPECT_EQ(e.figures.end, want.figures.end);
  EXPECT_EQ(e.figures.distance, -1);
  EXPECT_EQ(e.figures.max_speed, 882);
  EXPECT_EQ(e.figures.max_speed_at, want.figures.max_speed_at);
  EXPECT_EQ(e.figures.running_time, 30800);
  EXPECT_EQ(e.figures.longest_driving, 17000);
  EXPECT_EQ(e.figures.longest_driving_from, want.figures.longest_driving_from);
  EXPECT_TRUE(e.has_rules);
  EXPECT_EQ(e.rules.first_move, want.rules.first_move);
  ASSERT_EQ(e.rules.stops.size(), 2u);
  EXPECT_EQ(e.rules.stops[1].start, 3423889000u);
  EXPECT_EQ(e.rules.stops[1].end, 3423890000u);
  EXPECT_FALSE(e.rules.stops[0].to_end);
  EXPECT_TRUE(e.rules.stops[1].to_end);
  EXPECT_EQ(e.rules.driving, want.rules.driving);
  EXPECT_EQ(e.rules.limits, want.rules.limits);
  ASSERT_EQ(e.rules.findings.size(), 2u);
  EXPECT_EQ(e.rules.findings[0].rule, rules::Rule::kSpeeding);
  EXPECT_EQ(e.rules.findings[0].start, 3423870000u);
  EXPECT_EQ(e.rules.findings[0].end, 3423870040u);
  EXPECT_EQ(e.rules.findings[0].value, 1012);
  EXPECT_EQ(e.rules.findings[0].decimals, 1);
  EXPECT_STREQ(e.rules.findings[0].unit, "km/h");
  EXPECT_EQ(e.rules.findings[0].what, "peak");
  EXPECT_EQ(e.rules.findings[1].rule, rules::Rule::kSuspectData);
  EXPECT_EQ(e.rules.findings[1].value, -5);
  EXPECT_STREQ(e.rules.findings[1].unit, "");

  EXPECT_EQ(got[1].index, 1u);
  EXPECT_FALSE(got[1].decoded);
  EXPECT_EQ(got[2].index, 2u);
  EXPECT_TRUE(got[2].decoded);
  EXPECT_EQ(got[2].entry.status, 3004);
  EXPECT_EQ(got[2].entry.problem, Failed().problem);
  EXPECT_EQ(got[2].entry.figures.kind, RecordKind::kDay);
  EXPECT_FALSE(got[2].entry.has_rules);
}

TEST(EntryWireTest, AStreamCutShortKeepsOnlyItsWholeFrames) {
  const std::string full = Stream();
  std::vector<std::size_t> ends;  // where each frame ends
  for (std::size_t at = 0; at < full.size();) {
    std::uint32_t length = 0;
    std::memcpy(&length, full.data() + at, 4);  // little-endian here
    at += 4 + length;
    ends.push_back(at);
  }
  ASSERT_EQ(ends.back(), full.size());
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    std::vector<WireEntry> got;
    const bool whole = ParseEntryFrames(std::string_view(full).substr(0, cut), 3, &got);
    std::size_t frames = 0;
    while (frames < ends.size() && ends[frames] <= cut) ++frames;
    const bool at_boundary = cut == 0 || (frames > 0 && ends[frames - 1] == cut);
    EXPECT_EQ(whole, at_boundary) << cut;
    EXPECT_EQ(got.size(), frames) << cut;
  }
}

// A frame of file 0 whose body is changed by `edit` (from the one of
// Decoded(): index, decoded flag, status, problem, basic info, ...).
std::string Edited(const std::function<void(std::string*)>& edit) {
  std::string frame;
  AppendEntryFrame(0, true, Decoded(), &frame);
  std::string body = frame.substr(4);
  edit(&body);
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string out = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                     static_cast<char>(n >> 24)};
  return out + body;
}

void PutU32(std::string* body, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    (*body)[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

std::size_t Find(const std::string& body, std::string_view what) {
  const std::size_t at = body.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  return at;
}

TEST(EntryWireTest, FramesNoWorkerWritesAreRefused) {
  struct Case {
    const char* what;
    std::function<std::string()> make;
    std::size_t files;
  };
  const Case cases[] = {
      {"sound", [] { return Edited([](std::string*) {}); }, 1},
      {"index past the list", [] { return Edited([](std::string*) {}); }, 0},
      {"a file twice", [] { return Edited([](std::string*) {}) + Edited([](std::string*) {}); }, 2},
      {"decoded flag 2", [] { return Edited([](std::string* b) { (*b)[4] = 2; }); }, 1},
      {"problem longer than the frame",
       [] { return Edited([](std::string* b) { PutU32(b, 9, 0xFFFFFFF0u); }); }, 1},
      {"more stops than the frame holds",
       [] {
         return Edited([](std::string* b) {
           // The stop count follows the first move, 3423859210 (0xCC13F20A).
           const std::size_t at = Find(*b, std::string("\x0A\xF2\x13\xCC", 4)) + 4;
           PutU32(b, at, 100000);
         });
       },
       1},
      {"a rule of no name",
       [] { return Edited([](std::string* b) { (*b)[Find(*b, "speeding")] = 'S'; }); }, 1},
      {"a unit of no name",
       [] { return Edited([](std::string* b) { (*b)[Find(*b, "km/h")] = 'K'; }); }, 1},
      {"bytes after the entry", [] { return Edited([](std::string* b) { b->push_back(0); }); }, 1},
  };
  for (const Case& c : cases) {
    std::vector<WireEntry> got;
    const bool sound = std::string(c.what) == "sound";
    EXPECT_EQ(ParseEntryFrames(c.make(), c.files, &got), sound) << c.what;
    EXPECT_EQ(got.size(), sound ? 1u : (std::string(c.what) == "a file twice" ? 1u : 0u)) << c.what;
  }
}

}  // namespace
}  // namespace mvra::app
