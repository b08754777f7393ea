#include "support/memory_card.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "exports/state.h"

namespace mvra::test {
namespace {

constexpr std::uint32_t kBlock = 8192;
// The entry points take no context argument, so they find their card here; null means none is
// installed, and they must not be called then.
MemoryCard* g_card = nullptr;

std::int32_t CardCheck() { return g_card->Call(CardOp::kCheck, 0, nullptr, nullptr, 0); }
std::int32_t ReadData(std::uint32_t address, void* buffer, std::uint32_t length) {
  return g_card->Call(CardOp::kRead, address, static_cast<std::uint8_t*>(buffer), nullptr, length);
}
std::int32_t WriteData(std::uint32_t address, const void* buffer, std::uint32_t length) {
  return g_card->Call(CardOp::kWrite, address, nullptr, static_cast<const std::uint8_t*>(buffer),
                      length);
}
std::int32_t EraseData(std::uint32_t address, std::uint32_t blocks) {
  return g_card->Call(CardOp::kErase, address, nullptr, nullptr, blocks);
}

const char* OpName(CardOp op) {
  switch (op) {
    case CardOp::kCheck: return "Check";
    case CardOp::kRead: return "Read";
    case CardOp::kWrite: return "Write";
    case CardOp::kErase: return "Erase";
  }
  return "?";
}

}  // namespace

CardBlock::CardBlock(const char* driver_code) {
  std::memcpy(bytes.data(), kMgmtMagic, sizeof(kMgmtMagic));
  // Copies exactly 8 bytes with no terminator, so driver_code must hold at least that many.
  std::memcpy(bytes.data() + kMgmtDriverCodeOffset, driver_code, 8);
}

CardBlock& CardBlock::Slot(int k, const char* name, std::uint32_t start, std::uint32_t end,
                           std::uint32_t stamp) {
  std::uint8_t* s = bytes.data() + kDirOffset + kDirSlotSize * k;
  std::memset(s, 0, kDirSlotSize);
  // A longer name is cut to kSlotNameSize; a shorter one is padded by the zeros set above.
  std::memcpy(s, name, std::min<std::size_t>(std::strlen(name), kSlotNameSize));
  StoreBe32(s + kSlotStampOffset, stamp);
  StoreBe32(s + kSlotStartOffset, start);
  StoreBe32(s + kSlotEndOffset, end);
  return *this;
}

std::ostream& operator<<(std::ostream& os, const CardCall& c) {
  return os << OpName(c.op) << "(0x" << std::hex << c.address << std::dec << "," << c.length
            << ")";
}

MemoryCard::MemoryCard() {
  LibraryState& st = State();
  saved_driver_ = st.frame.driver;
  saved_open_ = st.frame.glOpen;
  saved_rw_state_ = st.frame.glRWState;
  // Cleared first so that no entry point of an earlier driver stays bound beside the four set
  // here.
  st.frame.driver = DriverBinding{};
  st.frame.driver.VexioCardCheck = CardCheck;
  st.frame.driver.VexioReadData = ReadData;
  st.frame.driver.VexioWriteData = WriteData;
  st.frame.driver.VexioEraseData = EraseData;
  st.frame.glOpen = 1;
  st.frame.glRWState = 0;
  saved_card_ = g_card;
  g_card = this;
}

MemoryCard::~MemoryCard() {
  LibraryState& st = State();
  st.frame.driver = saved_driver_;
  st.frame.glOpen = saved_open_;
  st.frame.glRWState = saved_rw_state_;
  g_card = saved_card_;
}

void MemoryCard::Put(std::uint32_t address, std::span<const std::uint8_t> data) {
  // Growth fills with 0xFF: 4 bytes put at address 16 on an empty card make 20, the first 16 of
  // them erased.
  if (bytes_.size() < address + data.size()) bytes_.resize(address + data.size(), 0xFF);
  std::copy(data.begin(), data.end(), bytes_.begin() + address);
}

void MemoryCard::Fill(std::uint32_t address, std::uint32_t length, std::uint8_t value) {
  std::vector<std::uint8_t> fill(length, value);
  Put(address, fill);
}

std::vector<std::uint8_t> MemoryCard::Get(std::uint32_t address, std::uint32_t length) const {
  std::vector<std::uint8_t> out(length, 0xFF);
  if (address < bytes_.size()) {
    const std::size_t n = std::min<std::size_t>(length, bytes_.size() - address);
    std::copy_n(bytes_.begin() + address, n, out.begin());
  }
  return out;
}

void MemoryCard::FailNth(CardOp op, int n, std::int32_t raw) {
  fail_op_ = op;
  fail_in_ = n;
  fail_raw_ = raw;
}

std::vector<CardCall> MemoryCard::Calls(CardOp op) const {
  std::vector<CardCall> out;
  for (const CardCall& c : log_) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

std::int32_t MemoryCard::Call(CardOp op, std::uint32_t address, std::uint8_t* out,
                              const std::uint8_t* in, std::uint32_t length) {
  log_.push_back({op, address, length});
  // The call is already logged, so a failed one shows up too. With n = 2 the first matching call
  // counts down to 1 and goes through, the second reaches 0 and fails, and at 0 the countdown
  // stays off.
  if (fail_in_ > 0 && op == fail_op_ && --fail_in_ == 0) return fail_raw_;
  switch (op) {
    case CardOp::kCheck:
      return card_check_;
    case CardOp::kRead: {
      const std::vector<std::uint8_t> got = Get(address, length);
      std::memcpy(out, got.data(), length);
      return 0;
    }
    case CardOp::kWrite:
      Put(address, std::span<const std::uint8_t>(in, length));
      return 0;
    case CardOp::kErase: {
      // Erased space reads 0xFF: only what was ever written needs erasing.
      const std::uint64_t from = address;
      // The sum is 64-bit because 0x80000 blocks of 8192 bytes are 2^32, which would wrap to 0 in
      // 32 bits. A start past the stored bytes leaves nothing to do.
      const std::uint64_t to = std::min<std::uint64_t>(from + std::uint64_t{length} * kBlock,
                                                       bytes_.size());
      for (std::uint64_t a = from; a < to; ++a) bytes_[a] = 0xFF;
      return 0;
    }
  }
  return 0;
}

}  // namespace mvra::test
