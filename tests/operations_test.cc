// Splitting a loaded recording into operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "card/layout.h"
#include "exports/state.h"
#include "import/import_state.h"
#include "import/operations.h"

namespace mvra {
namespace {

// A speed stream of blocks, each a header and a few speed items.
struct StreamBuilder {
  std::vector<std::uint8_t> bytes;

  void Word(std::uint32_t w) {
    std::uint8_t b[4];
    StoreBe32(b, w);
    bytes.insert(bytes.end(), b, b + 4);
  }
  void Block(std::uint16_t tag, std::uint32_t start, std::uint32_t driver, std::uint32_t car,
             std::uint32_t distance, int items) {
    Word(0xF0000000u | tag);
    Word(start);
    Word(driver);
    Word(car);
    Word(7);  // serial
    Word(distance);
    Word(0);
    Word(0);
    for (int i = 0; i < items; ++i) Word(0x00040000u | 720);  // 4 samples at 72.0 km/h
  }
  void End() { Word(0xFFFFFFFFu); }
};

class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(State().expand.gpWorkBuf.Allocate(kWorkBufferSize));
  }
  void TearDown() override {
    State().expand.gpWorkBuf.Reset();
    State().expand.expansion = {};
  }
  void Load(const StreamBuilder& s) {
    speed_ = s.bytes;
    rec_ = {};
    rec_.speed = speed_;
    // The loader keeps the first header with its first six words in host order.
    for (int i = 0; i < 6 && 4 * i + 4 <= static_cast<int>(s.bytes.size()); ++i) {
      rec_.first_header[i] = LoadBe32(s.bytes.data() + 4 * i);
    }
  }
  void LoadEvents(const std::vector<std::uint8_t>& ev) {
    ASSERT_TRUE(im_.event_records.Allocate(ev.size()));
    std::memcpy(im_.event_records.data(), ev.data(), ev.size());
    im_.event_size = static_cast<std::uint32_t>(ev.size());
  }
  void DropEvents() {
    im_.event_records.Reset();
    im_.event_size = 0;
  }
  const std::uint8_t* Event(std::uint32_t offset) { return im_.event_records.data() + offset; }
  const OperationList& List() { return *im_.operations; }
  ImportContext Ctx() {
    LibraryState& s = State();
    return {im_, s.frame.gszIniFile, s.frame.settings, s.expand, s.expand.block_index,
            s.expand.expansion};
  }

  ImportState im_{};
  std::vector<std::uint8_t> speed_;
  LoadedRecording rec_;
};

std::vector<std::uint8_t> Record(std::uint8_t kind, std::uint32_t a, std::uint32_t b) {
  std::vector<std::uint8_t> r(16, 0);
  r[0] = kind;
  StoreBe32(r.data() + 1, a);
  StoreBe32(r.data() + 5, b);
  r[15] = EventCheckByte(r.data());
  return r;
}

void Append(std::vector<std::uint8_t>* v, const std::vector<std::uint8_t>& r) {
  v->insert(v->end(), r.begin(), r.end());
}

TEST_F(OperationsTest, OneOperationPerBlockWithStartInfoAndEndRecords) {
  StreamBuilder s;
  s.Block(0x12, 1000000, 1234, 55, 5000, 2);
  s.Block(0x13, 1000100, 0xFFFFFFFFu, 56, 6000, 1);
  s.End();
  Load(s);
  ASSERT_EQ(ParseOperationsFile(Ctx(), rec_), kOk);
  ASSERT_EQ(List().count, 2u);
  EXPECT_EQ(im_.event_size, 96u);

  const std::uint8_t* start = Event(0);
  EXPECT_EQ(start[0], kEventStart);
  EXPECT_EQ(LoadBe32(start + 1), 1000000u);
  EXPECT_EQ(LoadBe32(start + 5), 5000u);
  EXPECT_EQ(start[15], EventCheckByte(start));
  const std::uint8_t* info = Event(16);
  EXPECT_EQ(info[0], kEventInfo);
  EXPECT_EQ(LoadBe32(info + 1), 1234u);
  EXPECT_EQ(LoadBe32(info + 5), 55u);
  EXPECT_EQ(LoadBe16(info + 9), 0x12);
  const std::uint8_t* end = Event(32);
  EXPECT_EQ(end[0], kEventEnd);
  EXPECT_EQ(LoadBe32(end + 1), 1000000u + 4);  // 8 samples of half a second
  EXPECT_EQ(List().entry[0].lEventStart, 0u);
  EXPECT_EQ(List().entry[0].lEventEnd, 47u);
  EXPECT_EQ(List().entry[0].lBlockTag, 0x12u);

  // No driver (FFFFFFFF): the list says 0, the info record keeps FFFFFFFF.
  EXPECT_EQ(List().entry[1].lDriverCode, 0u);
  EXPECT_EQ(LoadBe32(Event(48 + 16) + 1), 0xFFFFFFFFu);
  EXPECT_EQ(List().entry[1].lEventStart, 48u);
}

// Every block is an operation, however many there are: none is dropped
// to fit a list.
TEST_F(OperationsTest, EveryOneOf130BlocksIsAnOperation) {
  StreamBuilder s;
  for (int i = 0; i < 130; ++i) s.Block(static_cast<std::uint16_t>(i), 2000000 + 100 * i, 1, 2, 0, 1);
  s.End();
  Load(s);
  im_.unsaved_files = 0;
  ASSERT_EQ(ParseOperationsFile(Ctx(), rec_), kOk);
  ASSERT_EQ(List().count, 130u);
  for (std::uint32_t k = 0; k < 130; ++k) {
    EXPECT_EQ(List().entry[k].lBlockTag, k) << k;
    EXPECT_EQ(List().entry[k].lEventStart, 48 * k) << k;
    EXPECT_EQ(Event(48 * k)[0], kEventStart) << k;
    EXPECT_EQ(Event(48 * k + 32)[0], kEventEnd) << k;
  }
  EXPECT_EQ(im_.event_size, 130u * 48);
  EXPECT_EQ(im_.unsaved_files, 0u);
}

// The block index keeps the 1,024 most recent blocks: the older ones get
// no operation, so the speed data counts as not saved whole. Exactly 1,024
// blocks are all told apart.
TEST_F(OperationsTest, BlocksBeyondTheIndexLeaveTheSpeedDataUnsaved) {
  for (const int blocks : {1024, 1025}) {
    StreamBuilder s;
    for (int i = 0; i < blocks; ++i) {
      s.Block(static_cast<std::uint16_t>(i), 2000000 + 100 * i, 1, 2, 0, 1);
    }
    s.End();
    Load(s);
    im_.unsaved_files = 0;
    ASSERT_EQ(ParseOperationsFile(Ctx(), rec_), kOk) << blocks;
    EXPECT_EQ(List().count, 1024u) << blocks;
    EXPECT_EQ(im_.unsaved_files, blocks > 1024 ? 1u << kFileSpdDat : 0u) << blocks;
    // The same when the recorder's records delimit the operations: their
    // decodes see only the blocks the index holds.
    std::vector<std::uint8_t> ev;
    Append(&ev, Record(kEventStart, 2000000, 0));
    Append(&ev, Record(kEventInfo, 1, 2));
    Append(&ev, Record(kEventEnd, 2000000 + 100 * blocks, 0));
    Append(&ev, Record(kEventNone, 0, 0));
    LoadEvents(ev);
    im_.unsaved_files = 0;
    ASSERT_EQ(ParseOperationsCard(Ctx(), rec_), kOk) << blocks;
    EXPECT_EQ(List().count, 1u) << blocks;
    EXPECT_EQ(im_.unsaved_files, blocks > 1024 ? 1u << kFileSpdDat : 0u) << blocks;
    DropEvents();
  }
}

TEST_F(OperationsTest, NoBlockHeaderIsNoData) {
  StreamBuilder s;
  s.Word(0x00010000u);
  s.End();
  Load(s);
  EXPECT_EQ(ParseOperationsFile(Ctx(), rec_), kNoData);
}

TEST_F(OperationsTest, EventFileStartingWithFfGivesOneOperationOverTheWholeSpeedData) {
  StreamBuilder s;
  s.Block(1, 3000000, 77, 88, 100, 2);
  s.Block(2, 3000100, 78, 89, 200, 2);
  s.End();
  Load(s);
  std::vector<std::uint8_t> ev(4096, 0xFF);
  LoadEvents(ev);
  ASSERT_EQ(ParseOperationsCard(Ctx(), rec_), kOk);
  ASSERT_EQ(List().count, 1u);
  EXPECT_EQ(List().entry[0].lEventStart, 0u);
  EXPECT_EQ(List().entry[0].lDriverCode, 77u);  // from the first block header
  EXPECT_EQ(Event(0)[0], kEventStart);
  EXPECT_EQ(LoadBe32(Event(0) + 1), 3000000u);
  EXPECT_EQ(Event(16)[0], kEventInfo);
  // The end record lies after the moved bytes and carries the end of the data.
  const std::uint32_t end_at = List().entry[0].lEventEnd - 16;
  EXPECT_EQ(Event(end_at)[0], kEventEnd);
  EXPECT_EQ(LoadBe32(Event(end_at) + 1), 3000100u + 4);
}

TEST_F(OperationsTest, FallbackNeverWritesPastASmallEventBuffer) {
  StreamBuilder s;
  s.Block(1, 3000000, 77, 88, 100, 400);  // speed data far longer than the event file
  s.End();
  Load(s);
  LoadEvents(std::vector<std::uint8_t>(64, 0xFF));
  ASSERT_EQ(ParseOperationsCard(Ctx(), rec_), kOk);
  ASSERT_EQ(List().count, 1u);
  EXPECT_LE(List().entry[0].lEventEnd, 64u);
  EXPECT_EQ(Event(0)[0], kEventStart);
}

TEST_F(OperationsTest, EventRecordsDelimitOperationsAndRepairAMissingEnd) {
  StreamBuilder s;
  s.Block(1, 3000000, 1, 2, 0, 1);
  s.End();
  Load(s);
  std::vector<std::uint8_t> ev;
  Append(&ev, Record(kEventStart, 100, 10));   // 0
  Append(&ev, Record(kEventInfo, 5, 6));       // 16
  Append(&ev, Record(0x20, 150, 15));          // 32: another kind, carried along
  Append(&ev, Record(kEventStart, 200, 20));   // 48: second start, no end before it
  Append(&ev, Record(kEventInfo, 7, 8));       // 64
  Append(&ev, Record(kEventEnd, 300, 30));     // 80
  Append(&ev, Record(kEventStart, 400, 40));   // 96: not followed by an info record
  Append(&ev, Record(0x20, 0, 0));             // 112
  Append(&ev, Record(kEventNone, 0, 0));       // 128
  Append(&ev, Record(kEventNone, 0, 0));       // 144
  LoadEvents(ev);
  ASSERT_EQ(ParseOperationsCard(Ctx(), rec_), kOk);
  ASSERT_EQ(List().count, 2u);
  // The first operation ends at an end record written where the record
  // before the second start stood, with that record's time and value.
  EXPECT_EQ(List().entry[0].lEventStart, 0u);
  EXPECT_EQ(List().entry[0].lEventEnd, 48u);
  EXPECT_EQ(Event(32)[0], kEventEnd);
  EXPECT_EQ(LoadBe32(Event(32) + 1), 150u);
  EXPECT_EQ(Event(48)[0], 0x20);  // the record moved up by one place
  EXPECT_EQ(List().entry[0].lDriverCode, 5u);
  // The second operation starts at the moved start record.
  EXPECT_EQ(List().entry[1].lEventStart, 64u);
  EXPECT_EQ(List().entry[1].lEventEnd, 96u);
  EXPECT_EQ(List().entry[1].lDriverCode, 7u);
}

// The recorder's own records delimit as many operations as they hold; the
// list grows past its first room of 128 entries and keeps them in order.
TEST_F(OperationsTest, EventRecordsOfMoreThan128OperationsAreAllKept) {
  StreamBuilder s;
  s.Block(1, 3000000, 1, 2, 0, 1);
  s.End();
  Load(s);
  std::vector<std::uint8_t> ev;
  constexpr std::uint32_t kOps = 300;
  for (std::uint32_t i = 0; i < kOps; ++i) {
    Append(&ev, Record(kEventStart, 1000 + 10 * i, i));
    Append(&ev, Record(kEventInfo, 100 + i, 6));
    Append(&ev, Record(kEventEnd, 1005 + 10 * i, i));
  }
  Append(&ev, Record(kEventNone, 0, 0));
  LoadEvents(ev);
  ASSERT_EQ(ParseOperationsCard(Ctx(), rec_), kOk);
  ASSERT_EQ(List().count, kOps);
  EXPECT_GE(List().capacity, kOps);
  for (std::uint32_t i = 0; i < kOps; ++i) {
    EXPECT_EQ(List().entry[i].lEventStart, 48 * i) << i;
    EXPECT_EQ(List().entry[i].lEventEnd, 48 * i + 32) << i;
    EXPECT_EQ(List().entry[i].lDriverCode, 100 + i) << i;
  }
}

TEST_F(OperationsTest, WalkEndingInsideAnOperationClosesItAtTheLastRecord) {
  StreamBuilder s;
  s.Block(1, 3000000, 1, 2, 0, 1);
  s.End();
  Load(s);
  std::vector<std::uint8_t> ev;
  Append(&ev, Record(kEventStart, 100, 10));
  Append(&ev, Record(kEventInfo, 5, 6));
  Append(&ev, Record(0x20, 170, 17));
  Append(&ev, Record(kEventNone, 0, 0));
  LoadEvents(ev);
  ASSERT_EQ(ParseOperationsCard(Ctx(), rec_), kOk);
  ASSERT_EQ(List().count, 1u);
  EXPECT_EQ(Event(32)[0], kEventEnd);
  EXPECT_EQ(LoadBe32(Event(32) + 1), 170u);
  EXPECT_EQ(List().entry[0].lEventEnd, 48u);
}

}  // namespace
}  // namespace mvra
