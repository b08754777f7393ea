// The card input of directory_fuzz and card_read_fuzz, and a mutator that
// keeps its shape.
//
// Input: one byte for the chunk size of the card reads, one choosing a
// driver read that fails (0: none), the management block's first 3232
// bytes (the head and its 100 directory slots; the rest of the block is
// zero), then the card bytes from 0x82000, the first file area.
//
// Byte-level mutations of such an input rarely keep the magic, seldom make
// a slot that names a known file over bytes the input holds, and shift the
// card bytes whenever they insert into the head. The mutator below works on
// the parts: slots laid over the card bytes, slots copied, emptied or made
// damaged, the card bytes mutated in place, and the stream records the
// recorder writes (block headers, packets, end marks) put at a file's start.
#ifndef MVRA_FUZZ_CARD_INPUT_H_
#define MVRA_FUZZ_CARD_INPUT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

#include "base/bytes.h"
#include "card/layout.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size,
                                        std::size_t max_size);

namespace card_input {

inline constexpr std::size_t kPrefix = 2;  // chunk, failing read
inline constexpr std::size_t kHeadBytes =
    mvra::kDirOffset + mvra::kDirSlotSize * mvra::kDirSlotsParsed;  // 3232
inline constexpr std::size_t kAreaAt = kPrefix + kHeadBytes;         // card bytes from here

class Mutator {
 public:
  Mutator(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed)
      : data_(data), size_(size), max_(max_size), rng_(seed) {}

  std::size_t Run() {
    if (max_ < kAreaAt + 64) return LLVMFuzzerMutate(data_, size_, max_);
    if (size_ < kAreaAt) {
      // Too short to hold a block: lay one out.
      std::memset(data_ + size_, 0, kAreaAt - size_);
      size_ = kAreaAt;
      SetMagic();
      LaySlot();
      return size_;
    }
    switch (Below(10)) {
      case 0: size_ = LLVMFuzzerMutate(data_, size_, max_); break;  // anything at all
      case 1:
      case 2: LaySlot(); break;
      case 3: CopySlot(); break;
      case 4: DamageSlot(); break;
      case 5: MutateSlotField(); break;
      case 6:
      case 7: MutateArea(); break;
      case 8: PutRecord(); break;
      default: MutateHead(); break;
    }
    // Most inputs keep the magic, so that the directory is parsed.
    if (Below(16) != 0) SetMagic();
    return size_;
  }

 private:
  std::uint32_t Below(std::uint32_t n) { return n == 0 ? 0 : rng_() % n; }
  std::size_t AreaSize() const { return size_ - kAreaAt; }
  std::uint8_t* Slot(int k) { return data_ + kPrefix + mvra::kDirOffset + mvra::kDirSlotSize * k; }

  // Slots a recorder uses first (0-16) most of the time, any of the 100
  // otherwise.
  int AnySlot() { return Below(4) != 0 ? static_cast<int>(Below(20)) : static_cast<int>(Below(100)); }

  void SetMagic() { std::memcpy(data_ + kPrefix, mvra::kMgmtMagic, sizeof mvra::kMgmtMagic); }

  // A card address: mostly inside the card bytes the input holds, on the
  // alignments a recorder and the reads use, sometimes anywhere.
  std::uint32_t Address() {
    const std::uint64_t area = std::max<std::size_t>(AreaSize(), 1);
    std::uint64_t at = mvra::kFirstAreaAddress + Below(static_cast<std::uint32_t>(area));
    switch (Below(6)) {
      case 0: at &= ~std::uint64_t{3}; break;
      case 1: at &= ~std::uint64_t{63}; break;
      case 2: at &= ~std::uint64_t{mvra::kCardBlockSize - 1}; break;
      case 3: at = mvra::kFirstAreaAddress; break;
      case 4: at = Below(8) == 0 ? rng_() : mvra::kCardAreaEnd - 1 - Below(65536); break;
      default: break;
    }
    return static_cast<std::uint32_t>(at);
  }

  // A slot naming a known file over some of the card bytes.
  void LaySlot() {
    std::uint8_t* slot = Slot(AnySlot());
    std::memset(slot, 0, mvra::kDirSlotSize);
    const int row = Below(8) == 0 ? static_cast<int>(Below(mvra::kKnownFileCount))
                                  : static_cast<int>(Below(5));  // the data files mostly
    const char* name = mvra::kKnownCardFiles[row].name;
    std::memcpy(slot, name, std::min<std::size_t>(std::strlen(name), mvra::kSlotNameSize));
    mvra::StoreBe32(slot + mvra::kSlotStampOffset, rng_());
    const std::uint32_t start = Address();
    const std::uint64_t held_end =
        std::uint64_t{mvra::kFirstAreaAddress} + std::max<std::size_t>(AreaSize(), 1) - 1;
    std::uint64_t end;
    switch (Below(6)) {
      case 0: end = held_end; break;                               // to the end of the bytes held
      case 1: end = start + Below(4096); break;                    // short
      case 2: end = (start | (mvra::kCardBlockSize - 1)); break;   // to a block's end
      case 3: end = Below(2) ? start - 1 - Below(16) : mvra::kCardAreaEnd + Below(16);  // damaged
        break;
      default: end = start + Below(static_cast<std::uint32_t>(std::max<std::uint64_t>(
                                   held_end > start ? held_end - start + 1 : 1, 1)));
        break;
    }
    mvra::StoreBe32(slot + mvra::kSlotStartOffset, start);
    mvra::StoreBe32(slot + mvra::kSlotEndOffset, static_cast<std::uint32_t>(end));
  }

  void CopySlot() {
    const int from = AnySlot();
    const int to = AnySlot();
    std::memmove(Slot(to), Slot(from), mvra::kDirSlotSize);
  }

  void DamageSlot() {
    std::uint8_t* slot = Slot(AnySlot());
    switch (Below(4)) {
      case 0: slot[0] = Below(2) ? 0x00 : 0xFF; break;  // empty or erased
      case 1: {  // end before start
        const std::uint32_t start = mvra::LoadBe32(slot + mvra::kSlotStartOffset);
        mvra::StoreBe32(slot + mvra::kSlotEndOffset, start - 1 - Below(8));
        break;
      }
      case 2: mvra::StoreBe32(slot + mvra::kSlotEndOffset, mvra::kCardAreaEnd + Below(1u << 20)); break;
      default: slot[Below(mvra::kSlotNameSize)] ^= static_cast<std::uint8_t>(1 + Below(255)); break;
    }
  }

  // One field of a slot moved a little or set to a boundary.
  void MutateSlotField() {
    std::uint8_t* slot = Slot(AnySlot());
    std::uint8_t* field = slot + (Below(2) ? mvra::kSlotStartOffset : mvra::kSlotEndOffset);
    std::uint32_t v = mvra::LoadBe32(field);
    switch (Below(5)) {
      case 0: v += 1 + Below(16); break;
      case 1: v -= 1 + Below(16); break;
      case 2: v += (Below(2) ? 1 : -1) * static_cast<std::int32_t>(mvra::kCardBlockSize); break;
      case 3: v = Address(); break;
      default: v = rng_(); break;
    }
    mvra::StoreBe32(field, v);
  }

  // The card bytes mutated in place, the block left where it is.
  void MutateArea() {
    if (AreaSize() == 0) return PutRecord();
    std::uint8_t* area = data_ + kAreaAt;
    const std::size_t n = LLVMFuzzerMutate(area, AreaSize(), max_ - kAreaAt);
    size_ = kAreaAt + n;
  }

  void MutateHead() {
    // Only the head (magic, driver code, stamp) and the slots; same size.
    (void)LLVMFuzzerMutate(data_ + kPrefix, kHeadBytes, kHeadBytes);
  }

  // A record the recorder writes, at the start of a listed file or
  // anywhere in the card bytes.
  void PutRecord() {
    std::uint8_t rec[64];
    std::size_t n = 0;
    switch (Below(5)) {
      case 0:  // block header
        std::memset(rec, 0, 32);
        rec[0] = 0xF0;
        for (int i = 2; i < 24; ++i) rec[i] = static_cast<std::uint8_t>(rng_());
        n = 32;
        break;
      case 1: {  // packet: length, kind, 14 head bytes, body, check byte
        const std::uint32_t body = Below(24);
        const std::uint32_t length = 17 + body;
        mvra::StoreBe16(rec, static_cast<std::uint16_t>(Below(8) ? length : rng_()));
        mvra::StoreBe16(rec + 2, Below(3) ? 0xFE05 : (Below(2) ? 0xFE06 : rng_()));
        for (std::uint32_t i = 4; i < 18 + body + 1; ++i) rec[i] = static_cast<std::uint8_t>(rng_());
        n = 18 + body + 1;
        break;
      }
      case 2: std::memset(rec, 0xFF, 4); n = 4; break;                // end mark
      case 3: rec[0] = 0x81; rec[1] = 0x82; rec[2] = 0x83; rec[3] = 0x84; n = 4; break;  // separator
      default:  // time stamp
        std::memset(rec, 0, 16);
        rec[0] = 0xE0;
        mvra::StoreBe32(rec + 4, rng_());
        n = 16;
        break;
    }
    std::size_t at = Below(static_cast<std::uint32_t>(AreaSize() + 1)) & ~std::size_t{3};
    if (Below(2)) {
      // At the start of a file some slot lists.
      const std::uint32_t start = mvra::LoadBe32(Slot(AnySlot()) + mvra::kSlotStartOffset);
      if (start >= mvra::kFirstAreaAddress) at = start - mvra::kFirstAreaAddress;
    }
    if (at > AreaSize()) return;
    const std::size_t end = std::min(at + n, max_ - kAreaAt);
    if (end > AreaSize()) size_ = kAreaAt + end;
    std::memcpy(data_ + kAreaAt + at, rec, end - at);
  }

  std::uint8_t* data_;
  std::size_t size_;
  std::size_t max_;
  std::minstd_rand rng_;
};

}  // namespace card_input

#endif  // MVRA_FUZZ_CARD_INPUT_H_
