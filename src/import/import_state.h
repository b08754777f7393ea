// Import state: the operations of the loaded recording, the event-record
// buffer built from it, and the saved-path list of the last import.
#ifndef MVRA_IMPORT_IMPORT_STATE_H_
#define MVRA_IMPORT_IMPORT_STATE_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
  HeapPtr<OperationList> operations;  // allocated with the card read buffers
  ByteBuffer operation_entries;       // the entries `operations` points to
  ByteBuffer event_records;           // 16-byte operation records (start, info, end)
  std::int32_t lReadTime;             // import time, local seconds since 1970
  char saved_path[kSavedPathMax][kMaxPathLength];
  std::int32_t saved_count;
  // Record files written by the last import that did not fit the list.
  std::vector<std::string> unlisted;
  // Bit k: known card file k of the loaded recording was not saved whole
  // (a damaged directory slot, or more blocks than can be told apart). The
  // card is not rebuilt while any bit is set.
  std::uint32_t unsaved_files;

  // The reset of an open: the saved-path list and what the last import
  // left, the operation list and the event-record buffer released.
  void Clear() {
    std::memset(saved_path, 0, sizeof(saved_path));
    saved_count = 0;
    unlisted.clear();
    unsaved_files = 0;
    operations.reset();
    operation_entries.Reset();
    event_records.Reset();
  }
};

}  // namespace mvra

#endif  // MVRA_IMPORT_IMPORT_STATE_H_
