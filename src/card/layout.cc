#include "card/layout.h"

#include <cstring>

#include "base/bytes.h"

namespace mvra {

namespace {

// The first known file whose name the slot's name begins with, over the
// row's compare length; -1 for none.
int MatchKnownFile(const std::uint8_t* slot_name) {
  for (int row = 0; row < kKnownFileCount; ++row) {
    const KnownCardFile& f = kKnownCardFiles[row];
    if (std::memcmp(slot_name, f.name, f.compare) == 0) return row;
  }
  return -1;
}

}  // namespace

Status ParseDirectory(ConstMgmtBlock block, CardFileRecords& records) {
  int listed_data_files = 0;
  for (int k = 0; k < kDirSlotsParsed; ++k) {
    const std::uint8_t* slot = DirSlot(block, k);
    if (!SlotInUse(slot)) continue;
    const int row = MatchKnownFile(slot);
    if (row < 0) continue;
    const std::uint32_t start = LoadBe32(slot + kSlotStartOffset);
    const std::uint32_t end = LoadBe32(slot + kSlotEndOffset);
    CardFileRecord& r = records[row];
    // Two slots of one file leave it open which area holds the file.
    if (r.present || r.damaged) r.damaged = 1;
    // An area ending before it starts would give a wrapped size: the slot
    // is damaged and names no file.
    if (end < start) {
      r.damaged = 1;
      continue;
    }
    if (end >= kCardAreaEnd) r.damaged = 1;
    r.present = 1;
    r.start = start;
    r.end = end;
    r.size = end - start + 1;
    std::memcpy(&r.stamp, slot + kSlotStampOffset, sizeof(r.stamp));
    if (row <= kFileDat001) ++listed_data_files;
  }
  return listed_data_files == 0 ? kDataMissing : kOk;
}

std::uint32_t BlockDriverCode(ConstMgmtBlock block) {
  // Digits are read up to the first byte that is not one, so a damaged
  // field gives the number of its leading digits.
  std::uint32_t code = 0;
  for (std::uint32_t i = 0; i < 8; ++i) {
    const std::uint8_t c = block[kMgmtDriverCodeOffset + i];
    if (c < '0' || c > '9') break;
    code = code * 10 + (c - '0');
  }
  return code;
}

}  // namespace mvra
