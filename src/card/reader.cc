#include "card/reader.h"

#include <algorithm>
#include <cstring>

#include "frame/driver.h"
#include "frame/reader.h"
#include "frame/state.h"
#include "mvra.h"

namespace mvra {
namespace {

constexpr std::uint32_t kBlockHeaderSize = 32;
constexpr int kHeaderHostWords = 6;  // words 0-5 converted; the last 8 bytes stay

void SetRaw(std::int32_t* raw, std::int32_t value) {
  if (raw != nullptr) *raw = value;
}

bool ErasedWord(Bytes b) {
  const std::size_t n = std::min<std::size_t>(b.size(), 4);
  if (n == 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (b[i] != 0xFF) return false;
  }
  return true;
}

// Size of a data file to allocate and read: 0 when absent.
std::uint32_t FileSize(int file) {
  const CardFileRecord& r = State().card.files[file];
  return r.present ? r.size : 0;
}

Status ReadDataFile(std::int32_t lRWNumber, std::int32_t lSlot, int file, ByteBuffer& buffer,
                    std::int32_t* raw) {
  SetRaw(raw, 0);
  if (FileSize(file) == 0) return kDataMissing;
  const Status check = fnCardCheck(State().frame, lRWNumber, lSlot);
  if (check != kOk) return check;
  return fnCardRead_File(file, buffer.span(), raw);
}

}  // namespace

std::uint32_t CardReadChunk() {
  const std::int32_t q = State().frame.settings.lCardReadSize;
  return q > 0 ? static_cast<std::uint32_t>(q)
               : static_cast<std::uint32_t>(kDefaultCardReadSize);
}

Status fnCardRead_Manage(std::int32_t lRWNumber, std::int32_t lSlot, std::int32_t* raw) {
  SetRaw(raw, 0);
  const Status check = fnCardCheck(State().frame, lRWNumber, lSlot);
  if (check != kOk) return check;
  CardState& card = State().card;
  if (!card.mgmt_block.Allocate(kMgmtSize, 0x00)) return kNoMemory;
  const Status read = DriverRead(State().frame.driver, kMgmtAddress, card.mgmt_block.data(), kMgmtSize, raw);
  if (read != kOk) return read;
  if (!HasMagic(card.mgmt_block.span())) return kBadMagic;
  std::memset(card.files, 0, sizeof(card.files));
  return ParseDirectory(std::span<const std::uint8_t, kMgmtSize>(card.mgmt_block.data(), kMgmtSize),
                        card.files);
}

Status fnCardRead_GetMem() {
  CardState& card = State().card;
  // A recorder never lays a file out past 64 MiB; such a slot is damaged
  // and would ask for an allocation of up to 4 GiB.
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    CardFileRecord& r = card.files[k];
    if (r.present && (r.end < r.start || r.end >= kCardAreaEnd)) r.size = 0;
  }
  const std::size_t speed = std::size_t{FileSize(kFileSpdDat)} + FileSize(kFileDat001);
  if (!card.speed_data.Allocate(speed, 0xFF)) return kNoMemory;
  State().import.operations = AllocateZeroed<OperationList>();
  if (!State().import.operations) return kNoMemory;
  if (!card.data_24h.Allocate(FileSize(kFile24H), 0x00)) return kNoMemory;
  if (!card.engine_data.Allocate(FileSize(kFileEngDat), 0x00)) return kNoMemory;
  if (!card.packet_data.Allocate(FileSize(kFileDat001), 0xFF)) return kNoMemory;
  return kOk;
}

Status fnCardRead_FreeMem() {
  CardState& card = State().card;
  card.mgmt_block.Reset();
  card.speed_data.Reset();
  card.data_24h.Reset();
  card.engine_data.Reset();
  card.packet_data.Reset();
  State().import.operations.reset();
  State().import.operation_entries.Reset();
  return kOk;
}

Status fnCardRead_File(int file, MutableBytes dest, std::int32_t* raw) {
  SetRaw(raw, 0);
  CardFileRecord& r = State().card.files[file];
  const std::uint64_t size = std::min<std::uint64_t>(r.size, dest.size());
  const std::uint64_t chunk = CardReadChunk();
  std::uint64_t offset = 0;
  std::uint32_t taken = 0;
  while (offset < size) {
    const std::uint32_t n = static_cast<std::uint32_t>(std::min(chunk, size - offset));
    std::uint8_t* at = dest.data() + offset;
    const Status read = DriverRead(State().frame.driver, r.start + static_cast<std::uint32_t>(offset), at, n, raw);
    if (read != kOk) return read;
    if (ErasedWord(Bytes(at, n))) break;  // erased space: the file's data ends here
    taken += n;
    offset += chunk;
  }
  r.size = taken;
  return kOk;
}

std::int64_t FindFirstBlockHeader(Bytes data, std::uint32_t size) {
  const std::size_t limit = std::min<std::size_t>(size, data.size());
  for (std::size_t at = 0; at + 4 <= limit; at += 4) {
    if (data[at] == 0xF0 && data[at + 1] == 0x00) {
      return at + kBlockHeaderSize <= data.size() ? static_cast<std::int64_t>(at) : -1;
    }
  }
  return -1;
}

Status fnCardRead_DigiSpd(std::int32_t lRWNumber, std::int32_t lSlot, std::int32_t* raw) {
  SetRaw(raw, 0);
  CardState& card = State().card;
  if (FileSize(kFileSpdDat) == 0 && FileSize(kFileDat001) == 0) return kDataMissing;
  const Status check = fnCardCheck(State().frame, lRWNumber, lSlot);
  if (check != kOk) return check;

  CardFileRecord& spd = card.files[kFileSpdDat];
  if (FileSize(kFileSpdDat) != 0) {
    const Status read = fnCardRead_File(kFileSpdDat, card.speed_data.span(), raw);
    if (read != kOk) return read;
  } else {
    spd.size = 0;
  }
  if (FileSize(kFileDat001) != 0) {
    const Status read = fnCardRead_File(kFileDat001, card.packet_data.span(), raw);
    if (read != kOk) return read;
    CardFileRecord& dat = card.files[kFileDat001];
    std::uint32_t merged = 0;
    bool whole = true;
    const Status merge = MergePackets(Bytes(card.packet_data.data(), dat.size),
                                      card.speed_data.span(), &spd.size, &merged, &whole);
    if (merge != kOk) return merge;
    if (!whole) dat.damaged = 1;
    spd.present = 1;
  }

  const std::int64_t at = FindFirstBlockHeader(card.speed_data.span(), spd.size);
  if (at < 0) return kDataMissing;
  std::memcpy(card.first_header, card.speed_data.data() + at, kBlockHeaderSize);
  for (int i = 0; i < kHeaderHostWords; ++i) {
    const std::uint32_t v = LoadBe32(card.first_header + 4 * i);
    std::memcpy(card.first_header + 4 * i, &v, 4);
  }
  return kOk;
}

Status fnCardRead_Digi24H(std::int32_t lRWNumber, std::int32_t lSlot, std::int32_t* raw) {
  return ReadDataFile(lRWNumber, lSlot, kFile24H, State().card.data_24h, raw);
}

Status fnCardRead_DigiEng(std::int32_t lRWNumber, std::int32_t lSlot, std::int32_t* raw) {
  return ReadDataFile(lRWNumber, lSlot, kFileEngDat, State().card.engine_data, raw);
}

}  // namespace mvra
