// A management block from outside: the magic and driver code checks, the
// directory parse, and the card files it lists read through the card file
// reader from a card that holds the block at 0x80000 and the input's
// remaining bytes from the first file area at 0x82000 (0xFF elsewhere, as
// erased space reads).
//
// Input: the card input of card_input.h (chunk size of the reads, a driver
// read that fails, the block's first 3232 bytes, the card bytes from
// 0x82000), mutated by its mutator. card_read_fuzz imports the same inputs
// whole through the card driver.
//
// Whatever the block says, a parsed record is a whole area, every driver
// read stays inside the block or a listed area, and no file is taken
// larger than its buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "card/card_state.h"
#include "card/layout.h"
#include "card/reader.h"
#include "card_input.h"
#include "exports/state.h"
#include "mvra.h"

using namespace mvra;

namespace {

#define Check(ok)                                                       \
  do {                                                                  \
    if (!(ok)) {                                                        \
      std::fprintf(stderr, "directory_fuzz.cc:%d: %s\n", __LINE__, #ok); \
      std::abort();                                                     \
    }                                                                   \
  } while (0)

// Slot `slot` of the open reader, read as the import reads it.
CardSource Source(std::int32_t rw, std::int32_t slot) {
  return {State().frame, State().frame.driver, rw, slot,
          CardReadChunk(State().frame.settings.lCardReadSize)};
}

constexpr std::size_t kHeadBytes = card_input::kHeadBytes;
// Files whose buffers together would exceed this are parsed but not read:
// the fuzzer would spend its time filling buffers with 0xFF.
constexpr std::uint64_t kMaxReadTotal = 4u << 20;

struct FakeCard {
  std::uint8_t block[kMgmtSize];
  const std::uint8_t* area = nullptr;  // bytes from kFirstAreaAddress
  std::size_t area_size = 0;
  CardFileRecords listed;  // what the directory says, before any read
  int reads = 0;
  int fail_at = 0;  // the read that fails, 1-based; 0: none
};

FakeCard card;

bool InsideListedArea(std::uint32_t address, std::uint32_t length) {
  const std::uint64_t end = std::uint64_t{address} + length;
  for (const CardFileRecord& r : card.listed) {
    if (r.present && address >= r.start && end <= std::uint64_t{r.end} + 1) return true;
  }
  return false;
}

std::int32_t CardCheck() { return 0; }

std::int32_t ReadData(std::uint32_t address, void* buffer, std::uint32_t length) {
  ++card.reads;
  if (card.reads == card.fail_at) return 1007;
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (address == kMgmtAddress && length == kMgmtSize) {
    std::memcpy(out, card.block, kMgmtSize);
    return 0;
  }
  Check(length > 0 && InsideListedArea(address, length));
  Check(std::uint64_t{address} + length <= kCardAreaEnd);
  std::memset(out, 0xFF, length);
  if (address >= kFirstAreaAddress && address - kFirstAreaAddress < card.area_size) {
    const std::size_t from = address - kFirstAreaAddress;
    std::memcpy(out, card.area + from, std::min<std::size_t>(length, card.area_size - from));
  }
  return 0;
}

// The buffer size fnCardRead_GetMem gives a data file: none for an area
// that runs past the card's file areas.
std::uint64_t Planned(const CardFileRecord& r) {
  if (!r.present || r.end >= kCardAreaEnd) return 0;
  return r.size;
}

void CheckParse(const CardFileRecords& records, Status parsed) {
  bool data_file = false;
  for (int k = 0; k < kKnownFileCount; ++k) {
    const CardFileRecord& r = records[k];
    if (!r.present) {
      Check(r.start == 0 && r.end == 0 && r.size == 0 && r.stamp == 0);
      continue;
    }
    Check(r.present == 1 && r.end >= r.start && r.size == r.end - r.start + 1);
    if (k <= kFileDat001) data_file = true;
  }
  Check(parsed == (data_file ? kOk : kDataMissing));
}

void ReadFiles() {
  LibraryState& st = State();
  CardState& cs = st.card;
  std::uint64_t total = 0;
  for (int k = kFileSpdDat; k <= kFileEngDat; ++k) total += Planned(cs.files[k]);
  total += Planned(cs.files[kFileDat001]);  // the packet buffer besides the speed data
  if (total > kMaxReadTotal) return;

  if (fnCardRead_GetMem(State().card) != kOk) return;
  const auto planned = [&](int k) { return cs.files[k].present ? cs.files[k].size : 0u; };
  Check(cs.speed_data.size() == std::size_t{planned(kFileSpdDat)} + planned(kFileDat001));
  Check(cs.data_24h.size() == planned(kFile24H));
  Check(cs.engine_data.size() == planned(kFileEngDat));
  Check(cs.packet_data.size() == planned(kFileDat001));
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    Check(cs.files[k].size == Planned(card.listed[k]));
  }

  const std::size_t packet_buffer = cs.packet_data.size();
  const Status spd = fnCardRead_DigiSpd(State().card, Source(1, 1));
  Check(cs.files[kFileSpdDat].size <= cs.speed_data.size());
  Check(cs.files[kFileDat001].size <= packet_buffer);
  if (spd == kOk) {
    std::uint32_t word0;
    std::memcpy(&word0, cs.first_header, 4);
    Check((word0 >> 16) == 0xF000);
  }
  (void)fnCardRead_Digi24H(State().card, Source(1, 1));
  Check(cs.files[kFile24H].size <= cs.data_24h.size());
  (void)fnCardRead_DigiEng(State().card, Source(1, 1));
  Check(cs.files[kFileEngDat].size <= cs.engine_data.size());
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
  return card_input::Mutator(data, size, max_size, seed).Run();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t chunk = data[0];
  card = {};
  card.fail_at = data[1];
  data += 2;
  size -= 2;
  const std::size_t head = std::min(size, kHeadBytes);
  std::memcpy(card.block, data, head);
  card.area = data + head;
  card.area_size = size - head;
  const std::span<const std::uint8_t, kMgmtSize> block(card.block, kMgmtSize);

  const bool magic = HasMagic(block);
  Check(magic == (std::memcmp(card.block, "MVRSDCAD", 8) == 0));
  for (std::size_t n = 0; n < 8; ++n) Check(!HasMagic(block.first(n)));
  const std::uint32_t code = BlockDriverCode(block);
  Check(code <= 99999999u);

  std::memset(card.listed, 0, sizeof card.listed);
  const Status parsed = ParseDirectory(block, card.listed);
  CheckParse(card.listed, parsed);

  // The same block read from the card, as an import does.
  LibraryState& st = State();
  st.frame.glOpen = 1;
  st.frame.glRWState = 0;
  st.frame.driver.VexioCardCheck = CardCheck;
  st.frame.driver.VexioReadData = ReadData;
  st.frame.settings.lCardReadSize = chunk == 0xFF ? 0 : (chunk + 1) * 64;
  if (magic && card.fail_at == 0) {
    std::int32_t driver_code = -1;
    Check(MVRA_GetDriverCode(1, 1, &driver_code) == kOk);
    Check(static_cast<std::uint32_t>(driver_code) == code);
  }
  card.reads = 0;
  const Status managed = fnCardRead_Manage(State().card, Source(1, 1));
  if (card.fail_at == 1) {
    Check(managed == MapDriverStatus(1007));
  } else if (!magic) {
    Check(managed == kBadMagic);
  } else {
    Check(managed == parsed);
    Check(std::memcmp(st.card.files, card.listed, sizeof card.listed) == 0);
    ReadFiles();
  }
  (void)fnCardRead_FreeMem(State().card);
  std::memset(st.card.files, 0, sizeof st.card.files);
  st.frame.glOpen = 0;
  return 0;
}
