// The packet file DIGI_DAT001: speed data the recorder wrote as
// length-prefixed packets, merged behind the speed data of DIGI_SPDDAT.
//
// A packet is a 16-bit length L and a 16-bit kind, big-endian, and takes
// L + 2 bytes: an 18-byte head, L - 17 bytes of speed data and one last
// byte. Packets may be separated by the word 81 82 83 84; a word of all
// 0x00 or all 0xFF ends the file.
#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "card/reader.h"

namespace mvra {
namespace {

constexpr std::uint16_t kKindFirst = 0xFE05;     // starts a run of speed data
constexpr std::uint16_t kKindFollowing = 0xFE06;  // continues it
constexpr std::uint32_t kPacketHead = 18;
constexpr std::uint32_t kMinPacketLength = 17;  // a head and a last byte, no body
constexpr std::uint8_t kSeparator[4] = {0x81, 0x82, 0x83, 0x84};

bool AllBytes(const std::uint8_t* p, std::uint8_t v) {
  return p[0] == v && p[1] == v && p[2] == v && p[3] == v;
}

// Where the speed data ends: the first FF FF FF FF word, stepping over
// 32-byte block headers (F0 00 ...) and 4-byte words; the buffer's size
// when none is found.
std::size_t SpeedDataEnd(Bytes speed) {
  std::size_t at = 0;
  while (at + 4 <= speed.size()) {
    const std::uint8_t* w = speed.data() + at;
    if (w[0] == 0xF0 && w[1] == 0x00) {
      at += 32;
    } else if (AllBytes(w, 0xFF)) {
      return at;
    } else {
      at += 4;
    }
  }
  return speed.size();
}

// Copies the bodies of the speed-data packets of `packets` back to back
// into `out` (which holds packets.size() bytes) and returns their length.
// Clears *whole when the scan ends at a packet it cannot take apart.
std::size_t CollectBodies(Bytes packets, std::uint8_t* out, bool* whole) {
  const std::size_t p = packets.size();
  std::size_t taken = 0;
  bool seen = false;
  std::size_t offset = 0;
  while (offset + 4 < p) {
    const std::uint8_t* w = packets.data() + offset;
    if (AllBytes(w, 0x00) || AllBytes(w, 0xFF)) break;
    if (std::memcmp(w, kSeparator, 4) == 0) {
      offset += 4;
      continue;
    }
    const std::uint32_t length = LoadBe16(w);
    const std::uint16_t kind = LoadBe16(w + 2);
    // A length too short for a head, or a body cut off by the end of the
    // bytes read, cannot be taken apart: the scan ends there. The packet's
    // last byte is not part of its body and need not have been read.
    if (length < kMinPacketLength || kPacketHead + (length - kMinPacketLength) > p - offset) {
      *whole = false;
      break;
    }
    if (kind == kKindFirst || (kind == kKindFollowing && seen)) {
      const std::size_t body = length - kMinPacketLength;
      std::memcpy(out + taken, w + kPacketHead, body);
      taken += body;
      seen = true;
    }
    offset += length + 2;
  }
  return taken;
}

}  // namespace

Status MergePackets(Bytes packets, MutableBytes speed, std::uint32_t* speed_size,
                    std::uint32_t* merged, bool* whole) {
  *merged = 0;
  bool all = true;
  ByteBuffer collected;
  if (!collected.Allocate(packets.size(), 0xFF)) {
    if (whole != nullptr) *whole = true;
    return kNoMemory;
  }
  const std::size_t taken = CollectBodies(packets, collected.data(), &all);

  const std::size_t end = SpeedDataEnd(speed);
  const std::size_t room = speed.size() - end;
  const std::size_t copy = std::min(taken, room);
  if (copy < taken) all = false;
  if (copy > 0) std::memcpy(speed.data() + end, collected.data(), copy);
  if (whole != nullptr) *whole = all;
  *merged = static_cast<std::uint32_t>(copy);
  *speed_size = static_cast<std::uint32_t>(
      std::min<std::size_t>(std::size_t{*speed_size} + copy, speed.size()));
  return kOk;
}

}  // namespace mvra
