// First operation start and last operation end of a record file, and the
// kept event list.
#include "expand/events.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/time_value.h"
#include "exports/state.h"
#include "mvra.h"
#include "support/record_fixture.h"

namespace mvra {
namespace {

using test::Concat;
using test::EventRecord;

// Writes record files that differ only in their event section and asks for the first operation
// start and last operation end in them. Both calls answer from one event list in the shared state,
// which fnDivideEvent fills and which remembers the path it came from. A call with that path uses
// the list as it is; another path replaces it, and a failed load empties it. The order of calls
// and the choice of file names therefore decide what a test really exercises. Faults and open
// counts come from the fixture's environment.
class EventsTest : public test::RecordTest {
 protected:
  // Writing again under the same name replaces the file but not the list kept for that path, which
  // the test of the kept list relies on.
  std::string WriteEvents(const std::string& name, const std::vector<std::uint8_t>& events) {
    events_ = events;
    return WriteRecord(name, test::OperationFile(mgmt_, speed_, {}, events_, nullptr));
  }
  std::vector<std::uint8_t> mgmt_ = test::MgmtBlock(1);
  std::vector<std::uint8_t> speed_ = std::vector<std::uint8_t>(32, 0);
  std::vector<std::uint8_t> events_;
};

constexpr std::uint32_t kHalf = mvra::kHalfSecondFlag;

// Kind 0x10 marks a start, 0x11 an end and 0xFF the end of the list. Time and distance come from
// the same record: with starts at 100 and 300 and ends at 200 and 400, the answers are 100 with
// distance 1 and 400 with distance 4.
TEST_F(EventsTest, StartAndEndFromTheRecordsBeforeTheFirstNoMoreRecord) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> events;
    MVRA_EVENT start;  // {-1, -1}: untouched
    MVRA_EVENT end;
  };
  const Case cases[] = {
      {"one operation",
       Concat({EventRecord(0x10, 1000, 50), EventRecord(0x1A, 7, 8), EventRecord(0x11, 2000, 90),
               EventRecord(0xFF, 0, 0)}),
       {1000, 50}, {2000, 90}},
      {"half-second flags are dropped",
       Concat({EventRecord(0x10, kHalf | 1000, 50), EventRecord(0x11, kHalf | 2000, 90)}),
       {1000, 50}, {2000, 90}},
      {"earliest start, latest end",
       Concat({EventRecord(0x10, 100, 1), EventRecord(0x11, 200, 2), EventRecord(0x10, 300, 3),
               EventRecord(0x11, 400, 4)}),
       {100, 1}, {400, 4}},
      {"records after the first FF are ignored",
       Concat({EventRecord(0x10, 100, 1), EventRecord(0xFF, 0, 0), EventRecord(0x10, 50, 9),
               EventRecord(0x11, 900, 9)}),
       {100, 1}, {-1, -1}},
      {"first record FF: no start, no end",
       Concat({EventRecord(0xFF, 0, 0), EventRecord(0x10, 50, 9), EventRecord(0x11, 90, 9)}),
       {-1, -1}, {-1, -1}},
      {"empty event section", {}, {-1, -1}, {-1, -1}},
      {"a part shorter than a record is no record", std::vector<std::uint8_t>(8, 0x10),
       {-1, -1}, {-1, -1}},
      {"other kinds are carried but never reported",
       Concat({EventRecord(0x22, 5, 5), EventRecord(0x11, 70, 7)}), {-1, -1}, {70, 7}},
  };
  int n = 0;
  for (const Case& c : cases) {
    char name[32];
    // Each case needs a file name of its own. With a repeated name the list kept for that path
    // would answer, and the case would see the events of the one before.
    std::snprintf(name, sizeof name, "e%d.bin", n++);
    const std::string path = WriteEvents(name, c.events);
    // Finding no matching event still returns kOk and leaves the struct alone, so -1 shows that
    // nothing was stored. The empty log checked after the loop confirms that this is not reported
    // as an error.
    MVRA_EVENT start{-1, -1}, end{-1, -1};
    ASSERT_EQ(MVRA_GetEvent_Start(path.c_str(), &start), kOk) << c.what;
    ASSERT_EQ(MVRA_GetEvent_End(path.c_str(), &end), kOk) << c.what;
    EXPECT_EQ(start.lEventTime, c.start.lEventTime) << c.what;
    EXPECT_EQ(start.lEventDistance, c.start.lEventDistance) << c.what;
    EXPECT_EQ(end.lEventTime, c.end.lEventTime) << c.what;
    EXPECT_EQ(end.lEventDistance, c.end.lEventDistance) << c.what;
  }
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(EventsTest, KeptListCountsRecordsUpToTheFirstNoMore) {
  const std::string path = WriteEvents(
      "a.bin", Concat({EventRecord(0xFF, 0, 0), EventRecord(0x10, 1, 1)}));
  ASSERT_EQ(fnDivideEvent(State().expand.events, path.c_str()), kOk);
  // Here the first record is itself 0xFF and is still counted, so the count is 1, not 0. In the
  // second file the 0xFF comes third and ends the count at 2; the start after it is left out.
  EXPECT_EQ(State().expand.events.count, 1u);  // the first record always counts
  const std::string other = WriteEvents(
      "b.bin", Concat({EventRecord(0x10, 1, 1), EventRecord(0x11, 2, 2), EventRecord(0xFF, 0, 0),
                       EventRecord(0x10, 3, 3)}));
  ASSERT_EQ(fnDivideEvent(State().expand.events, other.c_str()), kOk);
  EXPECT_EQ(State().expand.events.count, 2u);
  EXPECT_EQ(std::string(State().expand.events.path), other);
}

TEST_F(EventsTest, SamePathUsesTheKeptListOthersAndFailuresReload) {
  const std::string a = WriteEvents("a.bin", EventRecord(0x10, 100, 1));
  const std::string b = WriteEvents("b.bin", EventRecord(0x10, 200, 2));
  MVRA_EVENT ev{};
  ASSERT_EQ(MVRA_GetEvent_Start(a.c_str(), &ev), kOk);
  EXPECT_EQ(ev.lEventTime, 100);

  // The kept list answers even though the file changed.
  WriteEvents("a.bin", EventRecord(0x10, 111, 1));
  env_.ResetCounts();
  ASSERT_EQ(MVRA_GetEvent_Start(a.c_str(), &ev), kOk);
  EXPECT_EQ(ev.lEventTime, 100);
  EXPECT_EQ(env_.Calls(test::FaultOp::kOpenRead), 0);

  // Only one list is kept, so loading b drops the one for a. The next call for a must read the
  // file and finds 111, the value written over it earlier.
  ASSERT_EQ(MVRA_GetEvent_Start(b.c_str(), &ev), kOk);
  EXPECT_EQ(ev.lEventTime, 200);
  ASSERT_EQ(MVRA_GetEvent_Start(a.c_str(), &ev), kOk);
  EXPECT_EQ(ev.lEventTime, 111);

  // A failed load empties the list and forgets its path: the file that
  // was loaded before is read again.
  env_.FailAfter(test::FaultOp::kRead, 0, platform::IoError::kOther);
  EXPECT_EQ(MVRA_GetEvent_End(b.c_str(), &ev), kFileRead);
  EXPECT_EQ(State().expand.events.count, 0u);
  EXPECT_EQ(State().expand.events.path[0], 0);
  EXPECT_EQ(LastLog(), "MVRA_GetEvent_End,fnDivideEvent(1),rc=3003,pszDataPath=" + b + ",NULL");
  WriteEvents("a.bin", EventRecord(0x10, 122, 1));
  env_.ResetCounts();
  // Had the failed load left the path of a behind, this call would not have opened the file. The
  // value 122 and the single open show a fresh read.
  ASSERT_EQ(MVRA_GetEvent_Start(a.c_str(), &ev), kOk);
  EXPECT_EQ(ev.lEventTime, 122);
  EXPECT_EQ(env_.Calls(test::FaultOp::kOpenRead), 1);
}

TEST_F(EventsTest, ArgumentsAndUnreadableFiles) {
  const std::string good = WriteEvents("a.bin", EventRecord(0x10, 1, 1));
  MVRA_EVENT ev{};
  EXPECT_EQ(MVRA_GetEvent_Start(nullptr, &ev), kBadArgument);
  // The number after the inner name tells which check refused the call: 1 for a library that is
  // not open, 2 for a null path and 3 for a null result pointer.
  EXPECT_EQ(LastLog(), "MVRA_GetEvent_Start,MVRA_GetEvent_Start(2),rc=8000,pszDataPath=(null),NULL");
  EXPECT_EQ(MVRA_GetEvent_End(good.c_str(), nullptr), kBadArgument);
  EXPECT_EQ(LastLog(), "MVRA_GetEvent_End,MVRA_GetEvent_End(3),rc=8000,pszDataPath=" + good +
                           ",NULL");
  const std::string missing = dir_.Path("missing.bin");
  EXPECT_EQ(MVRA_GetEvent_Start(missing.c_str(), &ev), kFileOpen);
  EXPECT_EQ(LastLog(),
            "MVRA_GetEvent_Start,fnDivideEvent(1),rc=3004,pszDataPath=" + missing + ",NULL");

  // An event section claiming more bytes than the file holds is refused
  // before any memory is taken for it.
  std::string bytes = ReadBytes(good);
  // 48 + 3 * 16 + 4 is 100: past 48 bytes and three 16-byte table entries, then four bytes into
  // the next entry. Cutting the file to 100 bytes further down therefore ends it just before this
  // field.
  const std::size_t size_field = 48 + 3 * 16 + 4;
  bytes[size_field] = '\x7F';
  const std::string hostile = dir_.Path("hostile.bin");
  WriteBytes(hostile, bytes);
  // With allocations failing, asking for the buffer first would give kNoMemory. Getting kFileRead
  // shows that the size is checked against the file before that.
  FailAllocations(0, -1);
  EXPECT_EQ(MVRA_GetEvent_Start(hostile.c_str(), &ev), kFileRead);
  FailAllocations(0, 0);
  WriteBytes(hostile, bytes.substr(0, 100));  // table cut short
  EXPECT_EQ(MVRA_GetEvent_End(hostile.c_str(), &ev), kFileRead);

  // The good file has not been loaded so far in this test, since the calls before were refused or
  // failed. It must be loaded now, and the load needs the allocation that fails.
  FailAllocations(0, 1);
  EXPECT_EQ(MVRA_GetEvent_End(good.c_str(), &ev), kNoMemory);
  FailAllocations(0, 0);

  State().frame.glOpen = 0;
  EXPECT_EQ(MVRA_GetEvent_End(good.c_str(), &ev), kNotOpen);
  EXPECT_EQ(LastLog(), "MVRA_GetEvent_End,MVRA_GetEvent_End(1),rc=9020,pszDataPath=" + good +
                           ",NULL");
}

}  // namespace
}  // namespace mvra
