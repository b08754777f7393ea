#include "import/operations.h"

#include <algorithm>
#include <cstring>

#include "base/time_value.h"
#include "card/layout.h"
#include "card/reader.h"
#include "expand/codec.h"
#include "frame/state.h"

namespace mvra {
namespace {

constexpr std::uint32_t kRecordsPerOperation = 3;
constexpr std::uint32_t kOperationBytes = kRecordsPerOperation * kEventRecordSize;  // 48

void FinishRecord(std::uint8_t* rec) { rec[15] = EventCheckByte(rec); }

std::uint32_t FirstHeaderWord(int i) {
  std::uint32_t w;
  std::memcpy(&w, State().card.first_header + 4 * i, 4);
  return w;
}

constexpr std::uint32_t kFirstOperationCapacity = 128;

[[nodiscard]] Status EnsureOperationList() {
  auto& ops = State().import.operations;
  if (!ops) {
    ops = AllocateZeroed<OperationList>();
    if (!ops) return kNoMemory;
  }
  return kOk;
}

// Adds an operation; the list grows as the recording needs.
[[nodiscard]] Status AddOperation(const OperationEntry& e) {
  OperationList& list = *State().import.operations;
  if (list.count == list.capacity) {
    const std::uint32_t grown =
        list.capacity < kFirstOperationCapacity ? kFirstOperationCapacity : list.capacity * 2;
    ByteBuffer bigger;
    if (!bigger.Allocate(std::size_t{grown} * sizeof(OperationEntry))) return kNoMemory;
    if (list.count > 0) std::memcpy(bigger.data(), list.entry, list.count * sizeof(OperationEntry));
    State().import.operation_entries = std::move(bigger);
    list.entry = reinterpret_cast<OperationEntry*>(State().import.operation_entries.data());
    list.capacity = grown;
  }
  list.entry[list.count++] = e;
  return kOk;
}

// Empties the list, keeping its entries' room.
void ClearOperations() { State().import.operations->count = 0; }

// The block index keeps the most recent blocks only: when the one just
// built over `spd` has dropped older ones, the operations in them can be
// neither listed nor decoded, and the speed data counts as not saved whole.
void NoteBlocksBeyondIndex(Bytes spd) {
  const BlockIndex& index = *State().expand.block_index;
  if (index.count >= kBlockIndexCapacity &&
      static_cast<std::int64_t>(index.entry[0][kBlockOffset]) !=
          FindFirstBlockHeader(spd, static_cast<std::uint32_t>(spd.size()))) {
    State().import.unsaved_files |= 1u << kFileSpdDat;
  }
}

// One operation per block of the speed data.
Status ParseFromSpeedData() {
  const Bytes spd = LoadedSpeedData();
  Status st = fnSpdBlockIndex(State().expand, spd);
  if (st != kOk) return st;
  NoteBlocksBeyondIndex(spd);
  const BlockIndex& index = *State().expand.block_index;
  const std::uint32_t n = std::min<std::uint32_t>(index.count, kBlockIndexCapacity);

  ByteBuffer& events = State().import.event_records;
  if (!events.Allocate(static_cast<std::size_t>(kOperationBytes) * n)) return kNoMemory;
  CardFileRecord& eve = State().card.files[kFileEveReco];
  eve.present = 1;
  eve.size = kOperationBytes * n;

  st = ReserveOperations(n);
  if (st != kOk) return st;
  OperationList& list = *State().import.operations;
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint32_t* entry = index.entry[k];
    const std::uint32_t offset = entry[kBlockOffset];
    const std::uint32_t length = entry[kBlockLength];
    if (length < 32 || offset > spd.size() || spd.size() - offset < length) return kDataMissing;
    BlockSummary sum{};
    if (fnSpdBlockSummary(State().expand, spd, offset, offset + length - 1, &sum) != kOk)
      return kDataMissing;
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
Status Fallback(std::uint8_t* buf, std::uint32_t size) {
  const Bytes spd = LoadedSpeedData();
  if (spd.empty()) return kDataMissing;
  BlockSummary sum{};
  if (fnSpdBlockSummary(State().expand, spd, 0, spd.size() - 1, &sum) != kOk) return kDataMissing;
  std::uint32_t w = sum.bytes_walked;
  if (size <= w + 32) w = w >= kOperationBytes ? w - kOperationBytes : 0;
  // The three records must fit the buffer whatever the speed data's length.
  w = std::min(w, (size - kOperationBytes) & ~(kEventRecordSize - 1));
  std::memmove(buf + 32, buf, w);
  WriteStartAndInfo(buf, FirstHeaderWord(1), FirstHeaderWord(5), FirstHeaderWord(2),
                    FirstHeaderWord(3), static_cast<std::uint16_t>(FirstHeaderWord(0) & 0xFFFF));
  const std::uint32_t end_at = (w & ~(kEventRecordSize - 1)) + 32;
  WriteEndRecord(buf + end_at, sum.end_seconds, sum.end_distance);
  OperationEntry e{};
  e.lEventStart = 0;
  e.lEventEnd = w + kOperationBytes;
  e.lDriverCode = FirstHeaderWord(2);
  e.lCarCode = FirstHeaderWord(3);
  e.lBlockTag = 0;
  ClearOperations();
  return AddOperation(e);
}

// Delimits operations by the recorder's own start, info and end records.
Status ParseFromEventRecords() {
  ByteBuffer& events = State().import.event_records;
  const std::uint32_t size =
      static_cast<std::uint32_t>(std::min<std::size_t>(events.size(), State().card.files[kFileEveReco].size)) &
      ~(kEventRecordSize - 1);
  std::uint8_t* buf = events.data();
  ClearOperations();
  if (buf[0] == kEventNone) return Fallback(buf, size);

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
      if (const Status added = AddOperation(open); added != kOk) return added;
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
      if (const Status added = AddOperation(open); added != kOk) return added;
      in_operation = false;
      // The walk goes on between operations at the moved start record.
      off = p + kEventRecordSize;
      continue;
    }
  }
  const OperationList& list = *State().import.operations;
  if (!in_operation) {
    if (list.count == 0) return Fallback(buf, size);
    return kOk;
  }
  const std::uint32_t q = last;
  std::uint32_t time, value;
  ReadTimeAndValue(buf + q, &time, &value);
  if (!ended_at_marker) {
    const Bytes spd = LoadedSpeedData();
    BlockSummary sum{};
    if (!spd.empty() && fnSpdBlockSummary(State().expand, spd, 0, spd.size() - 1, &sum) == kOk) {
      open.lDriverCode = sum.driver_code;
      open.lCarCode = sum.car_code;
      if (sum.end_seconds > time) {
        time = sum.end_seconds;
        value = sum.end_distance;
      }
    }
  }
  WriteEndRecord(buf + q, time, value);
  open.lEventEnd = q + kEventRecordSize;
  return AddOperation(open);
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

Status ReserveOperations(std::uint32_t capacity) {
  Status st = EnsureOperationList();
  if (st != kOk) return st;
  OperationList& list = *State().import.operations;
  ByteBuffer& room = State().import.operation_entries;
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

Bytes LoadedSpeedData() {
  const ByteBuffer& spd = State().card.speed_data;
  const std::size_t size = std::min<std::size_t>(spd.size(), State().card.files[kFileSpdDat].size);
  return {spd.data(), size};
}

Status ParseOperationsCard() {
  Status st = EnsureOperationList();
  if (st != kOk) return st;
  const CardFileRecord& eve = State().card.files[kFileEveReco];
  const ByteBuffer& events = State().import.event_records;
  // Fewer than three records cannot hold the fallback's records: such a
  // file is taken as absent.
  if (eve.present && eve.size >= kOperationBytes && events.size() >= kOperationBytes) {
    st = ParseFromEventRecords();
    // The operations' decodes see the blocks the index holds.
    const Bytes spd = LoadedSpeedData();
    if (st == kOk && fnSpdBlockIndex(State().expand, spd) == kOk) NoteBlocksBeyondIndex(spd);
    return st;
  }
  return ParseFromSpeedData();
}

Status ParseOperationsFile() {
  Status st = EnsureOperationList();
  if (st != kOk) return st;
  return ParseFromSpeedData();
}

}  // namespace mvra
