// Fuzzes the merge of the packet file into the speed data and the search
// for the first block header, with the bytes read from a card.
//
// Input: one byte choosing the speed buffer's size (in 64-byte steps), then
// the speed data, then the packet file.
//
// The merge of packet files on whole cards, read through the card driver,
// is fuzzed by card_read_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "card/reader.h"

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
