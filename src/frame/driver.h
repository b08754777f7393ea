// Binding to the card reader/writer driver library and its status mapping.
#ifndef MVRA_FRAME_DRIVER_H_
#define MVRA_FRAME_DRIVER_H_

#include <cstdint>

#include "base/status.h"

namespace mvra {

// The driver's eight entry points, C calling convention. Addresses are byte
// offsets on the card; erases count 8192-byte blocks (at most 640).
struct DriverBinding {
  void* module = nullptr;
  std::int32_t (*VexioOpen)() = nullptr;
  std::int32_t (*VexioClose)() = nullptr;
  std::int32_t (*VexioGetNum)(std::int32_t* count) = nullptr;
  std::int32_t (*VexioCardCheck)() = nullptr;
  std::int32_t (*VexioReadData)(std::uint32_t address, void* buffer, std::uint32_t length) = nullptr;
  std::int32_t (*VexioWriteData)(std::uint32_t address, const void* buffer,
                                 std::uint32_t length) = nullptr;
  std::int32_t (*VexioEraseData)(std::uint32_t address, std::uint32_t blocks) = nullptr;
  std::int32_t (*VexioNGBlockTblChk)() = nullptr;
  // Optional: a driver of a reader with two slots chooses the slot the
  // calls after it go to (1 or 2). Without it every slot is the one card.
  std::int32_t (*VexioSelectSlot)(std::int32_t slot) = nullptr;
};

// A driver status none of the mappings below names: n + 10000 for
// 1 <= n <= INT32_MAX - 10000. Any other n (negative, or so large that the
// sum would overflow) is 10000, which no n + 10000 gives, so that a driver
// status never reads as one of the library's own codes; the log lines
// carry the driver's own value beside it.
Status OtherDriverStatus(std::int32_t raw);

// Maps a driver status after a read, write or erase: 0 -> 0, 1010 -> 1000,
// 1007 -> 1003, 1008 -> 9000, 1002 -> 9040, any other n as
// OtherDriverStatus.
Status MapDriverStatus(std::int32_t raw);

// Maps the reader count: status 1000 -> 9020, 1008 -> 9000, 1010 -> 1000,
// other non-zero n as OtherDriverStatus; with status 0, a count of 0 ->
// 9000, 1 -> 0, anything else -> 9001.
Status MapReaderCount(std::int32_t raw, std::int32_t count);

// Loads the driver library, resolves the entry points into `binding`, opens
// the reader and counts readers. Returns 0, 9000, 9001, 9010 or
// OtherDriverStatus of the open's status; with 9010 `binding` is empty.
Status fnRWDriverInit(DriverBinding& binding, std::int32_t* plRWNumber);

// Closes the reader when the driver was opened (`rw_state` 0). Returns the
// driver's own status of a close that failed; 0 when it succeeded, found
// the reader not open, or there was nothing to close.
std::int32_t CloseDriver(const DriverBinding& binding, Status rw_state);

// Driver calls used by the card code; each returns the mapped status and
// stores the driver's own status in *raw (when raw is not null). With no
// driver bound they return 9010 and store 0.
Status DriverRead(const DriverBinding& driver, std::uint32_t address, void* buffer,
                  std::uint32_t length, std::int32_t* raw);
Status DriverWrite(const DriverBinding& driver, std::uint32_t address, const void* buffer,
                   std::uint32_t length, std::int32_t* raw);
Status DriverErase(const DriverBinding& driver, std::uint32_t address, std::uint32_t blocks,
                   std::int32_t* raw);

}  // namespace mvra

#endif  // MVRA_FRAME_DRIVER_H_
