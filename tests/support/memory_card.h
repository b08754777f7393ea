// An in-memory card behind the driver entry points of the library state,
// for tests of the card code without a driver library. Installing one
// marks the library open with a bound reader; the destructor restores the
// binding, the open flag and the driver state (cards may nest).
//
//   MemoryCard card;                       // erased (all 0xFF)
//   card.Put(0x80000, block);
//   card.FailNth(CardOp::kErase, 2, 1007);  // the 2nd erase reports 1007
//   ... run a step ...
//   EXPECT_EQ(card.Calls(CardOp::kErase), (std::vector<CardCall>{...}));
#ifndef MVRA_TESTS_SUPPORT_MEMORY_CARD_H_
#define MVRA_TESTS_SUPPORT_MEMORY_CARD_H_

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

#include "card/layout.h"
#include "frame/driver.h"

namespace mvra::test {

enum class CardOp { kCheck, kRead, kWrite, kErase };

// One driver call: address and length in bytes (blocks for an erase).
struct CardCall {
  CardOp op;
  std::uint32_t address;
  std::uint32_t length;
  bool operator==(const CardCall&) const = default;
};
std::ostream& operator<<(std::ostream& os, const CardCall& c);

// A management block under construction: magic, driver code digits and
// directory slots (name, stamp, start, end inclusive).
struct CardBlock {
  std::array<std::uint8_t, kMgmtSize> bytes{};

  explicit CardBlock(const char* driver_code = "12345678");
  CardBlock& Slot(int k, const char* name, std::uint32_t start, std::uint32_t end,
                  std::uint32_t stamp = 0x01020304);
  std::span<const std::uint8_t, kMgmtSize> view() const { return bytes; }
};

class MemoryCard {
 public:
  MemoryCard();
  ~MemoryCard();
  MemoryCard(const MemoryCard&) = delete;
  MemoryCard& operator=(const MemoryCard&) = delete;

  // Card contents; bytes never written read as 0xFF.
  void Put(std::uint32_t address, std::span<const std::uint8_t> data);
  void Fill(std::uint32_t address, std::uint32_t length, std::uint8_t value);
  void PutBlock(const CardBlock& block) { Put(kMgmtAddress, block.bytes); }
  std::vector<std::uint8_t> Get(std::uint32_t address, std::uint32_t length) const;

  // The n-th call (1-based, counted from now) of `op` returns `raw`
  // without touching the card; later calls succeed.
  void FailNth(CardOp op, int n, std::int32_t raw);
  // Every card check returns `raw`.
  void SetCardCheck(std::int32_t raw) { card_check_ = raw; }

  const std::vector<CardCall>& Log() const { return log_; }
  std::vector<CardCall> Calls(CardOp op) const;
  void ClearLog() { log_.clear(); }

  // The entry points call into the one installed card.
  std::int32_t Call(CardOp op, std::uint32_t address, std::uint8_t* out,
                    const std::uint8_t* in, std::uint32_t length);

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<CardCall> log_;
  CardOp fail_op_ = CardOp::kCheck;
  int fail_in_ = 0;  // calls of fail_op_ left until the failure; 0: none
  std::int32_t fail_raw_ = 0;
  std::int32_t card_check_ = 0;
  DriverBinding saved_driver_;
  std::int32_t saved_open_;
  std::int32_t saved_rw_state_;
  MemoryCard* saved_card_;
};

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_MEMORY_CARD_H_
