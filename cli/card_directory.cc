#include "card_directory.h"

#include <cstdio>
#include <cstring>

namespace mvra::cli {
namespace {

constexpr char kMagic[] = "MVRSDCAD";
constexpr std::size_t kSlotOffset = 32;
constexpr std::size_t kSlotSize = 32;
constexpr int kSlots = 100;

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void PutBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

void PutSlot(std::uint8_t* slot, const char* name, std::uint32_t stamp, std::uint32_t start,
             std::uint32_t size) {
  std::memcpy(slot, name, std::strlen(name));
  PutBe32(slot + 12, stamp);
  PutBe32(slot + 16, start);
  PutBe32(slot + 20, start + size - 1);
}

}  // namespace

bool ParseCardDirectory(std::span<const std::uint8_t> block, CardDirectory* dir) {
  if (block.size() != kMgmtBlockSize) return false;
  *dir = CardDirectory{};
  dir->magic_ok = std::memcmp(block.data(), kMagic, 8) == 0;
  dir->driver_digits.assign(reinterpret_cast<const char*>(block.data() + 8), 8);
  dir->layout_stamp = Be32(block.data() + 16);
  for (int k = 0; k < kSlots; ++k) {
    const std::uint8_t* slot = block.data() + kSlotOffset + kSlotSize * k;
    if (slot[0] == 0x00 || slot[0] == 0xFF) continue;  // empty or erased
    DirectoryEntry e;
    e.slot = k;
    const void* nul = std::memchr(slot, 0, 11);
    const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - slot) : 11;
    e.name.assign(reinterpret_cast<const char*>(slot), n);
    e.stamp = Be32(slot + 12);
    e.start = Be32(slot + 16);
    e.end = Be32(slot + 20);
    dir->entries.push_back(e);
  }
  return true;
}

void BuildFreshManagementBlock(std::uint32_t driver_code, std::uint32_t stamp,
                               std::span<std::uint8_t, kMgmtBlockSize> block) {
  std::memset(block.data(), 0, block.size());
  std::memcpy(block.data(), kMagic, 8);
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(driver_code % 100000000u));
  std::memcpy(block.data() + 8, digits, 8);
  PutBe32(block.data() + 16, stamp);
  PutSlot(block.data() + kSlotOffset, "DIGI_SPDDAT", stamp, 0x82000, 0xA00000);
  PutSlot(block.data() + kSlotOffset + kSlotSize, "DIGI_24H001", stamp, 0x82000 + 0xA00000,
          0x80000);
}

}  // namespace mvra::cli
