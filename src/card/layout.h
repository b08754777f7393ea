// The recorder's layout on the SD card: a management block at 0x80000
// naming the card's driver and holding a directory of files, each a
// contiguous byte range of the card.
#ifndef MVRA_CARD_LAYOUT_H_
#define MVRA_CARD_LAYOUT_H_

#include <cstdint>
#include <cstring>
#include <span>

#include "base/status.h"

namespace mvra {

inline constexpr std::uint32_t kMgmtAddress = 0x80000;
inline constexpr std::uint32_t kMgmtSize = 8192;
inline constexpr std::uint32_t kFirstAreaAddress = 0x82000;
inline constexpr std::uint32_t kCardAreaEnd = 0x4000000;  // 64 MiB, exclusive
inline constexpr std::uint32_t kCardBlockSize = 8192;
inline constexpr std::uint32_t kMaxEraseBlocks = 640;
inline constexpr char kMgmtMagic[8] = {'M', 'V', 'R', 'S', 'D', 'C', 'A', 'D'};

// Management block offsets.
inline constexpr std::uint32_t kMgmtDriverCodeOffset = 8;   // 8 ASCII digits
inline constexpr std::uint32_t kMaxDriverCode = 99999999;   // the most 8 digits hold
inline constexpr std::uint32_t kMgmtStampOffset = 16;       // layout time, BE
inline constexpr std::uint32_t kDirOffset = 32;
inline constexpr std::uint32_t kDirSlotSize = 32;
inline constexpr int kDirSlotsParsed = 100;                 // offsets 32..3231

// Directory slot offsets.
inline constexpr std::uint32_t kSlotNameSize = 11;
inline constexpr std::uint32_t kSlotStampOffset = 12;
inline constexpr std::uint32_t kSlotStartOffset = 16;
inline constexpr std::uint32_t kSlotEndOffset = 20;

inline constexpr int kKnownFileCount = 17;

using MgmtBlock = std::span<std::uint8_t, kMgmtSize>;
using ConstMgmtBlock = std::span<const std::uint8_t, kMgmtSize>;

// Indices of the known card files.
enum KnownFile : int {
  kFileSpdDat = 0,   // DIGI_SPDDAT: speed data
  kFile24H = 1,      // DIGI_24H001: 24-hour data
  kFileDat001 = 2,   // DIGI_DAT001: speed-data packets
  kFileEngDat = 3,   // DIGI_ENGDAT: engine data
  kFileEveReco = 4,  // EVE_RECODAT: event records
  kFileFirstInstall = 5,
  kFileUserAppl9 = 10,
  kFileLastInstall = 16,
};

// The table of known card files, one row per directory slot the layout
// gives: the recorder's data files (rows 0-4) and the install files (rows
// 5-16; USERAPPL.009 replaces USERAPPL 01-06).
struct KnownCardFile {
  const char* name;       // the name a slot's name is matched against
  const char* base;       // the name the layout writes; of an install file, its base name
  std::uint32_t compare;  // leading bytes of a slot's name that must match
  std::uint32_t plan;     // area size the layout gives it (0: not laid out)
};

inline constexpr KnownCardFile kKnownCardFiles[kKnownFileCount] = {
    {"DIGI_SPDDAT", "DIGI_SPDDAT", 11, 0xA00000},  // 10 MiB
    {"DIGI_24H001", "DIGI_24H001", 11, 0x80000},   // 512 KiB
    {"DIGI_DAT001", "DIGI_DAT001", 11, 0},
    {"DIGI_ENGDAT", "DIGI_ENGDAT", 11, 0},
    {"EVE_RECODAT", "EVE_RECODAT", 11, 0},
    {"NRMFIRMA", "NRMFIRMA", 8, 0},
    {"BOT2FIRM", "BOT2FIRM", 8, 0},
    {"BOT1FIRM", "BOT1FIRM", 8, 0},
    {"DIGIFIRM", "DIGIFIRM", 8, 0},
    {"LCD_FONT", "LCD_FONT", 8, 0},
    {"USERAPPL009", "USERAPPL", 11, 0},
    {"USERAPPL01", "USERAPPL", 10, 0},
    {"USERAPPL02", "USERAPPL", 10, 0},
    {"USERAPPL03", "USERAPPL", 10, 0},
    {"USERAPPL04", "USERAPPL", 10, 0},
    {"USERAPPL05", "USERAPPL", 10, 0},
    {"USERAPPL06", "USERAPPL", 10, 0},
};

// Where the layout's own data areas end: the speed data and the 24-hour
// data laid out from the first area, the fresh layout of a card.
inline constexpr std::uint32_t kStandardLayoutEnd =
    kFirstAreaAddress + kKnownCardFiles[kFileSpdDat].plan + kKnownCardFiles[kFile24H].plan;

// What the directory says of one known file.
struct CardFileRecord {
  std::uint8_t present;
  std::uint32_t start;  // first byte on the card
  std::uint32_t end;    // last byte on the card (inclusive)
  std::uint32_t size;   // end - start + 1; then the bytes actually read
  std::uint32_t stamp;  // slot stamp, kept in card byte order
  // The directory lists the file, but not as one area that can be read
  // whole: a slot ending before it starts or past the card, or a second
  // slot of the same file. Whatever such a file holds is never saved, so
  // the card must not be erased.
  std::uint8_t damaged;
};

using CardFileRecords = CardFileRecord[kKnownFileCount];

// The card file records also tell what the last decode read. After a
// record file's expansion the speed and 24-hour records give the places of
// its sections in that file.
inline void NoteExpandedSections(CardFileRecords& files, std::uint32_t speed_offset,
                                 std::uint32_t speed_size, std::uint32_t day24_offset,
                                 std::uint32_t day24_size) {
  files[kFileSpdDat].start = speed_offset;
  files[kFileSpdDat].size = speed_size;
  files[kFile24H].start = day24_offset;
  files[kFile24H].size = day24_size;
}

// After a decode of streams the caller holds, the speed and engine records
// describe those streams, whole and at no place on a card, and no 24-hour
// data is present.
inline void NoteCallerStreams(CardFileRecords& files, std::uint32_t speed_size,
                              std::uint32_t engine_size) {
  const auto note = [](CardFileRecord& rec, std::uint8_t present, std::uint32_t size) {
    rec.present = present;
    rec.start = 0;
    rec.end = 0;
    rec.size = size;
  };
  note(files[kFileSpdDat], 1, speed_size);
  note(files[kFileEngDat], 1, engine_size);
  note(files[kFile24H], 0, 0);
}

// Parses the 100 directory slots of a management block into `records`
// (which the caller has cleared). Returns 0, or 2020 when none of files 0,
// 1 and 2 is listed. A slot whose end lies before its start is not taken.
// Such a slot, one whose area runs past the 64 MiB card area, and every
// later slot of a file already listed mark the file damaged (a later slot
// still replaces the earlier one).
Status ParseDirectory(ConstMgmtBlock block, CardFileRecords& records);

// The driver code of a management block: its eight digits at offset 8
// read as a decimal number.
std::uint32_t BlockDriverCode(ConstMgmtBlock block);

// Directory slot `k` (0 to 99) of a management block.
inline std::uint8_t* DirSlot(MgmtBlock block, int k) {
  return block.data() + kDirOffset + kDirSlotSize * k;
}
inline const std::uint8_t* DirSlot(ConstMgmtBlock block, int k) {
  return block.data() + kDirOffset + kDirSlotSize * k;
}

// Whether a directory slot is in use: neither empty (0x00) nor erased
// (0xFF) at its first byte.
inline bool SlotInUse(const std::uint8_t* slot) { return slot[0] != 0x00 && slot[0] != 0xFF; }

// Whether a management block begins with the layout's magic.
inline bool HasMagic(std::span<const std::uint8_t> block) {
  return block.size() >= sizeof(kMgmtMagic) &&
         std::memcmp(block.data(), kMgmtMagic, sizeof(kMgmtMagic)) == 0;
}

}  // namespace mvra

#endif  // MVRA_CARD_LAYOUT_H_
