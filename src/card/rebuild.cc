/*
 * Lays out the card's files as consecutive block-aligned areas and brings the file space into line
 * with that layout. The plan rows held in CardState are turned into directory slots by
 * fnCardInit_Manage, and fnCardInit_Data takes its addresses from those slots, so the block must
 * be filled first. Comparing the slots with the records of the card as read decides between
 * erasing the data areas and rewriting everything. Erases are split up by fnCardInit_EraseBlocks,
 * and a failing driver call ends the step with its status.
 */
#include "card/rebuild.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/bytes.h"
#include "base/text.h"
#include "frame/driver.h"
#include "platform/platform.h"

namespace mvra {

namespace {

constexpr std::uint32_t kEraseStride = kMaxEraseBlocks * kCardBlockSize;  // 0x500000

// Whether an install file laid out by the rebuilt block lies elsewhere than
// on the card as read. Its old copy is then not where the new directory
// points, and it has to be written again.
bool InstallFilesMoved(const CardState& card, ConstMgmtBlock block) {
  for (int k = kFileFirstInstall; k <= kFileLastInstall; ++k) {
    if (card.plan[k].size == 0) continue;
    const std::uint8_t* slot = DirSlot(block, k);
    const CardFileRecord& old = card.files[k];
    // Both ends are compared, because a file can keep its start and still get a longer or shorter
    // area.
    if (!old.present || old.start != LoadBe32(slot + kSlotStartOffset) ||
        old.end != LoadBe32(slot + kSlotEndOffset)) {
      return true;
    }
  }
  return false;
}

Status RewriteAll(const DriverBinding& driver, const CardFilePlan& plan, ConstMgmtBlock block,
                  std::int32_t* raw) {
  // The erase comes before the first write, since it covers the areas of all the install files
  // written below.
  const Status erased = fnCardInit_EraseBlocks(driver, kFullRewriteBlocks, kFirstAreaAddress, raw);
  if (erased != kOk) return erased;
  for (int k = kFileFirstInstall; k <= kFileLastInstall; ++k) {
    const CardFilePlanRow& row = plan[k];
    if (row.size == 0) continue;
    const std::uint32_t start = LoadBe32(DirSlot(block, k) + kSlotStartOffset);
    // The plan size and the loaded bytes may differ; the smaller one keeps the write from reading
    // past the buffer.
    const std::uint32_t length =
        static_cast<std::uint32_t>(std::min<std::size_t>(row.size, row.data.size()));
    const Status wrote = DriverWrite(driver, start, row.data.data(), length, raw);
    if (wrote != kOk) return wrote;
  }
  return kOk;
}

Status EraseDataAreas(const DriverBinding& driver, ConstMgmtBlock block, std::int32_t* raw) {
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    const std::uint8_t* slot = DirSlot(block, k);
    // fnCardInit_Manage zeroes the block first and skips rows without an area, so their names
    // begin with a zero byte.
    if (slot[0] == 0x00) continue;  // not laid out
    const std::uint32_t start = LoadBe32(slot + kSlotStartOffset);
    const std::uint32_t end = LoadBe32(slot + kSlotEndOffset);
    if (end < start) continue;
    // The end offset is the area's last byte, hence the + 1: 0x82000 to 0x85FFF is 0x4000 bytes,
    // or 2 blocks. The sum is 64-bit so that an end of 0xFFFFFFFF cannot wrap.
    const std::uint32_t blocks =
        static_cast<std::uint32_t>((std::uint64_t{end} - start + 1) / kCardBlockSize);
    if (blocks == 0) continue;
    const Status erased = fnCardInit_EraseBlocks(driver, blocks, start, raw);
    if (erased != kOk) return erased;
  }
  return kOk;
}

}  // namespace

Status fnCardInit_GetMem(CardState& card) {
  // Allocation comes first, so on kNoMemory the plan rows keep what they held.
  if (!card.init_block.Allocate(kMgmtSize, 0x00)) return kNoMemory;
  for (int k = 0; k < kKnownFileCount; ++k) {
    CardFilePlanRow& row = card.plan[k];
    CopyField(row.name, kKnownCardFiles[k].base);
    row.data.Reset();
    row.size = kKnownCardFiles[k].plan;
    row.stamp = 0;
  }
  return kOk;
}

Status fnCardInit_FreeMem(CardState& card) {
  card.init_block.Reset();
  for (CardFilePlanRow& row : card.plan) {
    row.data.Reset();
    std::memset(row.name, 0, sizeof(row.name));
    row.size = 0;
    row.stamp = 0;
  }
  return kOk;
}

Status fnCardInit_Manage(CardState& card, std::uint32_t driver_code, MgmtBlock block,
                         std::int32_t l24HDataRec) {
  // The limit keeps the code within the eight digits copied below; a code of 1234 is stored as
  // "00001234" without a terminator.
  if (driver_code > kMaxDriverCode) return kBadArgument;
  std::memset(block.data(), 0, block.size());
  std::memcpy(block.data(), kMgmtMagic, sizeof(kMgmtMagic));
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%08u", static_cast<unsigned>(driver_code));
  std::memcpy(block.data() + kMgmtDriverCodeOffset, digits, 8);
  // The clock is read once, so the block and rows 0-4 carry the same stamp.
  const std::uint32_t layout_time =
      static_cast<std::uint32_t>(platform::GetEnv()->UtcSeconds() + kLayoutTimeOffset);
  StoreBe32(block.data() + kMgmtStampOffset, layout_time);

  // Areas follow one another without gaps, and a skipped row does not advance this address. Going
  // from no driver to a driver can therefore push the install files back, which InstallFilesMoved
  // then detects. 64 bits keep a huge row size from wrapping before the limit check.
  std::uint64_t next = kFirstAreaAddress;
  for (int k = 0; k < kKnownFileCount; ++k) {
    CardFilePlanRow& row = card.plan[k];
    // A card without a driver records no speed data.
    if (k == kFileSpdDat && driver_code == 0) continue;
    // The packet file is the recorder's own; it is given an area only for
    // 24-hour recording or a card without a driver, and its plan has none.
    if (k == kFileDat001 && l24HDataRec == 0 && driver_code != 0) continue;
    if (row.size == 0) continue;
    // The end is rounded up to a block's last byte: from 0x82000, a size of 1 ends at 0x83FFF and
    // a size of 8193 at 0x85FFF.
    const std::uint64_t start = next;
    const std::uint64_t end =
        (start + row.size + kCardBlockSize - 1) / kCardBlockSize * kCardBlockSize - 1;
    next = end + 1;
    // An area may end exactly at the limit. On failure the block already holds the slots of
    // earlier rows, so it must not be written to the card.
    if (next > kCardAreaEnd) return kLayoutTooLarge;
    if (k <= kFileEveReco) row.stamp = layout_time;
    std::uint8_t* slot = DirSlot(block, k);
    const std::string_view name = FieldText(row.name);
    // A name shorter than the field stays padded with the zeros set above; one that fills it has
    // no terminator.
    std::memcpy(slot, name.data(), std::min<std::size_t>(name.size(), kSlotNameSize));
    StoreBe32(slot + kSlotStampOffset, row.stamp);
    StoreBe32(slot + kSlotStartOffset, static_cast<std::uint32_t>(start));
    StoreBe32(slot + kSlotEndOffset, static_cast<std::uint32_t>(end));
  }
  return kOk;
}

Status fnCardInit_WriteBlock(const DriverBinding& driver, ConstMgmtBlock block,
                             std::int32_t* raw) {
  return DriverWrite(driver, kMgmtAddress, block.data(), kMgmtSize, raw);
}

Status fnCardInit_Data(const DriverBinding& driver, const CardState& card, ConstMgmtBlock block,
                       std::int32_t* raw) {
  if (raw != nullptr) *raw = 0;
  // The count alone is not enough: an unchanged file still moves when an area before it appears,
  // vanishes or changes size.
  if (card.changed_install_files != 0 || InstallFilesMoved(card, block)) {
    return RewriteAll(driver, card.plan, block, raw);
  }
  return EraseDataAreas(driver, block, raw);
}

Status fnCardInit_EraseBlocks(const DriverBinding& driver, std::uint32_t blocks,
                              std::uint32_t address, std::int32_t* raw) {
  if (raw != nullptr) *raw = 0;
  // A long erase takes one block more: the full rewrite of 8127 blocks
  // ends one block past 64 MiB, a data area's erase takes the first block
  // of the area after it.
  if (blocks > kMaxEraseBlocks) ++blocks;
  std::uint32_t at = address;
  while (blocks > 0) {
    const std::uint32_t n = std::min(blocks, kMaxEraseBlocks);
    const Status erased = DriverErase(driver, at, n, raw);
    if (erased != kOk) return erased;
    blocks -= n;
    // Only the last call can cover fewer than 640 blocks, so a full stride is right whenever
    // another call follows.
    at += kEraseStride;
  }
  return kOk;
}

Status fnCardInit_EraseRecorded(const DriverBinding& driver, const CardFileRecords& files,
                                std::int32_t* raw) {
  if (raw != nullptr) *raw = 0;
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    const CardFileRecord& r = files[k];
    // Sizes are rounded down to whole blocks, so a record below 8192 bytes has nothing to erase
    // and one of 20,000 bytes gives 2 blocks.
    if (r.size < kCardBlockSize) continue;
    // Checking the start first keeps the subtraction below from wrapping; the room then limits a
    // size that would run past the file space.
    if (r.start < kFirstAreaAddress || r.start >= kCardAreaEnd) continue;
    const std::uint32_t room = (kCardAreaEnd - r.start) / kCardBlockSize;
    const std::uint32_t blocks = std::min(r.size / kCardBlockSize, room);
    const Status erased = fnCardInit_EraseBlocks(driver, blocks, r.start, raw);
    if (erased != kOk) return erased;
  }
  return kOk;
}

}  // namespace mvra
