// What an import works on. The recording it stores, as the card reader or
// the saved-file reader loaded it: each file's bytes up to the size its
// record gives (empty: absent), the stamp words the record files carry,
// and the first block header. The spans point into the loader's buffers,
// which stay as they are while the import runs.
#ifndef MVRA_IMPORT_RECORDING_H_
#define MVRA_IMPORT_RECORDING_H_

#include <cstdint>

#include "base/bytes.h"
#include "base/memory.h"

namespace mvra {

struct LoadedRecording {
  Bytes mgmt_block;  // the management block (a saved file's header, zero-filled)
  Bytes speed;       // speed data, packets merged
  Bytes engine;
  Bytes day24;       // 24-hour data
  // Stamp words in card byte order.
  std::uint32_t speed_stamp = 0;
  std::uint32_t engine_stamp = 0;
  std::uint32_t day24_stamp = 0;
  // Words 0-5 of the first block header, in host order.
  std::uint32_t first_header[6] = {};
};

struct BlockIndex;
struct ExpandState;
struct ExpansionState;
struct ImportState;
struct Settings;

// What the steps of one import work on besides the recording, handed down
// by the export: the import's own state; the settings file (which names the
// masters) and the settings loaded from it (data folder, no-match texts);
// the expansion's state, which the decodes the import runs work in, with
// the two of its parts the import reads after them: the block index object
// the last index build filled, and the expansion the last decode left.
struct ImportContext {
  ImportState& im;
  const char* ini_file;
  const Settings& settings;
  ExpandState& ex;
  const HeapPtr<BlockIndex>& block_index;
  const ExpansionState& expansion;
};

}  // namespace mvra

#endif  // MVRA_IMPORT_RECORDING_H_
