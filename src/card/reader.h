// Card file reader: the management block and the recorder's data files
// read from the card into the card read buffers of the library state.
//
// The buffers are allocated by fnCardRead_GetMem and held until
// fnCardRead_FreeMem, which the caller runs at the end of every import,
// initialisation and image save, on success and failure alike. Every step
// returns a status and writes no log line.
#ifndef MVRA_CARD_READER_H_
#define MVRA_CARD_READER_H_

#include <cstdint>

#include "base/bytes.h"
#include "base/status.h"

namespace mvra {

// The chunk size used by the reads: the CardReadSize setting, or its
// default 10240 when the setting is 0 (a read of zero bytes would never
// advance).
std::uint32_t CardReadChunk();

// Checks the card, allocates the management block copy, reads the 8192
// bytes at 0x80000 into it, clears the card file records and parses the
// directory. Returns 0, 2020 (none of files 0-2 listed), 2001 (bad magic),
// the card check's status, 9030 or a mapped driver status; *raw receives
// the driver's own status of the block read (0 when not reached).
[[nodiscard]] Status fnCardRead_Manage(std::int32_t lRWNumber, std::int32_t lSlot,
                                       std::int32_t* raw = nullptr);

// Allocates the speed-data buffer (DIGI_SPDDAT plus DIGI_DAT001, 0xFF),
// the operation list, and the 24-hour, engine (0x00) and packet (0xFF)
// buffers from the current card file records. A data file whose area runs
// past the 64 MiB card area is damaged: its size is set to 0, so that it
// is neither allocated nor read. Returns 0 or 9030.
[[nodiscard]] Status fnCardRead_GetMem();

// Frees every card read buffer held, the management block copy and the
// operation list included. Always returns 0.
Status fnCardRead_FreeMem();

// Reads known file `file` into `dest` in chunks of CardReadChunk() bytes.
// A chunk beginning with FF FF FF FF is erased space and ends the file's
// data; the file's record size becomes the bytes of the chunks taken.
// Never reads past dest. Returns 0 or a mapped driver status (*raw: the
// driver's own).
[[nodiscard]] Status fnCardRead_File(int file, MutableBytes dest, std::int32_t* raw = nullptr);

// Reads DIGI_SPDDAT and DIGI_DAT001, merges the packets into the speed
// data and copies the first block header. A packet file that cannot be
// merged whole is marked damaged. Returns 0, 2020 (no speed data
// or no block header), the card check's status, 9030 or a mapped driver
// status.
[[nodiscard]] Status fnCardRead_DigiSpd(std::int32_t lRWNumber, std::int32_t lSlot,
                                        std::int32_t* raw = nullptr);

// Read DIGI_24H001 and DIGI_ENGDAT into their buffers. Return 2020 when
// the file is absent or empty, else the card check's status, or 0 or a
// mapped driver status from the chunked read.
[[nodiscard]] Status fnCardRead_Digi24H(std::int32_t lRWNumber, std::int32_t lSlot,
                                        std::int32_t* raw = nullptr);
[[nodiscard]] Status fnCardRead_DigiEng(std::int32_t lRWNumber, std::int32_t lSlot,
                                        std::int32_t* raw = nullptr);

// Merges the packet file into the speed data. `packets` is DIGI_DAT001 as
// read. Packets of kind 0xFE05, and of kind 0xFE06 once a 0xFE05 was seen,
// give their bodies (without the 18-byte head and the last byte), which
// are appended where the speed data ends (at the first FF FF FF FF word
// outside a block header). A packet whose length is below 17 or whose body
// runs past `packets` ends the scan; what was collected before it is merged.
// Never writes past `speed`. *speed_size (the speed data's size) grows by
// the bytes merged, which are returned in *merged. *whole (when given)
// tells whether every packet up to the file's end was merged: false when
// the scan ended at a packet it could not take apart or the bodies did not
// all fit. Returns 0 or 9030.
[[nodiscard]] Status MergePackets(Bytes packets, MutableBytes speed, std::uint32_t* speed_size,
                                  std::uint32_t* merged, bool* whole = nullptr);

// Offset of the first 4-byte word starting F0 00, on 4-byte steps below
// `size` and with a whole 32-byte header inside `data`; -1 when none.
std::int64_t FindFirstBlockHeader(Bytes data, std::uint32_t size);

}  // namespace mvra

#endif  // MVRA_CARD_READER_H_
