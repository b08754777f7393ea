// The card's management block as this application shows it: magic, driver
// code digits, layout stamp and the directory slots in use. Parsed from
// the 8192 bytes read at card address 0x80000; every slot is bounded by
// the block. The layout is the library's own (card/layout.h).
#ifndef MVRA_APP_CARD_CARD_DIRECTORY_H_
#define MVRA_APP_CARD_CARD_DIRECTORY_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "card/layout.h"

namespace mvra::app {

class OutputWriter;

inline constexpr std::uint32_t kMgmtBlockAddress = kMgmtAddress;
inline constexpr std::uint32_t kMgmtBlockSize = kMgmtSize;

struct DirectoryEntry {
  int slot;            // 0-based slot number
  std::string name;    // up to 11 bytes, zero padding removed
  std::uint32_t stamp; // as stored, big-endian on the card
  std::uint32_t start; // first byte
  std::uint32_t end;   // last byte (inclusive)
};

struct CardDirectory {
  bool magic_ok = false;
  std::string driver_digits;  // the eight bytes at offset 8
  std::uint32_t layout_stamp = 0;
  std::vector<DirectoryEntry> entries;
};

// Parses a management block; a block of any other size is refused.
bool ParseCardDirectory(std::span<const std::uint8_t> block, CardDirectory* dir);

// Lays out a fresh management block: magic, driver code, stamp, and the
// speed data (10 MiB from 0x82000) and 24-hour data (512 KiB after it).
void BuildFreshManagementBlock(std::uint32_t driver_code, std::uint32_t stamp,
                               std::span<std::uint8_t, kMgmtBlockSize> block);

// Writes a card image of `size` bytes as the recorder's layout leaves a
// fresh card: every byte erased (0xFF) but the fresh management block at
// its address; streamed in large pieces, committed by the writer. False
// with the writer's error.
bool WriteFreshCard(OutputWriter& out, std::uint64_t size, std::uint32_t driver_code,
                    std::uint32_t stamp);

// Bytes a card needs to hold the fresh layout.
inline constexpr std::uint32_t kFreshLayoutEnd = kStandardLayoutEnd;

}  // namespace mvra::app

#endif  // MVRA_APP_CARD_CARD_DIRECTORY_H_
