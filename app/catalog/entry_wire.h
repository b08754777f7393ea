// The framed form in which a catalog worker (a child process of mvra)
// hands back what it decoded of each record file: one frame per file, in
// the order of its list. The parent reads it as untrusted input: every
// length and count is checked, and reading stops at the first frame that
// does not parse whole.
//
// A frame: u32 length of what follows, then u32 index (the file's place in
// the worker's list), u8 1 when the file was decoded (0: busy, held open by
// another program), then the entry without its path and stamp. Integers are
// little-endian; a text is a u32 length and its bytes.
#ifndef MVRA_APP_CATALOG_ENTRY_WIRE_H_
#define MVRA_APP_CATALOG_ENTRY_WIRE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalog/catalog.h"

namespace mvra::app {

// Appends the frame of file `index` to *out: `entry` when `decoded`, else
// a busy file's frame.
void AppendEntryFrame(std::uint32_t index, bool decoded, const CatalogEntry& entry,
                      std::string* out);

struct WireEntry {
  std::uint32_t index = 0;
  bool decoded = false;
  CatalogEntry entry;  // without path and stamp
};

// The frames of `bytes` that parse whole, each with an index below `files`
// and none twice, in order; stops at the first that does not. True when
// all of `bytes` was frames.
bool ParseEntryFrames(std::string_view bytes, std::size_t files, std::vector<WireEntry>* out);

}  // namespace mvra::app

#endif  // MVRA_APP_CATALOG_ENTRY_WIRE_H_
