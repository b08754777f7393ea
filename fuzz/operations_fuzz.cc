// Speed data and an event-record file from outside into the operation
// parsing of an import, then the basic-info walk over every operation it
// lists.
//
// Input: a mode byte, a big-endian 16-bit length E, E bytes of event
// records (taken by the card variant only), then the speed data. Mode bit
// 0 picks the card variant, bit 1 takes the event-record file as read in
// whole 64-byte chunks (its record shorter than its buffer), bit 2 the
// same for the speed data.
//
// Buffers are exactly as large as the bytes given, so that ASan sees any
// access past them. Every operation listed must lie inside the event-record
// buffer and begin with a start record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "card/layout.h"
#include "card/reader.h"
#include "expand/series.h"
#include "exports/state.h"
#include "import/import_basic_info.h"
#include "import/operations.h"

using namespace mvra;

namespace {

#define Check(ok)                                                        \
  do {                                                                   \
    if (!(ok)) {                                                         \
      std::fprintf(stderr, "operations_fuzz.cc:%d: %s\n", __LINE__, #ok); \
      std::abort();                                                      \
    }                                                                    \
  } while (0)

// What the loaders leave before the parse: the first block header with
// its first six words in host order (zero when the data holds none).
void CopyFirstHeader(Bytes spd, std::uint32_t size, LoadedRecording* rec) {
  std::memset(rec->first_header, 0, sizeof rec->first_header);
  const std::int64_t at = FindFirstBlockHeader(spd, size);
  if (at < 0) return;
  for (int i = 0; i < 6; ++i) rec->first_header[i] = LoadBe32(spd.data() + at + 4 * i);
}

bool Load(ByteBuffer& buffer, const std::uint8_t* data, std::size_t size) {
  if (!buffer.Allocate(size)) return false;
  if (size > 0) std::memcpy(buffer.data(), data, size);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t mode = data[0];
  std::size_t event_bytes = std::size_t{data[1]} << 8 | data[2];
  data += 3;
  size -= 3;
  if (event_bytes > size) event_bytes = size;
  const bool card_variant = mode & 1;

  LibraryState& st = State();
  // The block summary walks the speed data through the series.
  if (!st.expand.gpWorkBuf && !st.expand.gpWorkBuf.Allocate(kWorkBufferSize)) return 0;
  ImportState im{};
  ByteBuffer speed;
  const std::size_t spd_bytes = size - event_bytes;
  if (!Load(speed, data + event_bytes, spd_bytes)) return 0;
  LoadedRecording rec;
  rec.speed = speed.span().first((mode & 4) ? spd_bytes & ~std::size_t{63} : spd_bytes);
  CopyFirstHeader(speed.span(), static_cast<std::uint32_t>(rec.speed.size()), &rec);
  if (card_variant && event_bytes > 0) {
    if (!Load(im.event_records, data, event_bytes)) return 0;
    im.event_size =
        static_cast<std::uint32_t>((mode & 2) ? event_bytes & ~std::size_t{63} : event_bytes);
  }

  const ImportContext ctx{im, st.frame.gszIniFile, st.frame.settings, st.expand,
                          st.expand.block_index, st.expand.expansion};
  const Status parsed =
      card_variant ? ParseOperationsCard(ctx, rec) : ParseOperationsFile(ctx, rec);
  Check(parsed == kOk || parsed == kNoData || parsed == kDataMissing || parsed == kNoMemory);
  if (parsed == kOk) {
    const ByteBuffer& events = im.event_records;
    const OperationList& list = *im.operations;
    Check(list.count <= list.capacity);
    Check(im.event_size <= events.size());
    for (std::uint32_t i = 0; i < list.count; ++i) {
      const OperationEntry& op = list.entry[i];
      Check(op.lEventStart % kEventRecordSize == 0);
      Check(op.lEventStart + kEventRecordSize <= events.size());
      Check(op.lEventEnd > op.lEventStart && op.lEventEnd <= events.size());
      Check(events.data()[op.lEventStart] == kEventStart);

      OptData_BasicInfo info{};
      FillTimesFromRecords(im.Events(), op, &info);
      Check(info.lWorkTime >= 0);
      if (info.lRecEndTime != 0 || info.lWorkDayNum != 0) {
        Check(info.lWorkDayNum == info.lWorkTime / 86400 + 1);
      }
    }
    // An entry whose offsets lie past the buffer walks nothing.
    OperationEntry beyond{};
    beyond.lEventStart = 0xFFFFFFF0u;
    beyond.lEventEnd = 0xFFFFFFFFu;
    OptData_BasicInfo none{};
    FillTimesFromRecords(im.Events(), beyond, &none);
    Check(none.lRecStartTime == 0 && none.lRecEndTime == 0);
  }
  return 0;
}
