#include "card/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "exports/state.h"
#include "support/memory_card.h"

namespace mvra {
namespace {

using test::CardBlock;
using test::CardCall;
using test::CardOp;
using test::MemoryCard;
using Bytes8 = std::vector<std::uint8_t>;

// The card the library's own callers read: slot `slot` of the open
// reader, in reads of the CardReadSize setting.
CardSource Source(std::int32_t rw, std::int32_t slot) {
  // Built anew for each call, so a changed lCardReadSize counts from the next Source on.
  return {State().frame, State().frame.driver, rw, slot,
          CardReadChunk(State().frame.settings.lCardReadSize)};
}

// Area ends are inclusive, so each following area starts at the previous end plus one.
constexpr std::uint32_t kSpdStart = kFirstAreaAddress;
constexpr std::uint32_t kSpdEnd = 0xA81FFF;  // 10 MiB area
constexpr std::uint32_t kAfterSpd = 0xA82000;

// Recorder data: a block header (F0 00 ...) then `size` - 32 bytes of 0x11.
Bytes8 RecorderData(std::size_t size) {
  // Only the first two bytes differ from 0x11, so the rest of the header is 0x11 too. size must be
  // at least 2.
  Bytes8 d(size, 0x11);
  d[0] = 0xF0;
  d[1] = 0x00;
  return d;
}

// A packet: length, kind, 14 more head bytes, the body and a last byte.
Bytes8 Packet(std::uint16_t kind, const Bytes8& body) {
  Bytes8 p(18 + body.size() + 1, 0x20);
  // The length counts everything behind its own two bytes: 16 head bytes, the body and the last
  // byte. A 3-byte body makes a 22-byte packet with length 20, and an empty body gives 17, the
  // smallest valid length.
  StoreBe16(p.data(), static_cast<std::uint16_t>(body.size() + 17));
  StoreBe16(p.data() + 2, kind);
  std::copy(body.begin(), body.end(), p.begin() + 18);
  p.back() = 0x5A;
  return p;
}

Bytes8 Join(std::initializer_list<Bytes8> parts) {
  Bytes8 out;
  for (const Bytes8& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class CardReaderTest : public ::testing::Test {
 protected:
  // Pins the read size to 10240, on which the expected chunk counts and sizes rest, and clears the
  // records that live in shared state.
  void SetUp() override {
    saved_read_size_ = State().frame.settings.lCardReadSize;
    State().frame.settings.lCardReadSize = 10240;
    std::memset(State().card.files, 0, sizeof(State().card.files));
  }
  void TearDown() override {
    // Disarms first, so that a test which stopped early cannot pass its forced failure on to the
    // next one.
    FailAllocations(0, 0);
    (void)fnCardRead_FreeMem(State().card);
    std::memset(State().card.files, 0, sizeof(State().card.files));
    State().frame.settings.lCardReadSize = saved_read_size_;
  }

  // Puts the block on the card, reads and parses it, allocates the buffers.
  void Load(const CardBlock& block, Status parsed = kOk) {
    // The order matters: GetMem takes the buffer sizes from the records that Manage has just
    // parsed. A test must put its file data on the card before it calls a read function, but that
    // may be before or after Load.
    card_.PutBlock(block);
    ASSERT_EQ(fnCardRead_Manage(State().card, Source(1, 1)), parsed);
    ASSERT_EQ(fnCardRead_GetMem(State().card), kOk);
    // From here on the log holds only the calls that the test itself causes.
    card_.ClearLog();
  }

  const CardFileRecord& File(int k) const { return State().card.files[k]; }

  MemoryCard card_;
  std::int32_t saved_read_size_ = 0;
};

TEST_F(CardReaderTest, ManagementBlockReadParsesTheDirectory) {
  card_.PutBlock(CardBlock().Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd).Slot(3, "DIGI_ENGDAT",
                                                                          kAfterSpd, 0xA83FFF));
  State().card.files[kFileEveReco].present = 1;  // left from an earlier card
  ASSERT_EQ(fnCardRead_Manage(State().card, Source(1, 1)), kOk);
  EXPECT_EQ(card_.Log(), (std::vector<CardCall>{{CardOp::kCheck, 0, 0},
                                                {CardOp::kRead, 0x80000, 8192}}));
  EXPECT_EQ(File(kFileSpdDat).size, 10485760u);
  EXPECT_EQ(File(kFileEngDat).start, kAfterSpd);
  // The records are reset before parsing, so a file of the earlier card does not show up as
  // present on this one.
  EXPECT_EQ(File(kFileEveReco).present, 0);
  ASSERT_EQ(State().card.mgmt_block.size(), kMgmtSize);
  // The block is kept as read: 8 bytes of magic, then the 8 driver code digits.
  EXPECT_EQ(std::memcmp(State().card.mgmt_block.data(), "MVRSDCAD12345678", 16), 0);
}

TEST_F(CardReaderTest, ManagementBlockReadFailures) {
  struct Case {
    const char* name;
    std::int32_t card_check;  // raw
    std::int32_t read_fail;   // raw, 0: none
    bool magic;
    bool data_files;
    Status status;
    // Expected raw driver result. It is 0 when the card check fails, as only a failing read
    // reports its raw value.
    std::int32_t raw;
  } cases[] = {
      {"no card", 5, 0, true, true, kNoCard, 0},
      {"card check 1002", 1002, 0, true, true, kDriverStatus1002, 0},
      {"read fails 1007", 0, 1007, true, true, kCardIoError, 1007},
      {"read fails 1010", 0, 1010, true, true, kNoCard, 1010},
      {"read fails 77", 0, 77, true, true, 10077, 77},
      {"bad magic", 0, 0, false, true, kBadMagic, 0},
      {"engine data only", 0, 0, true, false, kDataMissing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryCard card;
    CardBlock block;
    if (!c.magic) block.bytes[0] = 'X';
    block.Slot(3, "DIGI_ENGDAT", kSpdStart, 0x83FFF);
    if (c.data_files) block.Slot(1, "DIGI_24H001", 0x84000, 0x103FFF);
    card.PutBlock(block);
    card.SetCardCheck(c.card_check);
    if (c.read_fail != 0) card.FailNth(CardOp::kRead, 1, c.read_fail);
    // Starts at -1 to prove that the call writes it on every path, success of the read included.
    std::int32_t raw = -1;
    EXPECT_EQ(fnCardRead_Manage(State().card, Source(1, 1), &raw), c.status);
    EXPECT_EQ(raw, c.raw);
    if (c.card_check != 0) {
      EXPECT_TRUE(card.Calls(CardOp::kRead).empty());
    }
  }
  // A directory without data files is still parsed.
  EXPECT_EQ(File(kFileEngDat).present, 1);
}

// The size grows by whole chunks until one comes back erased. With 15360 bytes and 10240-byte
// reads, the second chunk is half data and still counts in full, giving 20480; the third is
// erased, is read but not counted, and ends the loop.
TEST_F(CardReaderTest, ChunkedReadEndsAtTheFirstErasedChunk) {
  struct Case {
    const char* name;
    std::int32_t read_size;
    std::size_t data;  // bytes of recorder data at the area's start
    std::uint32_t area_end;
    std::uint32_t size;  // as read
    std::vector<std::uint32_t> reads;  // lengths of the driver reads
    Status status;
  } cases[] = {
      // One and a half chunks of data: two chunks counted, the third is erased.
      {"1.5 chunks", 10240, 15360, kSpdEnd, 20480, {10240, 10240, 10240}, kOk},
      {"read size 0 reads in default chunks", 0, 15360, kSpdEnd, 20480, {10240, 10240, 10240},
       kOk},
      {"erased area", 10240, 0, kSpdEnd, 0, {10240}, kDataMissing},
      {"full area, short last chunk", 4096, 10000, kSpdStart + 9999, 10000,
       {4096, 4096, 1808}, kOk},
      {"chunk larger than the area", 1 << 30, 100, kSpdStart + 8191, 8192, {8192}, kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryCard card;
    // Has to be set before Source is called, which turns the setting into the chunk length.
    State().frame.settings.lCardReadSize = c.read_size;
    card.PutBlock(CardBlock().Slot(0, "DIGI_SPDDAT", kSpdStart, c.area_end));
    if (c.data > 0) card.Put(kSpdStart, RecorderData(c.data));
    ASSERT_EQ(fnCardRead_Manage(State().card, Source(1, 1)), kOk);
    ASSERT_EQ(fnCardRead_GetMem(State().card), kOk);
    card.ClearLog();
    EXPECT_EQ(fnCardRead_DigiSpd(State().card, Source(1, 1)), c.status);
    EXPECT_EQ(File(kFileSpdDat).size, c.size);
    std::vector<std::uint32_t> lengths;
    // The reads must follow each other without gap or overlap, each starting where the one before
    // ended. The last is cut to the area: 10000 bytes in 4096-byte chunks leave 1808.
    std::uint32_t expect_at = kSpdStart;
    for (const CardCall& call : card.Calls(CardOp::kRead)) {
      lengths.push_back(call.length);
      EXPECT_EQ(call.address, expect_at);
      expect_at += call.length;
    }
    EXPECT_EQ(lengths, c.reads);
  }
}

TEST_F(CardReaderTest, FirstBlockHeaderIsCopiedWithSixWordsInHostOrder) {
  // The marker at offset 6 must be passed over, because the search moves in 4-byte steps; the real
  // header follows at offset 8.
  Bytes8 data = {0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xF0, 0x00};  // F0 00 off the word grid
  Bytes8 header(32);
  // Distinct byte values make a wrong offset or a wrong swap visible. Word 0 is F0 00 03 04 on the
  // card and must read as 0xF0000304 on the host.
  for (int i = 0; i < 32; ++i) header[i] = static_cast<std::uint8_t>(i + 1);
  header[0] = 0xF0;
  header[1] = 0x00;
  data.insert(data.end(), header.begin(), header.end());
  card_.Put(kSpdStart, data);
  Load(CardBlock().Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd));
  ASSERT_EQ(fnCardRead_DigiSpd(State().card, Source(1, 1)), kOk);
  const std::uint8_t* h = State().card.first_header;
  for (int i = 0; i < 6; ++i) {
    std::uint32_t word;
    std::memcpy(&word, h + 4 * i, 4);
    EXPECT_EQ(word, LoadBe32(header.data() + 4 * i)) << "word " << i;
  }
  // The last 8 header bytes are not words and keep their card order.
  EXPECT_EQ(std::memcmp(h + 24, header.data() + 24, 8), 0);
}

TEST_F(CardReaderTest, SpeedDataWithoutBlockHeaderIs2020) {
  card_.Put(kSpdStart, Bytes8(100, 0x22));
  Load(CardBlock().Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd));
  EXPECT_EQ(fnCardRead_DigiSpd(State().card, Source(1, 1)), kDataMissing);
  // The size is set by the read, before the header search fails, so it stays at one full chunk.
  EXPECT_EQ(File(kFileSpdDat).size, 10240u);
}

TEST_F(CardReaderTest, DigiSpdPassesOnCardAndDriverFailures) {
  card_.Put(kSpdStart, RecorderData(30000));
  Load(CardBlock().Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd));
  card_.SetCardCheck(3);
  EXPECT_EQ(fnCardRead_DigiSpd(State().card, Source(1, 1)), kNoCard);
  EXPECT_TRUE(card_.Calls(CardOp::kRead).empty());
  card_.SetCardCheck(0);
  // 30000 bytes would take three data chunks; failing the second shows that reading stops there,
  // without a retry or a further read.
  card_.FailNth(CardOp::kRead, 2, 1008);
  std::int32_t raw = 0;
  EXPECT_EQ(fnCardRead_DigiSpd(State().card, Source(1, 1), &raw), kNoReader);
  EXPECT_EQ(raw, 1008);
  EXPECT_EQ(card_.Calls(CardOp::kRead).size(), 2u);
}

// The speed data as the merge finds it: a block header holding an
// FF FF FF FF word (stepped over), 8 data bytes, then erased space.
Bytes8 SpeedBuffer(std::size_t size) {
  Bytes8 s(size, 0xFF);
  Bytes8 head = RecorderData(40);
  std::fill(head.begin() + 8, head.begin() + 12, 0xFF);
  std::copy(head.begin(), head.end(), s.begin());
  return s;
}

TEST(PacketMergeTest, TakesFirstPacketsAndTheirFollowers) {
  const Bytes8 a = {0xA1, 0xA2, 0xA3}, b = {0xB1, 0xB2}, c = {0xC1}, d = {0xD1, 0xD2, 0xD3, 0xD4};
  const Bytes8 sep = {0x81, 0x82, 0x83, 0x84};
  Bytes8 short_length = Packet(0xFE05, d);
  // 16 is one below the smallest length a packet can have.
  StoreBe16(short_length.data(), 16);
  Bytes8 cut_off = Packet(0xFE05, d);
  // The packet is 23 bytes and its body ends at 22, so keeping 21 loses the last body byte.
  cut_off.resize(cut_off.size() - 2);  // the end of its body lies past the bytes read
  Bytes8 last_byte_missing = Packet(0xFE05, d);
  last_byte_missing.pop_back();  // the body is whole, only the last byte is missing
  // A kind of 0xFE05 opens the data and 0xFE06 continues it. A zero or erased word is the regular
  // end and leaves whole true, while a bad length or a cut body makes it false. Packets start
  // directly behind each other: one with a 3-byte body takes 22 bytes, so the next is off the
  // 4-byte grid.
  struct Case {
    const char* name;
    Bytes8 packets;
    Bytes8 merged;
    bool whole = true;  // every packet up to the file's end merged
  } cases[] = {
      {"only following packets", Join({Packet(0xFE06, a), Packet(0xFE06, b)}), {}},
      {"first then followers, in order",
       Join({Packet(0xFE05, a), Packet(0xFE06, b), Packet(0xFE06, c)}), Join({a, b, c})},
      {"followers before the first are dropped",
       Join({Packet(0xFE06, a), Packet(0xFE05, b), Packet(0xFE06, c)}), Join({b, c})},
      {"separators and other kinds are stepped over",
       Join({sep, Packet(0xFE05, a), sep, Packet(0x1234, b), Packet(0xFE06, c)}), Join({a, c})},
      {"a zero word ends the file", Join({Packet(0xFE05, a), Bytes8(8, 0), Packet(0xFE05, b)}), a},
      {"an erased word ends the file", Join({Packet(0xFE05, a), Bytes8(8, 0xFF), Packet(0xFE05, b)}),
       a},
      {"a length below 17 ends the scan", Join({Packet(0xFE05, a), short_length, Packet(0xFE05, b)}),
       a, false},
      {"a packet cut off by the end is not taken", Join({Packet(0xFE05, a), cut_off}), a, false},
      {"a packet missing only its last byte is taken",
       Join({Packet(0xFE05, a), last_byte_missing}), Join({a, d})},
      {"an empty body adds nothing", Join({Packet(0xFE05, {}), Packet(0xFE06, b)}), b},
      {"no packets", {}, {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Bytes8 speed = SpeedBuffer(40 + tc.packets.size());
    // merged and whole start with wrong values, so the checks pass only if the call writes both.
    std::uint32_t size = 40, merged = 99;
    bool whole = !tc.whole;
    ASSERT_EQ(MergePackets(tc.packets, speed, &size, &merged, &whole), kOk);
    EXPECT_EQ(whole, tc.whole);
    EXPECT_EQ(merged, tc.merged.size());
    EXPECT_EQ(size, 40 + tc.merged.size());
    EXPECT_EQ(Bytes8(speed.begin() + 40, speed.begin() + 40 + tc.merged.size()), tc.merged);
    // The header and the data before the merge must not change, and the space behind the merged
    // bytes must stay erased.
    EXPECT_EQ(Bytes8(speed.begin(), speed.begin() + 40), SpeedBuffer(40));
    for (std::size_t i = 40 + tc.merged.size(); i < speed.size(); ++i) ASSERT_EQ(speed[i], 0xFF);
  }
}

TEST(PacketMergeTest, NeverWritesPastTheSpeedBuffer) {
  const Bytes8 packets = Join({Packet(0xFE05, Bytes8(50, 0x33)), Packet(0xFE06, Bytes8(50, 0x44))});
  // The speed buffer is passed as 48 bytes of a 64-byte vector, so a write past its end lands in
  // the guard. Of the 100 body bytes only 48 - 40 = 8 fit.
  Bytes8 storage(48 + 16, 0xEE);  // 48 bytes of speed buffer, then a guard
  std::copy_n(SpeedBuffer(48).begin(), 48, storage.begin());
  std::uint32_t size = 40, merged = 0;
  bool whole = true;
  ASSERT_EQ(MergePackets(packets, MutableBytes(storage.data(), 48), &size, &merged, &whole), kOk);
  EXPECT_FALSE(whole);  // what did not fit is not in the speed data
  EXPECT_EQ(merged, 8u);
  EXPECT_EQ(size, 48u);
  EXPECT_EQ(Bytes8(storage.begin() + 40, storage.begin() + 48), Bytes8(8, 0x33));
  EXPECT_EQ(Bytes8(storage.begin() + 48, storage.end()), Bytes8(16, 0xEE));
}

TEST(PacketMergeTest, CollectionBufferFailureIs9030) {
  Bytes8 speed = SpeedBuffer(64);
  std::uint32_t size = 40, merged = 0;
  FailAllocations(0, 1);
  EXPECT_EQ(MergePackets(Packet(0xFE05, {1}), speed, &size, &merged), kNoMemory);
  FailAllocations(0, 0);
  // A failed allocation leaves the size as it was, so the speed data read so far still counts.
  EXPECT_EQ(size, 40u);
}

TEST_F(CardReaderTest, PacketsAreMergedBehindTheSpeedData) {
  const Bytes8 spd = RecorderData(100);
  const Bytes8 body = {0x61, 0x62, 0x63, 0x64, 0x65};
  card_.Put(kSpdStart, spd);
  card_.Put(kAfterSpd, Join({Packet(0xFE05, body), Packet(0xFE06, body)}));
  Load(CardBlock()
           .Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd)
           .Slot(2, "DIGI_DAT001", kAfterSpd, kAfterSpd + 0x7FFF));
  ASSERT_EQ(fnCardRead_DigiSpd(State().card, Source(1, 1)), kOk);
  // The speed data chunk (10240 bytes) and the packet chunk (32768 of the
  // area, in 10240-byte reads: the second begins erased).
  EXPECT_EQ(File(kFileSpdDat).size, 10240u + 10u);
  EXPECT_EQ(File(kFileDat001).size, 10240u);
  const std::uint8_t* s = State().card.speed_data.data();
  // The bodies start at offset 100, the first erased word, and not at 10240, the end of the chunk.
  // The size still grows by the merged 10 bytes, from 10240 to 10250.
  EXPECT_EQ(Bytes8(s + 100, s + 110), Join({body, body}));
  // Room for both areas, as the bodies are appended in the same buffer.
  EXPECT_EQ(State().card.speed_data.size(), 0xA00000u + 0x8000u);
}

// With no speed file the speed buffer is wholly erased, so the bodies are merged from offset 0.
// The record is then marked present with 48 + 4 = 52 bytes, and the header search runs on the
// merged data.
TEST_F(CardReaderTest, CardListingOnlyThePacketFile) {
  Bytes8 body = RecorderData(48);
  card_.Put(kSpdStart, Join({Packet(0xFE05, body), Packet(0xFE06, {0x71, 0x72, 0x73, 0x74})}));
  Load(CardBlock().Slot(2, "DIGI_DAT001", kSpdStart, kSpdStart + 0x1FFF));
  ASSERT_EQ(fnCardRead_DigiSpd(State().card, Source(1, 1)), kOk);
  EXPECT_EQ(File(kFileSpdDat).present, 1);
  EXPECT_EQ(File(kFileSpdDat).size, 52u);
  EXPECT_EQ(Bytes8(State().card.speed_data.data(), State().card.speed_data.data() + 48), body);
  EXPECT_EQ(State().card.first_header[3], 0xF0);  // word 0 in host (little-endian) order
}

TEST_F(CardReaderTest, NoSpeedDataAndNoPacketFileIs2020WithoutCardAccess) {
  Load(CardBlock().Slot(1, "DIGI_24H001", kSpdStart, 0x101FFF));
  EXPECT_EQ(fnCardRead_DigiSpd(State().card, Source(1, 1)), kDataMissing);
  // The records alone decide this, before even a card check is made.
  EXPECT_TRUE(card_.Log().empty());
}

TEST_F(CardReaderTest, GetMemSizesBuffersFromTheDirectory) {
  Load(CardBlock()
           .Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd)
           .Slot(1, "DIGI_24H001", kAfterSpd, 0xB01FFF)
           .Slot(2, "DIGI_DAT001", 0xB02000, 0xB03FFF)
           .Slot(3, "DIGI_ENGDAT", 0xB04000, 0xB04FFF));
  const CardState& c = State().card;
  EXPECT_EQ(c.speed_data.size(), 0xA00000u + 0x2000u);
  // The fill is part of the merge's working: it looks for an erased word to find the end of the
  // speed data, so a zero fill would hide that end.
  EXPECT_EQ(c.speed_data.data()[0], 0xFF);
  EXPECT_EQ(c.data_24h.size(), 0x80000u);
  EXPECT_EQ(c.data_24h.data()[0], 0x00);
  EXPECT_EQ(c.engine_data.size(), 0x1000u);
  EXPECT_EQ(c.packet_data.size(), 0x2000u);
  EXPECT_EQ(c.packet_data.data()[0x1FFF], 0xFF);
  (void)fnCardRead_FreeMem(State().card);
  EXPECT_FALSE(c.speed_data || c.data_24h || c.engine_data || c.packet_data || c.mgmt_block);
}

// An area reaching 0x4000000 or beyond gets size 0, and everything later rests on that: no buffer,
// no card check and no read. Load still expects kOk, because the damaged files remain listed.
TEST_F(CardReaderTest, AreaRunningPastTheCardIsNeitherAllocatedNorRead) {
  Load(CardBlock()
           .Slot(0, "DIGI_SPDDAT", kSpdStart, 0xFFFFFFF0)
           .Slot(1, "DIGI_24H001", 0x3FFE000, 0x4001FFF)
           .Slot(3, "DIGI_ENGDAT", kSpdStart, 0x4000000));
  EXPECT_EQ(File(kFileSpdDat).size, 0u);
  EXPECT_EQ(File(kFile24H).size, 0u);
  EXPECT_TRUE(State().card.speed_data.empty());
  EXPECT_TRUE(State().card.data_24h.empty());
  EXPECT_EQ(fnCardRead_DigiSpd(State().card, Source(1, 1)), kDataMissing);
  EXPECT_EQ(fnCardRead_Digi24H(State().card, Source(1, 1)), kDataMissing);
  EXPECT_EQ(fnCardRead_DigiEng(State().card, Source(1, 1)), kDataMissing);
  EXPECT_TRUE(card_.Log().empty());
}

TEST_F(CardReaderTest, GetMemReportsEveryFailedAllocation) {
  card_.PutBlock(CardBlock()
                     .Slot(0, "DIGI_SPDDAT", kSpdStart, kSpdEnd)
                     .Slot(1, "DIGI_24H001", kAfterSpd, 0xB01FFF)
                     .Slot(2, "DIGI_DAT001", 0xB02000, 0xB03FFF)
                     .Slot(3, "DIGI_ENGDAT", 0xB04000, 0xB04FFF));
  ASSERT_EQ(fnCardRead_Manage(State().card, Source(1, 1)), kOk);
  // Fails the first allocation, then the second, and so on. The directory needs four buffers, so n
  // = 0 to 3 must each give kNoMemory and n = 4 succeeds, as there is no fifth allocation to fail.
  for (int n = 0;; ++n) {
    FailAllocations(n, 1);
    const Status s = fnCardRead_GetMem(State().card);
    // Disarmed before the checks, so that no later allocation is hit.
    FailAllocations(0, 0);
    if (s == kOk) {
      EXPECT_EQ(n, 4);
      break;
    }
    ASSERT_EQ(s, kNoMemory) << n;
    // Keeps the loop from running on if GetMem should go on failing.
    ASSERT_LT(n, 4);
  }
  // Reading the management block allocates a buffer as well.
  FailAllocations(0, 1);
  EXPECT_EQ(fnCardRead_Manage(State().card, Source(1, 1)), kNoMemory);
}

TEST_F(CardReaderTest, DayAndEngineDataAreReadInChunks) {
  card_.Put(kAfterSpd, Bytes8(12000, 0x24));
  card_.Put(0xB02000, Bytes8(100, 0xE9));
  Load(CardBlock()
           .Slot(1, "DIGI_24H001", kAfterSpd, 0xB01FFF)
           .Slot(3, "DIGI_ENGDAT", 0xB02000, 0xB03FFF));
  ASSERT_EQ(fnCardRead_Digi24H(State().card, Source(1, 1)), kOk);
  // 12000 bytes reach into the second 10240-byte chunk, so two whole chunks count.
  EXPECT_EQ(File(kFile24H).size, 20480u);
  EXPECT_EQ(State().card.data_24h.data()[11999], 0x24);
  // The buffer began as zeros; 0xFF here shows that the erased rest of the chunk was copied from
  // the card.
  EXPECT_EQ(State().card.data_24h.data()[12000], 0xFF);
  ASSERT_EQ(fnCardRead_DigiEng(State().card, Source(1, 1)), kOk);
  // The area is smaller than a chunk, so one read of 8192 bytes covers it.
  EXPECT_EQ(File(kFileEngDat).size, 8192u);
  EXPECT_EQ(State().card.engine_data.data()[99], 0xE9);
  card_.SetCardCheck(1002);
  EXPECT_EQ(fnCardRead_DigiEng(State().card, Source(1, 1)), kDriverStatus1002);
}

}  // namespace
}  // namespace mvra
