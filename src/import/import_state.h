// Import state: the operations of the loaded recording, the event-record
// buffer built from it, and the saved-path list of the last import.
#ifndef MVRA_IMPORT_IMPORT_STATE_H_
#define MVRA_IMPORT_IMPORT_STATE_H_

#include <cstdint>

#include "base/memory.h"

namespace mvra {

inline constexpr int kMaxOperations = 128;
inline constexpr int kSavedPathMax = 128;

struct OperationEntry {
  std::uint32_t lEventStart;  // offset of the start record in the event-record buffer
  std::uint32_t lEventEnd;    // offset of the operation's last event record
  std::uint32_t lDriverCode;
  std::uint32_t lCarCode;
  std::uint32_t lBlockTag;
  std::uint32_t reserved[3];
};
static_assert(sizeof(OperationEntry) == 32);

struct OperationList {
  std::uint32_t count;
  OperationEntry entry[kMaxOperations];
};

struct ImportState {
  HeapPtr<OperationList> operations;  // allocated with the card read buffers
  ByteBuffer event_records;           // 16-byte operation records (start, info, end)
  std::int32_t lReadTime;             // import time, local seconds since 1970
  char saved_path[kSavedPathMax][260];
  std::int32_t saved_count;
};

}  // namespace mvra

#endif  // MVRA_IMPORT_IMPORT_STATE_H_
