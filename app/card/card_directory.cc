#include "app/card/card_directory.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/output/output_writer.h"
#include "base/bytes.h"

namespace mvra::app {
namespace {

void PutSlot(std::uint8_t* slot, const char* name, std::uint32_t stamp, std::uint32_t start,
             std::uint32_t size) {
  std::memcpy(slot, name, std::strlen(name));
  StoreBe32(slot + kSlotStampOffset, stamp);
  StoreBe32(slot + kSlotStartOffset, start);
  StoreBe32(slot + kSlotEndOffset, start + size - 1);
}

}  // namespace

bool ParseCardDirectory(std::span<const std::uint8_t> block, CardDirectory* dir) {
  if (block.size() != kMgmtBlockSize) return false;
  *dir = CardDirectory{};
  dir->magic_ok = HasMagic(block);
  dir->driver_digits.assign(reinterpret_cast<const char*>(block.data() + kMgmtDriverCodeOffset), 8);
  dir->layout_stamp = LoadBe32(block.data() + kMgmtStampOffset);
  for (int k = 0; k < kDirSlotsParsed; ++k) {
    const std::uint8_t* slot = block.data() + kDirOffset + kDirSlotSize * k;
    if (slot[0] == 0x00 || slot[0] == 0xFF) continue;  // empty or erased
    DirectoryEntry e;
    e.slot = k;
    const void* nul = std::memchr(slot, 0, kSlotNameSize);
    const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - slot)
                              : kSlotNameSize;
    e.name.assign(reinterpret_cast<const char*>(slot), n);
    e.stamp = LoadBe32(slot + kSlotStampOffset);
    e.start = LoadBe32(slot + kSlotStartOffset);
    e.end = LoadBe32(slot + kSlotEndOffset);
    dir->entries.push_back(e);
  }
  return true;
}

void BuildFreshManagementBlock(std::uint32_t driver_code, std::uint32_t stamp,
                               std::span<std::uint8_t, kMgmtBlockSize> block) {
  std::memset(block.data(), 0, block.size());
  std::memcpy(block.data(), kMgmtMagic, sizeof kMgmtMagic);
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(driver_code % 100000000u));
  std::memcpy(block.data() + kMgmtDriverCodeOffset, digits, 8);
  StoreBe32(block.data() + kMgmtStampOffset, stamp);
  std::uint32_t start = kFirstAreaAddress;
  for (const int k : {kFileSpdDat, kFile24H}) {
    const KnownCardFile& file = kKnownCardFiles[k];
    PutSlot(block.data() + kDirOffset + kDirSlotSize * k, file.base, stamp, start, file.plan);
    start += file.plan;
  }
}

// Streams the image: erased bytes in large pieces (no 16 MiB buffer), then
// the block at its address.
bool WriteFreshCard(OutputWriter& out, std::uint64_t size, std::uint32_t driver_code,
                    std::uint32_t stamp) {
  std::vector<std::uint8_t> block(kMgmtBlockSize);
  BuildFreshManagementBlock(driver_code, stamp,
                            std::span<std::uint8_t, kMgmtBlockSize>(block.data(), kMgmtBlockSize));
  const std::vector<std::uint8_t> ones(1 << 20, 0xFF);
  for (std::uint64_t done = 0; done < size;) {
    const std::uint64_t n = size - done < ones.size() ? size - done : ones.size();
    if (!out.Write(std::span(ones).first(static_cast<std::size_t>(n)))) return false;
    done += n;
  }
  return out.Seek(kMgmtBlockAddress) && out.Write(block) && out.Commit();
}

}  // namespace mvra::app
