// Operation records: the loaded recording split into operations, each
// described by 16-byte records (start, info, end) in the event-record
// buffer and by an entry of the operation list.
#ifndef MVRA_IMPORT_OPERATIONS_H_
#define MVRA_IMPORT_OPERATIONS_H_

#include <cstdint>

#include "base/bytes.h"
#include "base/status.h"
#include "import/import_state.h"
#include "import/recording.h"
#include "record/event_record.h"

namespace mvra {

// The low 8 bits of the sum of bytes 0..14 of a record.
std::uint8_t EventCheckByte(const std::uint8_t* record);

// Fills 32 bytes: a start record and an info record, with check bytes.
void WriteStartAndInfo(std::uint8_t* dst, std::uint32_t start_time, std::uint32_t start_distance,
                       std::uint32_t driver_code, std::uint32_t car_code, std::uint16_t block_tag);

// Fills 16 bytes: an end record with its check byte.
void WriteEndRecord(std::uint8_t* dst, std::uint32_t end_time, std::uint32_t end_distance);

// Bytes 1..4 with bit 31 cleared, and bytes 5..8, in host order.
void ReadTimeAndValue(const std::uint8_t* record, std::uint32_t* time, std::uint32_t* value);

// Gives `im` a fresh, empty operation list (the one an import fills).
// Returns 0 or 9030.
[[nodiscard]] Status AllocateOperationList(ImportState& im);

// Makes the operation list of `im` empty with room for `capacity` entries
// (all zero). Returns 0 or 9030 (the list then has no room).
[[nodiscard]] Status ReserveOperations(ImportState& im, std::uint32_t capacity);

// Card import: uses the event records of ctx.im (ImportState::Events)
// when the card's event-record file gave at least three records' worth of
// bytes, else the speed data of `rec`. Fills the operation list of ctx.im.
// Returns 0, 3501 (no block header), 2020 or 9030.
[[nodiscard]] Status ParseOperationsCard(const ImportContext& ctx, const LoadedRecording& rec);

// Import from a saved data file: always from the speed data.
[[nodiscard]] Status ParseOperationsFile(const ImportContext& ctx, const LoadedRecording& rec);

}  // namespace mvra

#endif  // MVRA_IMPORT_OPERATIONS_H_
