// Laying a card out anew: the install files of the Ins_File folder, a new
// management block with a directory of file areas, and the erase (or full
// rewrite) of the file space behind it.
//
// Order of a rebuild, after an import and in initialisation alike:
// fnCardInit_GetMem; the management block read and parsed into the card
// file records; fnCardInit_MakeWriteFile; fnCardInit_Manage;
// fnCardInit_WriteBlock; fnCardInit_Data; fnCardInit_FreeMem. The steps
// write no log line; their driver calls go through the binding `driver`.
#ifndef MVRA_CARD_REBUILD_H_
#define MVRA_CARD_REBUILD_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "base/status.h"
#include "card/card_state.h"
#include "card/layout.h"
#include "frame/driver.h"

namespace mvra {

inline constexpr std::uint32_t kInstallHeaderSize = 512;
inline constexpr std::uint32_t kLayoutTimeOffset = 32400;  // nine hours: reads as UTC+9
inline constexpr std::uint32_t kFullRewriteBlocks =  // 8127: the first area up to 64 MiB
    (kCardAreaEnd - kFirstAreaAddress) / kCardBlockSize;

// Allocates the management block buffer of the rebuild (8192 bytes,
// zeroed) and sets the working copy of the plan from the base names and
// area sizes of kKnownCardFiles. Returns 0 or 9030.
[[nodiscard]] Status fnCardInit_GetMem(CardState& card);

// The management block buffer of the rebuild, held between
// fnCardInit_GetMem and fnCardInit_FreeMem.
inline MgmtBlock RebuildBlock(CardState& card) {
  return MgmtBlock(card.init_block.data(), kMgmtSize);
}

// Frees the block buffer and every loaded install file and drops the plan
// copy. Safe to call when nothing is held. Always returns 0.
Status fnCardInit_FreeMem(CardState& card);

// Fills plan rows 5-16 from the install files in
// "<data_folder>\Ins_File\" and counts in card.changed_install_files the
// install files that are new to the card, changed, or no longer supplied
// (the count is reset first). `block` is the management block as read;
// the card file records must hold its parsed directory. Returns 0, 3007
// (cannot open), 3008 (short file, a header naming another file, or a
// header size below 512 bytes or above the card's file space) or 9030.
[[nodiscard]] Status fnCardInit_MakeWriteFile(CardState& card, std::string_view data_folder,
                                              ConstMgmtBlock block);

// Rebuilds `block` for `driver_code` (0 to 99,999,999) from the plan
// copy: magic, driver code, layout time and one directory slot per laid
// out row (the layout time becomes the stamp of rows 0-4). Returns 0,
// 8000 (driver code out of range) or 9051 (the areas run past 64 MiB).
[[nodiscard]] Status fnCardInit_Manage(CardState& card, std::uint32_t driver_code,
                                       MgmtBlock block, std::int32_t l24HDataRec);

// Writes the 8192-byte block to 0x80000. Returns 0 or a mapped driver
// status (*raw: the driver's own).
[[nodiscard]] Status fnCardInit_WriteBlock(const DriverBinding& driver, ConstMgmtBlock block,
                                           std::int32_t* raw = nullptr);

// Erases the data areas of slots 0-4 of the rebuilt block; or, when an
// install file changed or its area moved from where the card file records
// place it, erases the whole file space and writes every install file of
// the plan at its new area. Returns 0 or the mapped status of the first
// failing driver call (*raw: the driver's own).
[[nodiscard]] Status fnCardInit_Data(const DriverBinding& driver, const CardState& card,
                                     ConstMgmtBlock block, std::int32_t* raw = nullptr);

// Erases `blocks` 8192-byte blocks from `address` in driver calls of at
// most 640 blocks. A count above 640 is raised by one. Returns 0 or the
// mapped status of the first failing call.
[[nodiscard]] Status fnCardInit_EraseBlocks(const DriverBinding& driver, std::uint32_t blocks,
                                            std::uint32_t address, std::int32_t* raw = nullptr);

// After a failed rebuild: erases the recorded data files 0-4 as the card
// file records `files` give them (their read sizes in whole blocks from their
// start), so that the recording is not imported a second time. A record
// whose area lies outside the file space (0x82000 up to 64 MiB) is left
// alone. Stops at the first failing erase and returns its
// mapped status, else 0.
[[nodiscard]] Status fnCardInit_EraseRecorded(const DriverBinding& driver,
                                              const CardFileRecords& files,
                                              std::int32_t* raw = nullptr);

}  // namespace mvra

#endif  // MVRA_CARD_REBUILD_H_
