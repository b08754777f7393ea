// Fuzzes the merge of the packet file into the speed data and the search
// for the first block header, with the bytes read from a card.
//
// Input: one byte choosing the speed buffer's size (in 64-byte steps), then
// the speed data, then the packet file.
//
// The mutator works on the packet file as packets: whole packets (length,
// kind, head, body, last byte) put in or taken out where one ends,
// separators and end words between them, a length or kind changed, and
// the speed data's block headers and end mark, each part mutated without
// shifting the other.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "base/bytes.h"
#include "card/reader.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size,
                                        std::size_t max_size);

namespace {

constexpr std::uint32_t kHead = 18;
constexpr std::uint32_t kMinLength = 17;

class PacketMutator {
 public:
  PacketMutator(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed)
      : data_(data), size_(size), max_(max_size), rng_(seed) {}

  std::size_t Run() {
    if (size_ < 1 || max_ < 64) return LLVMFuzzerMutate(data_, size_, max_);
    speed_ = std::min<std::size_t>(std::size_t{data_[0]} * 64, size_ - 1);
    // libFuzzer's own mutations (with their comparison hints) half of the
    // time, over the whole input or the packet file alone.
    switch (Below(16)) {
      case 0: case 1: case 2: case 3: case 4: return LLVMFuzzerMutate(data_, size_, max_);
      case 5: case 6: case 7: MutatePackets(); break;
      case 8: case 9: InsertPacket(); break;
      case 10: RemovePacket(); break;
      case 11: SetLength(); break;
      case 12: SetKind(); break;
      case 13: InsertWord(); break;
      case 14: SpeedRecord(); break;
      default: data_[0] = static_cast<std::uint8_t>(Below(4) ? data_[0] + Below(5) - 2 : rng_()); break;
    }
    return size_;
  }

 private:
  std::uint32_t Below(std::uint32_t n) { return n == 0 ? 0 : rng_() % n; }
  std::size_t PacketsAt() const { return 1 + speed_; }

  // Offsets (within the packet file) where packets start, as the merge
  // walks them, and the offset where the walk ends.
  std::vector<std::size_t> Boundaries() const {
    std::vector<std::size_t> at;
    const std::uint8_t* p = data_ + PacketsAt();
    const std::size_t n = size_ - PacketsAt();
    std::size_t offset = 0;
    while (offset + 4 < n && at.size() < 4096) {
      at.push_back(offset);
      if (std::memcmp(p + offset, "\x81\x82\x83\x84", 4) == 0) {
        offset += 4;
        continue;
      }
      const std::uint32_t length = mvra::LoadBe16(p + offset);
      if (length < kMinLength) break;
      offset += length + 2;
    }
    at.push_back(std::min(offset, n));
    return at;
  }

  std::size_t AnyBoundary() {
    const std::vector<std::size_t> at = Boundaries();
    return at[Below(static_cast<std::uint32_t>(at.size()))];
  }

  void Insert(std::size_t offset, const std::uint8_t* bytes, std::size_t n) {
    const std::size_t at = PacketsAt() + offset;
    if (size_ + n > max_ || at > size_) return;
    std::memmove(data_ + at + n, data_ + at, size_ - at);
    std::memcpy(data_ + at, bytes, n);
    size_ += n;
  }

  void InsertPacket() {
    std::uint8_t packet[kHead + 256 + 1];
    const std::uint32_t body = Below(4) ? Below(64) : Below(257);
    const std::uint32_t length = kMinLength + body;
    mvra::StoreBe16(packet, static_cast<std::uint16_t>(length));
    const std::uint32_t pick = Below(8);
    const std::uint16_t kind = pick < 3 ? 0xFE05 : pick < 7 ? 0xFE06 : static_cast<std::uint16_t>(rng_());
    mvra::StoreBe16(packet + 2, kind);
    for (std::uint32_t i = 4; i < kHead; ++i) packet[i] = static_cast<std::uint8_t>(rng_());
    // A body of speed records: items, now and then a block header word.
    for (std::uint32_t i = 0; i < body; i += 4) {
      std::uint8_t word[4] = {0x00, static_cast<std::uint8_t>(1 + Below(255)),
                              static_cast<std::uint8_t>(rng_()), static_cast<std::uint8_t>(rng_())};
      if (Below(16) == 0) word[0] = 0xF0, word[1] = 0x00;
      if (Below(32) == 0) std::memset(word, 0xFF, 4);
      std::memcpy(packet + kHead + i, word, std::min<std::uint32_t>(4, body - i));
    }
    packet[kHead + body] = static_cast<std::uint8_t>(rng_());
    // Cut short now and then: the last packet of a file read in part.
    const std::size_t n = Below(8) ? kHead + body + 1 : Below(kHead + body + 1);
    Insert(AnyBoundary(), packet, n);
  }

  void RemovePacket() {
    const std::vector<std::size_t> at = Boundaries();
    if (at.size() < 2) return;
    const std::size_t k = Below(static_cast<std::uint32_t>(at.size() - 1));
    const std::size_t from = PacketsAt() + at[k];
    const std::size_t to = PacketsAt() + at[k + 1];
    std::memmove(data_ + from, data_ + to, size_ - to);
    size_ -= to - from;
  }

  void SetLength() {
    const std::size_t at = PacketsAt() + AnyBoundary();
    if (at + 2 > size_) return;
    std::uint32_t length = mvra::LoadBe16(data_ + at);
    switch (Below(4)) {
      case 0: length += Below(2) ? 1 : -1; break;
      case 1: length = kMinLength - Below(2); break;
      case 2: length = static_cast<std::uint32_t>(size_ - at - 2 + Below(3) - 1); break;  // to the end
      default: length = rng_(); break;
    }
    mvra::StoreBe16(data_ + at, static_cast<std::uint16_t>(length));
  }

  void SetKind() {
    const std::size_t at = PacketsAt() + AnyBoundary();
    if (at + 4 > size_) return;
    const std::uint32_t pick = Below(3);
    mvra::StoreBe16(data_ + at + 2, pick == 0 ? 0xFE05 : pick == 1 ? 0xFE06 : static_cast<std::uint16_t>(rng_()));
  }

  void InsertWord() {
    static const std::uint8_t words[3][4] = {
        {0x81, 0x82, 0x83, 0x84}, {0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}};
    Insert(AnyBoundary(), words[Below(4) ? 0 : 1 + Below(2)], 4);
  }

  // The packet file mutated, the speed data where it is.
  void MutatePackets() {
    const std::size_t at = PacketsAt();
    if (at >= size_) return InsertPacket();
    size_ = at + LLVMFuzzerMutate(data_ + at, size_ - at, max_ - at);
  }

  // A block header, an item or the end mark at a word of the speed data.
  void SpeedRecord() {
    if (speed_ < 4) return;
    const std::size_t at = 1 + (Below(static_cast<std::uint32_t>(speed_ / 4)) * 4);
    std::uint8_t word[4] = {0xF0, 0x00, static_cast<std::uint8_t>(rng_()), 0x00};
    if (Below(2)) std::memset(word, 0xFF, 4);
    std::memcpy(data_ + at, word, 4);
  }

  std::uint8_t* data_;
  std::size_t size_;
  std::size_t max_;
  std::size_t speed_ = 0;
  std::minstd_rand rng_;
};

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
  return PacketMutator(data, size, max_size, seed).Run();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t speed_size = std::size_t{data[0]} * 64;
  ++data;
  --size;
  const std::size_t from_card = speed_size < size ? speed_size : size;
  // The buffer is exactly as large as asked, so that ASan sees any write
  // past it.
  std::vector<std::uint8_t> speed(speed_size, 0xFF);
  if (from_card > 0) std::memcpy(speed.data(), data, from_card);
  const mvra::Bytes packets(data + from_card, size - from_card);

  std::uint32_t spd_size = static_cast<std::uint32_t>(from_card);
  std::uint32_t merged = 0;
  bool whole = false;
  if (mvra::MergePackets(packets, speed, &spd_size, &merged, &whole) != mvra::kOk) return 0;
  if (spd_size > speed.size() || merged > packets.size()) std::abort();
  if (merged > spd_size) std::abort();
  const std::int64_t at = mvra::FindFirstBlockHeader(speed, spd_size);
  if (at >= 0 && (static_cast<std::size_t>(at) + 32 > speed.size() || at % 4 != 0)) std::abort();
  return 0;
}
