// The block index (the table of block headers of a speed stream) and the
// block summary, with which the import describes each block.
#include <algorithm>

#include "expand/codec.h"
#include "base/time_value.h"
#include "expand/codec_steps.h"
#include "expand/expand_state.h"
#include "expand/record_scan.h"

namespace mvra {

using namespace codec_internal;

Status fnSpdBlockIndex(ExpandState& x, Bytes stream) {
  BlockIndex* index = x.AcquireBlockIndex();
  if (index == nullptr) return kNoMemory;
  const std::size_t size = stream.size();
  if (size == 0) return kNoData;

  // Entries are written round a ring so that a stream of many blocks keeps
  // the 1,024 most recent without moving the table at every header; the
  // ring is turned oldest-first at the end.
  std::uint32_t found = 0;      // headers seen
  std::uint32_t last = 0;       // ring slot of the newest entry
  std::uint32_t running = 0;    // bytes since the newest header
  const std::uint8_t* p = stream.data();
  std::size_t offset = 0;
  while (offset < size) {
    // Words that are neither mark (items, time stamps and their inner
    // words) go by in groups where the stream has room for them.
    const std::size_t mark = SkipToBlockMark(p, offset, size);
    running += static_cast<std::uint32_t>(mark - offset);
    offset = mark;
    if (offset == size) break;
    const std::size_t left = size - offset;
    if (left >= 4 && LoadBe32(p + offset) == 0xFFFFFFFFu) break;
    if (left >= 2 && p[offset] == 0xF0 && p[offset + 1] == 0x00) {
      if (left < kBlockHeaderSize) break;  // a header cut off by the end
      if (found > 0) index->entry[last][kBlockLength] = running;
      last = found % kBlockIndexCapacity;
      std::uint32_t* e = index->entry[last];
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
  if (found == 0) return kNoData;

  // The last block ends with the scan, never past the bytes there are.
  std::uint32_t* newest = index->entry[last];
  newest[kBlockLength] =
      std::min<std::uint32_t>(running, static_cast<std::uint32_t>(size - newest[kBlockOffset]));
  if (found > kBlockIndexCapacity) {
    std::uint32_t* words = &index->entry[0][0];
    const std::size_t oldest = (last + 1) % kBlockIndexCapacity;
    std::rotate(words, words + oldest * kBlockWords,
                words + std::size_t{kBlockIndexCapacity} * kBlockWords);
    index->count = kBlockIndexCapacity;
  } else {
    index->count = found;
  }
  return kOk;
}

Status fnSpdBlockSummary(ExpandState& state, Bytes stream, std::size_t header,
                         std::size_t block_last, BlockSummary* summary) {
  const std::uint8_t* p = stream.data();
  const std::size_t size = stream.size();
  if (header >= size || size - header < kBlockHeaderSize || !IsBlockHeader(p + header, 2))
    return kNoData;
  Sample* series = state.FullSeries();
  if (series == nullptr) return kNoMemory;

  ExpansionState& x = state.expansion;
  x = ExpansionState{};
  state.DropUncounted();
  const std::uint8_t* h = p + header;
  const std::uint32_t start_seconds = TimeValueSeconds(LoadBe32(h + 4));
  const std::uint32_t start = start_seconds * 2u;
  std::uint32_t driver = 0;
  std::uint32_t car = 0;
  std::uint32_t base = 0;
  std::uint32_t e = 0;
  Cursor c{0, 0, 0, 0};
  SeriesFront front{series, kSeriesSamples};  // scratch: nothing to clear
  std::uint32_t reached = 0;  // the furthest sample count of an item

  // The block's items run the speed item step over a window from the
  // block start to the end reached so far; the series is scratch space.
  const std::size_t last = std::min(block_last, size - 1);
  std::size_t off = header;
  while (off <= last) {
    const std::uint8_t* r = p + off;
    const std::size_t left = size - off;
    if (IsBlockHeader(r, left)) {
      if (left < kBlockHeaderSize) break;
      e = TimeValuePosition(LoadBe32(r + 4));
      driver = LoadBe32(r + 8);
      car = LoadBe32(r + 12);
      base = start - start % kPositionsPerDay;
      c.count = start % kPositionsPerDay;
      off += kBlockHeaderSize;
    } else if (IsTimeStamp(r, left)) {
      if (left < kTimeStampSize) break;
      e = std::max(e, TimeValuePosition(LoadBe32(r + 4)));
      off += kTimeStampSize;
    } else if ((r[0] & 0xF0) != 0 || left < kItemSize) {
      break;
    } else {
      e += r[1];
      const Window w{start_seconds != 0, start - base, e - base};
      SpeedItemStep(front, c, r, w);
      reached = std::max(reached, c.count);
      off += kItemSize;
    }
  }
  // What the walk wrote as scratch: from the block's first sample (a mark
  // on a full series lands on the last one) to past the furthest item.
  state.in_use.Add(std::min(start % kPositionsPerDay, kSeriesSamples - 1),
                   std::min(reached + kStoredPastRun, kSeriesSamples));
  summary->start_seconds = start_seconds;
  summary->end_seconds = e / 2u;
  summary->end_distance = LoadBe32(h + 20) + c.distance;
  summary->driver_code = driver;
  summary->car_code = car;
  summary->bytes_walked = static_cast<std::uint32_t>(off - header);
  x = ExpansionState{};
  return kOk;
}

}  // namespace mvra
