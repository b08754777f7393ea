// Card file reader: the management block and the recorder's data files
// read from the card into the card read buffers of a CardState.
//
// The buffers are allocated by fnCardRead_GetMem and held until
// fnCardRead_FreeMem, which the caller runs at the end of every import
// and initialisation, on success and failure alike. Every step returns a
// status and writes no log line.
#ifndef MVRA_CARD_READER_H_
#define MVRA_CARD_READER_H_

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/status.h"
#include "base/step_status.h"
#include "card/card_state.h"
#include "frame/driver.h"

namespace mvra {

struct FrameState;

// The card a read goes to: the frame's state, which the card check before
// each file reads; the driver binding the transfers go through; the
// reader and slot checked; and the size of one transfer (see
// CardReadChunk).
struct CardSource {
  const FrameState& frame;
  const DriverBinding& driver;
  std::int32_t lRWNumber;
  std::int32_t lSlot;
  std::uint32_t chunk;
};

// The chunk size of the reads for the CardReadSize setting
// `card_read_size`: the setting, or its default 10240 when it is 0 or
// below (a read of zero bytes would never advance).
std::uint32_t CardReadChunk(std::int32_t card_read_size);

// Checks the card, allocates the management block copy, reads the 8192
// bytes at 0x80000 into it, clears the card file records and parses the
// directory into them. Returns 0, 2020 (none of files 0-2 listed), 2001
// (bad magic), the card check's status, 9030 or a mapped driver status;
// *raw receives the driver's own status of the block read (0 when not
// reached).
[[nodiscard]] Status fnCardRead_Manage(CardState& card, const CardSource& src,
                                       std::int32_t* raw = nullptr);

// Allocates the speed-data buffer (DIGI_SPDDAT plus DIGI_DAT001, 0xFF)
// and the 24-hour, engine (0x00) and packet (0xFF) buffers from the card
// file records. A data file whose area runs past the 64 MiB card area is
// damaged: its size is set to 0, so that it is neither allocated nor
// read. Returns 0 or 9030.
[[nodiscard]] Status fnCardRead_GetMem(CardState& card);

// Clears the card file records and parses the directory of `block` into
// them (see ParseDirectory). Returns 0 or 2020.
[[nodiscard]] Status fnCardRead_Directory(CardState& card, ConstMgmtBlock block);

// Clears the card file records: a card that lists no file.
void fnCardRead_ClearDirectory(CardState& card);

// Whether the directory lists one of the recorder's data files (0-4) as
// damaged (see CardFileRecord::damaged).
bool RecorderFileDamaged(const CardState& card);

// Frees every card read buffer held, the management block copy included.
// Always returns 0.
Status fnCardRead_FreeMem(CardState& card);

// Reads the file `record` gives into `dest` in reads of src.chunk bytes
// (the card is not checked first). A chunk beginning with FF FF FF FF is
// erased space and ends the file's data; the record's size becomes the
// bytes of the chunks taken. Never reads past dest. Returns 0 or a mapped
// driver status (*raw: the driver's own).
[[nodiscard]] Status fnCardRead_File(CardFileRecord& record, const CardSource& src,
                                     MutableBytes dest, std::int32_t* raw = nullptr);

// Reads DIGI_SPDDAT and DIGI_DAT001, merges the packets into the speed
// data and copies the first block header. A packet file that cannot be
// merged whole is marked damaged. Returns 0, 2020 (no speed data
// or no block header), the card check's status, 9030 or a mapped driver
// status.
[[nodiscard]] Status fnCardRead_DigiSpd(CardState& card, const CardSource& src,
                                        std::int32_t* raw = nullptr);

// Read DIGI_24H001 and DIGI_ENGDAT into their buffers. Return 2020 when
// the file is absent or empty, else the card check's status, or 0 or a
// mapped driver status from the chunked read.
[[nodiscard]] Status fnCardRead_Digi24H(CardState& card, const CardSource& src,
                                        std::int32_t* raw = nullptr);
[[nodiscard]] Status fnCardRead_DigiEng(CardState& card, const CardSource& src,
                                        std::int32_t* raw = nullptr);

// Whether the speed data of the card holds recorded operations: the area
// of every directory slot of `block` naming DIGI_SPDDAT is read as
// fnCardRead_DigiSpd reads it, into read buffers of its own. Returns 0
// when it does (or when no slot names speed data), 2020 when it holds
// none, or the read's status.
[[nodiscard]] Status fnCardRead_SpeedSlots(ConstMgmtBlock block, const CardSource& src);

// Reads the management block of the card checked last and gives the
// driver code it names (see BlockDriverCode). On failure, the step:
// "malloc(1)" (9030), "Lumox2_ReadData(1)" (a mapped driver status; *usb
// receives the driver's own) or "MVRA_GetDriverCode(2)" (2001, no magic).
[[nodiscard]] StepStatus fnReadDriverCode(const DriverBinding& driver, std::uint32_t* code,
                                          std::optional<std::int32_t>* usb);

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
