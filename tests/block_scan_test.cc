// The block index scan and the block-end measure, which pass words in
// groups, against the record-by-record walks they replace (copied below):
// the same index, the same lengths and the same measured end from every
// starting offset, over streams whose marks fall at every position of a
// group, near the end and inside time stamps. Every stream lies at the
// very end of its allocation, so a read past it is caught by ASan.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/time_value.h"
#include "expand/block_index_cache.h"
#include "expand/codec.h"
#include "expand/codec_steps.h"
#include "exports/state.h"
#include "support/stream_builder.h"

namespace mvra {
namespace {

using codec_internal::IsTimeStamp;
using Entry = std::array<std::uint32_t, kBlockWords>;
using Stream = std::vector<std::uint8_t>;

struct ReferenceIndex {
  Status status = kNoData;
  std::vector<Entry> entries;  // oldest first
};

// The index scan one word at a time.
ReferenceIndex ReferenceBlockIndex(Bytes stream) {
  ReferenceIndex out;
  const std::size_t size = stream.size();
  if (size == 0) return out;
  std::vector<Entry> ring(kBlockIndexCapacity);
  std::uint32_t found = 0;
  std::uint32_t last = 0;
  std::uint32_t running = 0;
  const std::uint8_t* p = stream.data();
  std::size_t offset = 0;
  while (offset < size) {
    const std::size_t left = size - offset;
    if (left >= 4 && LoadBe32(p + offset) == 0xFFFFFFFFu) break;
    if (left >= 2 && p[offset] == 0xF0 && p[offset + 1] == 0x00) {
      if (left < kBlockHeaderSize) break;
      if (found > 0) ring[last][kBlockLength] = running;
      last = found % kBlockIndexCapacity;
      Entry& e = ring[last];
      const std::uint8_t* h = p + offset;
      e[kBlockTagWord] = LoadBe32(h);
      e[kBlockOffset] = static_cast<std::uint32_t>(offset);
      e[kBlockLength] = 0;
      e[kBlockStartTime] = LoadBe32(h + 4);
      e[kBlockDriverCode] = LoadBe32(h + 8);
      e[kBlockCarCode] = LoadBe32(h + 12);
      e[kBlockSerial] = LoadBe32(h + 16);
      ++found;
      offset += kBlockHeaderSize;
      running = kBlockHeaderSize;
    } else {
      offset += 4;
      running += 4;
    }
  }
  if (found == 0) return out;
  Entry& newest = ring[last];
  newest[kBlockLength] =
      std::min<std::uint32_t>(running, static_cast<std::uint32_t>(size - newest[kBlockOffset]));
  if (found > kBlockIndexCapacity) std::rotate(ring.begin(), ring.begin() + (last + 1), ring.end());
  ring.resize(std::min<std::uint32_t>(found, kBlockIndexCapacity));
  out.status = kOk;
  out.entries = std::move(ring);
  return out;
}

// The block-end measure one record at a time.
std::uint32_t ReferenceBlockEnd(Bytes spd, const std::uint32_t* entry) {
  const std::uint8_t* p = spd.data();
  const std::size_t size = spd.size();
  const std::uint32_t start = TimeValuePosition(entry[kBlockStartTime]);
  std::uint32_t at = start;
  std::uint32_t run = 0;
  std::uint32_t sum = 0;
  std::size_t off = std::size_t{entry[kBlockOffset]} + kBlockHeaderSize;
  while (off < size) {
    const std::uint8_t* r = p + off;
    const std::size_t left = size - off;
    if (IsTimeStamp(r, left)) {
      if (left < kTimeStampSize) break;
      const std::uint32_t t = TimeValuePosition(LoadBe32(r + 4));
      if (t > at + run) sum += t - at - run;
      at = t;
      run = 0;
      off += kTimeStampSize;
    } else if ((r[0] & 0xF0) != 0 || left < kItemSize) {
      break;
    } else {
      sum += r[1];
      run += r[1];
      off += kItemSize;
    }
  }
  return (start + sum) / 2u;
}

// Record writers. Bytes of the payloads come from a palette rich in the
// bytes of the marks, so that marks also appear inside other records.
class Writer {
 public:
  explicit Writer(std::uint32_t seed) : g_(seed) {}
  std::uint8_t Byte() {
    static constexpr std::uint8_t kPalette[] = {0x00, 0xF0, 0xFF, 0xE0, 0x01, 0x80};
    const std::uint32_t pick = g_() % 8;
    return pick < 6 ? kPalette[pick] : static_cast<std::uint8_t>(g_());
  }
  std::uint32_t Next(std::uint32_t n) { return g_() % n; }

  Writer& Item(std::uint8_t length) {
    return Raw({static_cast<std::uint8_t>(g_() & 0x0F), length, Byte(), Byte()});
  }
  Writer& Item() { return Item(static_cast<std::uint8_t>(g_())); }
  Writer& Items(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) Item();
    return *this;
  }
  Writer& Header(std::uint32_t time_value) {
    Raw({0xF0, 0x00, Byte(), Byte()});
    Word(time_value);
    for (int i = 0; i < 6; ++i) Word(g_());
    return *this;
  }
  Writer& Header() { return Header(g_() & 0x00FFFFFF); }
  // A time stamp whose inner word `marked` (1-3; 0 for none) is `mark`.
  Writer& Stamp(std::uint32_t time_value, int marked = 0, std::uint32_t mark = 0) {
    Raw({0xE0, 0x00, 0x00, 0x00});
    Word(marked == 1 ? mark : time_value);
    Word(marked == 2 ? mark : g_());
    Word(marked == 3 ? mark : g_());
    return *this;
  }
  Writer& End() { return Word(0xFFFFFFFFu); }
  Writer& Word(std::uint32_t w) {
    return Raw({static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
                static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)});
  }
  Writer& Raw(std::initializer_list<std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes);
    return *this;
  }
  Writer& Junk(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) out_.push_back(Byte());
    return *this;
  }
  Writer& Cut(std::size_t n) {
    out_.resize(out_.size() - std::min(n, out_.size()));
    return *this;
  }
  const Stream& bytes() const { return out_; }

 private:
  std::mt19937 g_;
  Stream out_;
};

// A stream of runs of items between other records: stamps (some with a
// mark inside), headers, end marks, records that end a block, a few bytes
// that shift what follows off the word grid.
Stream RandomStream(std::uint32_t seed) {
  Writer w(seed);
  std::uint32_t t = 0x00100000u + seed;
  if (w.Next(4) != 0) w.Header(t);
  const std::uint32_t records = 8 + w.Next(60);
  for (std::uint32_t i = 0; i < records; ++i) {
    w.Items(w.Next(4) == 0 ? w.Next(4) : w.Next(40));
    const std::uint32_t kind = w.Next(20);
    t += w.Next(300);
    if (kind < 8) w.Stamp(w.Next(8) == 0 ? t - 500 : t, static_cast<int>(w.Next(6)),
                          w.Next(2) == 0 ? 0xFFFFFFFFu : 0xF0000000u | w.Next(0x10000));
    else if (kind < 14) w.Header(t);
    else if (kind < 15) w.End();
    else if (kind < 17) w.Raw({static_cast<std::uint8_t>(0x10 + w.Next(0xD0)), 0, 0, 0});
    else if (kind < 18) w.Junk(1 + w.Next(3));
  }
  return w.bytes();
}

class BlockScanTest : public test::ExpansionTest {
 protected:
  // Both scans over `stream` laid `shift` bytes past a 16-byte boundary
  // (memory alignment) and ending where its allocation ends; the measure
  // from every entry of the index and, with `every_offset`, as if a block
  // began at every byte of the stream.
  void Check(const Stream& stream, const std::string& what, bool every_offset = true) {
    for (std::size_t shift : {std::size_t{0}, std::size_t{3}}) {
      std::vector<std::uint8_t> room(stream.size() + shift);
      std::copy(stream.begin(), stream.end(), room.begin() + shift);
      const Bytes spd(room.data() + shift, stream.size());
      const std::string where = what + " (shift " + std::to_string(shift) + ")";

      const ReferenceIndex want = ReferenceBlockIndex(spd);
      ASSERT_EQ(fnSpdBlockIndex(State().expand, spd), want.status) << where;
      if (want.status == kOk) {
        const BlockIndex& got = *State().expand.block_index;
        ASSERT_EQ(got.count, want.entries.size()) << where;
        for (std::size_t i = 0; i < want.entries.size(); ++i) {
          const Entry& e = want.entries[i];
          for (int k = 0; k < kBlockWords; ++k)
            ASSERT_EQ(got.entry[i][k], e[k]) << where << ": entry " << i << " word " << k;
          ASSERT_EQ(MeasureBlockEnd(spd, e.data()), ReferenceBlockEnd(spd, e.data()))
              << where << ": end of entry " << i;
        }
      }
      if (!every_offset) continue;
      for (std::size_t at = 0; at <= stream.size(); ++at) {
        const Entry e{0xF0000000u, static_cast<std::uint32_t>(at), 0,
                      static_cast<std::uint32_t>(0x80100000u + at)};
        ASSERT_EQ(MeasureBlockEnd(spd, e.data()), ReferenceBlockEnd(spd, e.data()))
            << where << ": measured from " << at;
      }
    }
  }
};

TEST_F(BlockScanTest, EmptyAndMarkless) {
  Check({}, "empty");
  Check(Writer(1).Items(100).bytes(), "items only");
  Check(Writer(2).Items(3).Raw({0xF0}).bytes(), "one byte of a header at the end");
  Check(Writer(3).Items(37).Stamp(5).Items(40).bytes(), "stamps and items");
}

TEST_F(BlockScanTest, RandomStreams) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    Check(RandomStream(seed), "random stream " + std::to_string(seed));
    if (HasFatalFailure()) return;
  }
}

// A mark at every word of a 64-byte window past the first header (and
// past the stream's start when no header comes first), with mark-like
// bytes off the word grid in the items around it.
TEST_F(BlockScanTest, MarksAtEveryWordOfAWindow) {
  for (std::uint32_t before = 0; before < 20; ++before) {
    for (int mark = 0; mark < 3; ++mark) {
      for (bool first_header : {true, false}) {
        Writer w(before * 7 + static_cast<std::uint32_t>(mark));
        if (first_header) w.Header(0x1000);
        w.Items(before);
        if (mark == 0) w.Header(0x2000);
        else if (mark == 1) w.End();
        else w.Raw({0xF0, 0x00, 0x00, 0x00}).Items(3);  // a header cut off by the end
        w.Items(before % 5).Header(0x3000).Items(17);
        Check(w.bytes(), "mark " + std::to_string(mark) + " after " + std::to_string(before) +
                             " items" + (first_header ? "" : ", no first header"));
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Streams that end 0-31 bytes into a header, an end mark, a time stamp or
// an item, with the cut at every word of a group.
TEST_F(BlockScanTest, CutOffTails) {
  for (std::uint32_t items = 0; items < 17; ++items) {
    for (int last = 0; last < 4; ++last) {
      for (std::size_t keep = 0; keep < 32; ++keep) {
        Writer w(items * 131 + static_cast<std::uint32_t>(keep));
        w.Header(0x4000).Items(items);
        const std::size_t before = w.bytes().size();
        if (last == 0) w.Header(0x5000);
        else if (last == 1) w.End().Items(7);
        else if (last == 2) w.Stamp(0x6000).Items(4);
        else w.Items(8);
        w.Cut(w.bytes().size() - before - keep);
        Check(w.bytes(), "record " + std::to_string(last) + " cut to " + std::to_string(keep) +
                             " bytes after " + std::to_string(items) + " items");
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Time stamps are passed a word at a time by the index scan, which takes a
// header or an end mark inside one for what it is; the measure steps over
// them whole.
TEST_F(BlockScanTest, MarksInsideTimeStamps) {
  for (std::uint32_t items = 0; items < 8; ++items) {
    for (int inner = 1; inner <= 3; ++inner) {
      for (std::uint32_t mark : {0xFFFFFFFFu, 0xF0000000u, 0xF000ABCDu}) {
        Writer w(items + static_cast<std::uint32_t>(inner));
        w.Header(0x7000).Items(items).Stamp(0x7100, inner, mark).Items(20).Header(0x8000).Items(9);
        Check(w.bytes(), "mark " + std::to_string(mark) + " in word " + std::to_string(inner) +
                             " of a stamp after " + std::to_string(items) + " items");
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_F(BlockScanTest, MoreBlocksThanTheIndexHolds) {
  Writer w(99);
  for (std::uint32_t i = 0; i < 1500; ++i) {
    w.Header(0x00200000u + i * 64).Items(w.Next(24));
    if (w.Next(5) == 0) w.Stamp(0x00200000u + i * 64 + 40).Items(w.Next(10));
  }
  Check(w.bytes(), "1,500 blocks", /*every_offset=*/false);
  // Long runs of the longest items: the sum of their lengths.
  Writer runs(100);
  runs.Header(0x100);
  for (int i = 0; i < 20000; ++i) runs.Item(255);
  runs.Stamp(0x100 + 20000 * 200).Items(40);
  Check(runs.bytes(), "20,000 items of 255", /*every_offset=*/false);
}

}  // namespace
}  // namespace mvra
