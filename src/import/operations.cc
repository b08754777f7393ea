#include "import/operations.h"

#include <algorithm>
#include <cstring>

#include "base/time_value.h"
#include "card/layout.h"
#include "card/reader.h"
#include "expand/codec.h"
#include "expand/series.h"

namespace mvra {
namespace {

constexpr std::uint32_t kRecordsPerOperation = 3;
constexpr std::uint32_t kOperationBytes = kRecordsPerOperation * kEventRecordSize;  // 48

void FinishRecord(std::uint8_t* rec) { rec[15] = EventCheckByte(rec); }

constexpr std::uint32_t kFirstOperationCapacity = 128;

[[nodiscard]] Status EnsureOperationList(ImportState& im) {
  auto& ops = im.operations;
  if (!ops) {
    ops = AllocateZeroed<OperationList>();
    if (!ops) return kNoMemory;
  }
  return kOk;
}

// Adds an operation; the list grows as the recording needs.
[[nodiscard]] Status AddOperation(ImportState& im, const OperationEntry& e) {
  OperationList& list = *im.operations;
  if (list.count == list.capacity) {
    const std::uint32_t grown =
        list.capacity < kFirstOperationCapacity ? kFirstOperationCapacity : list.capacity * 2;
    ByteBuffer bigger;
    if (!bigger.Allocate(std::size_t{grown} * sizeof(OperationEntry))) return kNoMemory;
    if (list.count > 0) std::memcpy(bigger.data(), list.entry, list.count * sizeof(OperationEntry));
    im.operation_entries = std::move(bigger);
    list.entry = reinterpret_cast<OperationEntry*>(im.operation_entries.data());
    list.capacity = grown;
  }
  list.entry[list.count++] = e;
  return kOk;
}

// Empties the list, keeping its entries' room.
void ClearOperations(ImportState& im) { im.operations->count = 0; }

// The block index keeps the most recent blocks only: when the one just
// built over `spd` has dropped older ones, the operations in them can be
// neither listed nor decoded, and the speed data counts as not saved whole.
// `index` is the one just built.
void NoteBlocksBeyondIndex(ImportState& im, const BlockIndex& index, Bytes spd) {
  if (index.count >= kBlockIndexCapacity &&
      static_cast<std::int64_t>(index.entry[0][kBlockOffset]) !=
          FindFirstBlockHeader(spd, static_cast<std::uint32_t>(spd.size()))) {
    im.unsaved_files |= 1u << kFileSpdDat;
  }
}

// One operation per block of the speed data.
Status ParseFromSpeedData(const ImportContext& ctx, Bytes spd) {
  ImportState& im = ctx.im;
  Status st = fnSpdBlockIndex(ctx.ex, spd);
  if (st != kOk) return st;
  const BlockIndex& index = *ctx.block_index;
  NoteBlocksBeyondIndex(im, index, spd);
  const std::uint32_t n = std::min<std::uint32_t>(index.count, kBlockIndexCapacity);

  ByteBuffer& events = im.event_records;
  if (!events.Allocate(static_cast<std::size_t>(kOperationBytes) * n)) return kNoMemory;
  im.event_size = kOperationBytes * n;

  st = ReserveOperations(im, n);
  if (st != kOk) return st;
  OperationList& list = *im.operations;
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint32_t* entry = index.entry[k];
    const std::uint32_t offset = entry[kBlockOffset];
    const std::uint32_t length = entry[kBlockLength];
    if (length < 32 || offset > spd.size() || spd.size() - offset < length) return kDataMissing;
    BlockSummary sum{};
    if (fnSpdBlockSummary(ctx.ex, spd, offset, offset + length - 1, &sum) != kOk) {
      return kDataMissing;
    }
    const std::uint32_t start_distance = LoadBe32(spd.data() + offset + 20);
    const auto tag = static_cast<std::uint16_t>(entry[kBlockTagWord] & 0xFFFF);
    std::uint8_t* d = events.data() + kOperationBytes * k;
    WriteStartAndInfo(d, sum.start_seconds, start_distance, sum.driver_code, sum.car_code, tag);
    WriteEndRecord(d + 32, sum.end_seconds, sum.end_distance);
    OperationEntry& e = list.entry[k];
    e.lEventStart = kOperationBytes * k;
    e.lEventEnd = kOperationBytes * k + 47;
    e.lDriverCode = sum.driver_code == 0xFFFFFFFFu ? 0 : sum.driver_code;
    e.lCarCode = sum.car_code;
    e.lBlockTag = tag;
    list.count = k + 1;
  }
  return kOk;
}

// The event-record file holds no complete operation: one operation over
// the whole speed data, its records put around what the file held.
Status Fallback(const ImportContext& ctx, const LoadedRecording& rec, std::uint8_t* buf,
                std::uint32_t size) {
  ImportState& im = ctx.im;
  const Bytes spd = rec.speed;
  if (spd.empty()) return kDataMissing;
  BlockSummary sum{};
  if (fnSpdBlockSummary(ctx.ex, spd, 0, spd.size() - 1, &sum) != kOk) return kDataMissing;
  std::uint32_t w = sum.bytes_walked;
  if (size <= w + 32) w = w >= kOperationBytes ? w - kOperationBytes : 0;
  // The three records must fit the buffer whatever the speed data's length.
  w = std::min(w, (size - kOperationBytes) & ~(kEventRecordSize - 1));
  std::memmove(buf + 32, buf, w);
  const std::uint32_t* header = rec.first_header;
  WriteStartAndInfo(buf, header[1], header[5], header[2], header[3],
                    static_cast<std::uint16_t>(header[0] & 0xFFFF));
  const std::uint32_t end_at = (w & ~(kEventRecordSize - 1)) + 32;
  WriteEndRecord(buf + end_at, sum.end_seconds, sum.end_distance);
  OperationEntry e{};
  e.lEventStart = 0;
  e.lEventEnd = w + kOperationBytes;
  e.lDriverCode = header[2];
  e.lCarCode = header[3];
  e.lBlockTag = 0;
  ClearOperations(im);
  return AddOperation(im, e);
}

// The walk of the event records `buf` ended inside operation `open`: its
// last record (at offset `last`) becomes its end record, with that record's
// time and value. When the records ran to the buffer's end rather than to
// the no-more-records marker, the recording went on past them: the codes
// and, when later, the end come from the speed data.
Status CloseUnendedOperation(const ImportContext& ctx, const LoadedRecording& rec,
                             std::uint8_t* buf, std::uint32_t last, bool ended_at_marker,
                             OperationEntry open) {
  std::uint32_t time, value;
  ReadTimeAndValue(buf + last, &time, &value);
  if (!ended_at_marker) {
    const Bytes spd = rec.speed;
    BlockSummary sum{};
    if (!spd.empty() && fnSpdBlockSummary(ctx.ex, spd, 0, spd.size() - 1, &sum) == kOk) {
      open.lDriverCode = sum.driver_code;
      open.lCarCode = sum.car_code;
      if (sum.end_seconds > time) {
        time = sum.end_seconds;
        value = sum.end_distance;
      }
    }
  }
  WriteEndRecord(buf + last, time, value);
  open.lEventEnd = last + kEventRecordSize;
  return AddOperation(ctx.im, open);
}

// Delimits operations by the recorder's own start, info and end records.
Status ParseFromEventRecords(const ImportContext& ctx, const LoadedRecording& rec) {
  ImportState& im = ctx.im;
  const std::uint32_t size =
      static_cast<std::uint32_t>(im.Events().size()) & ~(kEventRecordSize - 1);
  std::uint8_t* buf = im.event_records.data();
  ClearOperations(im);
  if (buf[0] == kEventNone) return Fallback(ctx, rec, buf, size);

  bool in_operation = false;
  bool ended_at_marker = false;
  OperationEntry open{};
  std::uint32_t off = 0;
  std::uint32_t last = 0;
  for (; off + kEventRecordSize <= size; off += kEventRecordSize) {
    const std::uint8_t kind = buf[off];
    if (kind == kEventNone) {
      ended_at_marker = true;
      break;
    }
    last = off;
    if (!in_operation) {
      if (kind == kEventStart && off + 2 * kEventRecordSize <= size &&
          buf[off + kEventRecordSize] == kEventInfo) {
        const std::uint8_t* info = buf + off + kEventRecordSize;
        open = {};
        open.lEventStart = off;
        open.lDriverCode = LoadBe32(info + 1);
        open.lCarCode = LoadBe32(info + 5);
        open.lBlockTag = LoadBe16(info + 9);
        in_operation = true;
      }
      continue;
    }
    if (kind == kEventEnd) {
      open.lEventEnd = off;
      if (const Status added = AddOperation(im, open); added != kOk) return added;
      in_operation = false;
    } else if (kind == kEventStart) {
      // An operation that never got its end record: close it with the
      // time and value of the record before the new start.
      const std::uint32_t p = off - kEventRecordSize;
      std::uint32_t time, value;
      ReadTimeAndValue(buf + p, &time, &value);
      std::memmove(buf + p + kEventRecordSize, buf + p, size - p - kEventRecordSize);
      WriteEndRecord(buf + p, time, value);
      open.lEventEnd = p + kEventRecordSize;
      if (const Status added = AddOperation(im, open); added != kOk) return added;
      in_operation = false;
      // The walk goes on between operations at the moved start record.
      off = p + kEventRecordSize;
      continue;
    }
  }
  const OperationList& list = *im.operations;
  if (!in_operation) {
    if (list.count == 0) return Fallback(ctx, rec, buf, size);
    return kOk;
  }
  return CloseUnendedOperation(ctx, rec, buf, last, ended_at_marker, open);
}

}  // namespace

std::uint8_t EventCheckByte(const std::uint8_t* record) {
  unsigned sum = 0;
  for (int i = 0; i < 15; ++i) sum += record[i];
  return static_cast<std::uint8_t>(sum);
}

void WriteStartAndInfo(std::uint8_t* dst, std::uint32_t start_time, std::uint32_t start_distance,
                       std::uint32_t driver_code, std::uint32_t car_code, std::uint16_t block_tag) {
  std::memset(dst, 0, 32);
  dst[0] = kEventStart;
  StoreBe32(dst + 1, start_time);
  StoreBe32(dst + 5, start_distance);
  FinishRecord(dst);
  std::uint8_t* info = dst + 16;
  info[0] = kEventInfo;
  StoreBe32(info + 1, driver_code);
  StoreBe32(info + 5, car_code);
  StoreBe16(info + 9, block_tag);
  FinishRecord(info);
}

void WriteEndRecord(std::uint8_t* dst, std::uint32_t end_time, std::uint32_t end_distance) {
  std::memset(dst, 0, 16);
  dst[0] = kEventEnd;
  StoreBe32(dst + 1, end_time);
  StoreBe32(dst + 5, end_distance);
  FinishRecord(dst);
}

void ReadTimeAndValue(const std::uint8_t* record, std::uint32_t* time, std::uint32_t* value) {
  *time = TimeValueSeconds(LoadBe32(record + 1));
  *value = LoadBe32(record + 5);
}

Status AllocateOperationList(ImportState& im) {
  im.operation_entries.Reset();
  im.operations = AllocateZeroed<OperationList>();
  return im.operations ? kOk : kNoMemory;
}

Status ReserveOperations(ImportState& im, std::uint32_t capacity) {
  Status st = EnsureOperationList(im);
  if (st != kOk) return st;
  OperationList& list = *im.operations;
  ByteBuffer& room = im.operation_entries;
  list.count = 0;
  if (!room.Allocate(std::size_t{capacity} * sizeof(OperationEntry))) {
    list.capacity = 0;
    list.entry = nullptr;
    return kNoMemory;
  }
  list.capacity = capacity;
  list.entry = reinterpret_cast<OperationEntry*>(room.data());
  return kOk;
}

Status ParseOperationsCard(const ImportContext& ctx, const LoadedRecording& rec) {
  ImportState& im = ctx.im;
  Status st = EnsureOperationList(im);
  if (st != kOk) return st;
  // Fewer than three records cannot hold the fallback's records: such a
  // file is taken as absent.
  if (im.Events().size() >= kOperationBytes) {
    st = ParseFromEventRecords(ctx, rec);
    // The operations' decodes see the blocks the index holds.
    if (st == kOk && fnSpdBlockIndex(ctx.ex, rec.speed) == kOk) {
      NoteBlocksBeyondIndex(im, *ctx.block_index, rec.speed);
    }
    return st;
  }
  return ParseFromSpeedData(ctx, rec.speed);
}

Status ParseOperationsFile(const ImportContext& ctx, const LoadedRecording& rec) {
  Status st = EnsureOperationList(ctx.im);
  if (st != kOk) return st;
  return ParseFromSpeedData(ctx, rec.speed);
}

}  // namespace mvra
