// Card access state: the card file records and the buffers of one import
// or initialisation (allocated by the ..._GetMem steps of card/reader.h and
// card/rebuild.h, released by their release steps on every path).
#ifndef MVRA_CARD_CARD_STATE_H_
#define MVRA_CARD_CARD_STATE_H_

#include <cstdint>
#include <cstring>

#include "base/memory.h"
#include "card/layout.h"

namespace mvra {

// One row of the card file plan: what the layout step gives each file.
struct CardFilePlanRow {
  char name[12];
  ByteBuffer data;     // loaded install file (rows 5-16)
  std::uint32_t size;  // area size in bytes
  std::uint32_t stamp;
};

using CardFilePlan = CardFilePlanRow[kKnownFileCount];

struct CardState {
  CardFileRecords files;  // one per known card file

  // Card read buffers.
  ByteBuffer mgmt_block;   // 8192 bytes read from 0x80000
  ByteBuffer speed_data;   // DIGI_SPDDAT, then merged DIGI_DAT001 packets (0xFF fill)
  ByteBuffer data_24h;     // DIGI_24H001
  ByteBuffer engine_data;  // DIGI_ENGDAT
  ByteBuffer packet_data;  // DIGI_DAT001 (0xFF fill)
  std::uint8_t first_header[32];  // first block header, words 0-5 in host order

  // Card rebuild.
  ByteBuffer init_block;  // management block buffer of the rebuild
  CardFilePlan plan;      // working copy of the plan, set by fnCardInit_GetMem
  std::int32_t changed_install_files;  // counted by fnCardInit_MakeWriteFile

  // The reset of an open: the card file records. The buffers belong to the
  // step that allocated them and are released by it.
  void Clear() { std::memset(files, 0, sizeof(files)); }
};

}  // namespace mvra

#endif  // MVRA_CARD_CARD_STATE_H_
