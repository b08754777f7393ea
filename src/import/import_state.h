// Import state: the operations of the loaded recording, the event-record
// buffer built from it, and the saved-path list of the last import.
#ifndef MVRA_IMPORT_IMPORT_STATE_H_
#define MVRA_IMPORT_IMPORT_STATE_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/path.h"

namespace mvra {

// Paths the saved-path list holds: callers keep arrays of this size.
inline constexpr int kSavedPathMax = 128;

struct OperationEntry {
  std::uint32_t lEventStart;  // offset of the start record in the event-record buffer
  std::uint32_t lEventEnd;    // offset of the operation's last event record
  std::uint32_t lDriverCode;
  std::uint32_t lCarCode;
  std::uint32_t lBlockTag;
};

// Every operation of the loaded recording: `entry` points to `capacity`
// entries held by ImportState::operation_entries (see ReserveOperations),
// or is null with capacity 0.
struct OperationList {
  std::uint32_t count;
  std::uint32_t capacity;
  OperationEntry* entry;
};

struct ImportState {
  HeapPtr<OperationList> operations;  // held for the length of one import
  ByteBuffer operation_entries;       // the entries `operations` points to
  ByteBuffer event_records;           // 16-byte operation records (start, info, end)
  // Bytes of event_records the recording holds: the event-record file as
  // read from the card, or the records made from the speed data. 0: none.
  std::uint32_t event_size;
  // The event-record file's stamp word (card byte order), as the record
  // files carry it; 0 when the card lists no usable file.
  std::uint32_t event_stamp;
  std::int32_t lReadTime;             // import time, local seconds since 1970
  char saved_path[kSavedPathMax][kMaxPathLength];
  std::int32_t saved_count;
  // Record files written by the last import that did not fit the list.
  std::vector<std::string> unlisted;
  // Bit k: known card file k of the loaded recording was not saved whole
  // (a damaged directory slot, or more blocks than can be told apart). The
  // card is not rebuilt while any bit is set.
  std::uint32_t unsaved_files;

  // The recording's event records, never past the buffer.
  Bytes Events() const {
    return {event_records.data(), std::min<std::size_t>(event_records.size(), event_size)};
  }

  // Drops the operation list and its entries (the end of every import).
  void ReleaseOperations() {
    operations.reset();
    operation_entries.Reset();
  }

  // The reset of an open: the saved-path list and what the last import
  // left, the operation list and the event-record buffer released.
  void Clear() {
    std::memset(saved_path, 0, sizeof(saved_path));
    saved_count = 0;
    unlisted.clear();
    unsaved_files = 0;
    ReleaseOperations();
    event_records.Reset();
    event_size = 0;
    event_stamp = 0;
  }
};

}  // namespace mvra

#endif  // MVRA_IMPORT_IMPORT_STATE_H_
