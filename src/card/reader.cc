/*
 * Brings the recorder's files from the card into the buffers of a CardState. The directory is
 * parsed first, because its records tell fnCardRead_GetMem how much to allocate; that call must
 * come before the file reads, which fill the buffers and never grow them. The speed, 24-hour and
 * engine reads check the card, transfer it in chunks and then set the record's size to the bytes
 * taken, so a record describes the card before a read and the buffer after it. Speed data goes on
 * to have the packet file merged in and its first block header copied out.
 */
#include "card/reader.h"

#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "frame/driver.h"
#include "frame/reader.h"
#include "frame/settings.h"

namespace mvra {
namespace {

constexpr std::uint32_t kBlockHeaderSize = 32;
constexpr int kHeaderHostWords = 6;  // words 0-5 converted; the last 8 bytes stay

void SetRaw(std::int32_t* raw, std::int32_t value) {
  if (raw != nullptr) *raw = value;
}

// A last chunk shorter than four bytes counts as erased when all the bytes it has are 0xFF; an
// empty one does not.
bool ErasedWord(Bytes b) {
  const std::size_t n = std::min<std::size_t>(b.size(), 4);
  if (n == 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (b[i] != 0xFF) return false;
  }
  return true;
}

// Size of a data file to allocate and read: 0 when absent.
std::uint32_t FileSize(const CardFileRecord& r) { return r.present ? r.size : 0; }

// An absent or empty file is answered before the card check, so it costs no access to the card.
// The buffer must already have been allocated from this same record.
Status ReadDataFile(CardFileRecord& record, ByteBuffer& buffer, const CardSource& src,
                    std::int32_t* raw) {
  SetRaw(raw, 0);
  if (FileSize(record) == 0) return kDataMissing;
  const Status check = fnCardCheck(src.frame, src.lRWNumber, src.lSlot);
  if (check != kOk) return check;
  return fnCardRead_File(record, src, buffer.span(), raw);
}

}  // namespace

std::uint32_t CardReadChunk(std::int32_t card_read_size) {
  return card_read_size > 0 ? static_cast<std::uint32_t>(card_read_size)
                            : static_cast<std::uint32_t>(kDefaultCardReadSize);
}

Status fnCardRead_Manage(CardState& card, const CardSource& src, std::int32_t* raw) {
  SetRaw(raw, 0);
  const Status check = fnCardCheck(src.frame, src.lRWNumber, src.lSlot);
  if (check != kOk) return check;
  if (!card.mgmt_block.Allocate(kMgmtSize, 0x00)) return kNoMemory;
  const Status read =
      DriverRead(src.driver, kMgmtAddress, card.mgmt_block.data(), kMgmtSize, raw);
  if (read != kOk) return read;
  if (!HasMagic(card.mgmt_block.span())) return kBadMagic;
  // The records are cleared only from here on; after an earlier return they still hold what the
  // previous directory gave.
  return fnCardRead_Directory(card, ConstMgmtBlock(card.mgmt_block.data(), kMgmtSize));
}

void fnCardRead_ClearDirectory(CardState& card) { std::memset(card.files, 0, sizeof(card.files)); }

Status fnCardRead_Directory(CardState& card, ConstMgmtBlock block) {
  // ParseDirectory takes a record already present as a second slot of the same file and marks it
  // damaged, so records left from an earlier parse would spoil a good card.
  fnCardRead_ClearDirectory(card);
  return ParseDirectory(block, card.files);
}

// The answer can turn true after the directory is parsed, since fnCardRead_DigiSpd also marks a
// packet file it could not merge whole.
bool RecorderFileDamaged(const CardState& card) {
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    if (card.files[k].damaged) return true;
  }
  return false;
}

Status fnCardRead_GetMem(CardState& card) {
  // A recorder never lays a file out past 64 MiB; such a slot is damaged
  // and would ask for an allocation of up to 4 GiB.
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    CardFileRecord& r = card.files[k];
    if (r.present && (r.end < r.start || r.end >= kCardAreaEnd)) r.size = 0;
  }
  // The room for both files lets MergePackets append the packet bodies. The 0xFF fill matters too:
  // the part not read looks like the FF FF FF FF word at which the merge finds the end of the
  // speed data.
  const std::size_t speed =
      std::size_t{FileSize(card.files[kFileSpdDat])} + FileSize(card.files[kFileDat001]);
  if (!card.speed_data.Allocate(speed, 0xFF)) return kNoMemory;
  if (!card.data_24h.Allocate(FileSize(card.files[kFile24H]), 0x00)) return kNoMemory;
  if (!card.engine_data.Allocate(FileSize(card.files[kFileEngDat]), 0x00)) return kNoMemory;
  if (!card.packet_data.Allocate(FileSize(card.files[kFileDat001]), 0xFF)) return kNoMemory;
  return kOk;
}

// The file records and the copied block header are left as they are.
Status fnCardRead_FreeMem(CardState& card) {
  card.mgmt_block.Reset();
  card.speed_data.Reset();
  card.data_24h.Reset();
  card.engine_data.Reset();
  card.packet_data.Reset();
  return kOk;
}

Status fnCardRead_File(CardFileRecord& record, const CardSource& src, MutableBytes dest,
                       std::int32_t* raw) {
  SetRaw(raw, 0);
  const std::uint64_t size = std::min<std::uint64_t>(record.size, dest.size());
  const std::uint64_t step = src.chunk;
  std::uint64_t offset = 0;
  std::uint32_t taken = 0;
  // With a size of 25000 and chunks of 10240 the reads take 10240, 10240 and 4520 bytes. A failed
  // read returns with the record's size unchanged, though dest may be partly filled.
  while (offset < size) {
    const std::uint32_t n = static_cast<std::uint32_t>(std::min(step, size - offset));
    std::uint8_t* at = dest.data() + offset;
    const Status read =
        DriverRead(src.driver, record.start + static_cast<std::uint32_t>(offset), at, n, raw);
    if (read != kOk) return read;
    if (ErasedWord(Bytes(at, n))) break;  // erased space: the file's data ends here
    taken += n;
    offset += step;
  }
  record.size = taken;
  return kOk;
}

std::int64_t FindFirstBlockHeader(Bytes data, std::uint32_t size) {
  const std::size_t limit = std::min<std::size_t>(size, data.size());
  for (std::size_t at = 0; at + 4 <= limit; at += 4) {
    if (data[at] == 0xF0 && data[at + 1] == 0x00) {
      // The first match decides: when its header is cut off by the end of the data, the search
      // does not go on. The header may reach past `size`, which limits only where the word lies.
      return at + kBlockHeaderSize <= data.size() ? static_cast<std::int64_t>(at) : -1;
    }
  }
  return -1;
}

Status fnCardRead_DigiSpd(CardState& card, const CardSource& src, std::int32_t* raw) {
  SetRaw(raw, 0);
  CardFileRecord& spd = card.files[kFileSpdDat];
  CardFileRecord& dat = card.files[kFileDat001];
  if (FileSize(spd) == 0 && FileSize(dat) == 0) return kDataMissing;
  const Status check = fnCardCheck(src.frame, src.lRWNumber, src.lSlot);
  if (check != kOk) return check;

  if (FileSize(spd) != 0) {
    const Status read = fnCardRead_File(spd, src, card.speed_data.span(), raw);
    if (read != kOk) return read;
  } else {
    // MergePackets adds to this size, so an absent file must count from 0.
    spd.size = 0;
  }
  if (FileSize(dat) != 0) {
    const Status read = fnCardRead_File(dat, src, card.packet_data.span(), raw);
    if (read != kOk) return read;
    std::uint32_t merged = 0;
    bool whole = true;
    // dat.size is by now the bytes actually read, which keeps the unread fill out of the packet
    // scan.
    const Status merge = MergePackets(Bytes(card.packet_data.data(), dat.size),
                                      card.speed_data.span(), &spd.size, &merged, &whole);
    if (merge != kOk) return merge;
    if (!whole) dat.damaged = 1;
    spd.present = 1;
  }

  const std::int64_t at = FindFirstBlockHeader(card.speed_data.span(), spd.size);
  if (at < 0) return kDataMissing;
  std::memcpy(card.first_header, card.speed_data.data() + at, kBlockHeaderSize);
  // On a little-endian host the bytes 00 00 00 05 become 05 00 00 00.
  for (int i = 0; i < kHeaderHostWords; ++i) {
    const std::uint32_t v = LoadBe32(card.first_header + 4 * i);
    std::memcpy(card.first_header + 4 * i, &v, 4);
  }
  return kOk;
}

Status fnCardRead_Digi24H(CardState& card, const CardSource& src, std::int32_t* raw) {
  return ReadDataFile(card.files[kFile24H], card.data_24h, src, raw);
}

Status fnCardRead_DigiEng(CardState& card, const CardSource& src, std::int32_t* raw) {
  return ReadDataFile(card.files[kFileEngDat], card.engine_data, src, raw);
}

// Goes through the slots themselves, because the records keep just one area for each file. The
// first slot that fails, or holds no block header, ends the check.
Status fnCardRead_SpeedSlots(ConstMgmtBlock block, const CardSource& src) {
  const KnownCardFile& name = kKnownCardFiles[kFileSpdDat];
  for (int j = 0; j < kDirSlotsParsed; ++j) {
    const std::uint8_t* slot = DirSlot(block, j);
    if (!SlotInUse(slot)) continue;
    if (std::memcmp(slot, name.name, name.compare) != 0) continue;
    CardState speed{};
    CardFileRecord& spd = speed.files[kFileSpdDat];
    spd.present = 1;
    spd.start = LoadBe32(slot + kSlotStartOffset);
    spd.end = LoadBe32(slot + kSlotEndOffset);
    // A slot ending before it starts wraps here; the read memory step
    // takes such an area as empty.
    spd.size = spd.end - spd.start + 1;
    // For a start of 0x82000 and an end of 0x80000 the size above is 0xFFFFE001; this call sets it
    // to 0, and the read below then returns kDataMissing.
    const Status mem = fnCardRead_GetMem(speed);
    if (mem != kOk) return mem;
    const Status read = fnCardRead_DigiSpd(speed, src);
    if (read != kOk) return read;
  }
  return kOk;
}

// Writes `code` only on success and `usb` only when the transfer fails.
StepStatus fnReadDriverCode(const DriverBinding& driver, std::uint32_t* code,
                            std::optional<std::int32_t>* usb) {
  ByteBuffer block;
  if (!block.Allocate(kMgmtSize, 0)) return {kNoMemory, "malloc(1)"};
  std::int32_t raw = 0;
  const Status read = DriverRead(driver, kMgmtAddress, block.data(), kMgmtSize, &raw);
  if (read != kOk) {
    *usb = raw;
    return {read, "Lumox2_ReadData(1)"};
  }
  const ConstMgmtBlock view(block.data(), kMgmtSize);
  if (!HasMagic(view)) return {kBadMagic, "MVRA_GetDriverCode(2)"};
  *code = BlockDriverCode(view);
  return {};
}

}  // namespace mvra
