// Big-endian load and store helpers. Every multi-byte number on the card,
// in card files and in record files is big-endian; in memory and at the
// exported interface numbers are in host order. Built from single bytes, so
// they work at any alignment; gcc and clang reduce them to one move.
#ifndef MVRA_BASE_BYTES_H_
#define MVRA_BASE_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace mvra {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

inline std::uint16_t LoadBe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t LoadBe32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline void StoreBe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

inline void StoreBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Bounds-checked form: returns false (and leaves *v alone) when the field
// does not lie wholly inside `b`.
inline bool LoadBe32At(Bytes b, std::size_t offset, std::uint32_t* v) {
  if (offset > b.size() || b.size() - offset < 4) return false;
  *v = LoadBe32(b.data() + offset);
  return true;
}

}  // namespace mvra

#endif  // MVRA_BASE_BYTES_H_
