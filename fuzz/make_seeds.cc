// Writes seed inputs made by the recorder simulator for the card, packet
// and master fuzz targets:
//
//   fuzz_seeds OUT_DIR    (OUT_DIR/directory, card_read, packets, masters)
//
// OUT_DIR/operations, when it holds the operation seeds, gives cards too:
// each seed with event records becomes a card listing them.
//
// The card seeds are small cards in the card input of card_input.h: the
// recorder's files laid one after the other from the first area, so that
// every file the directory lists lies within the bytes of the input.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "card_image.h"
#include "card_input.h"
#include "profile.h"
#include "streams.h"

namespace fs = std::filesystem;
using sim::ByteVector;

namespace {

struct Slot {
  const char* name;
  ByteVector data;
  std::uint32_t start_shift = 0;  // added to the laid-out start
  std::int64_t end_shift = 0;     // added to the laid-out end
};

struct CardSeed {
  std::uint8_t chunk = 0x9F;  // (0x9F + 1) * 64 = 10240, the default
  std::uint8_t fail = 0;
  std::uint32_t align = 8192;  // of each file's start
  std::vector<Slot> slots;
  std::vector<int> extra_slots;  // copies of slot k, as a second directory slot
};

// The card input: chunk, failing read, the block head, the card bytes.
ByteVector MakeCardInput(const CardSeed& seed) {
  ByteVector block(card_input::kHeadBytes, 0);
  std::memcpy(block.data(), "MVRSDCAD", 8);
  std::memcpy(block.data() + 8, "12345678", 8);
  mvra::StoreBe32(&block[16], 1700000000u + 32400u);
  ByteVector area;
  std::vector<std::array<std::uint8_t, 32>> slots;
  for (const Slot& s : seed.slots) {
    while (area.size() % seed.align != 0) area.push_back(0xFF);
    const std::uint32_t start = 0x82000 + static_cast<std::uint32_t>(area.size());
    area.insert(area.end(), s.data.begin(), s.data.end());
    area.insert(area.end(), {0xFF, 0xFF, 0xFF, 0xFF});  // erased space after it
    const std::uint32_t end = 0x82000 + static_cast<std::uint32_t>(area.size()) - 1;
    std::array<std::uint8_t, 32> slot{};
    std::memcpy(slot.data(), s.name, std::strlen(s.name));
    mvra::StoreBe32(&slot[12], 0x20231114);
    mvra::StoreBe32(&slot[16], start + s.start_shift);
    mvra::StoreBe32(&slot[20], static_cast<std::uint32_t>(end + s.end_shift));
    slots.push_back(slot);
  }
  for (int k : seed.extra_slots) slots.push_back(slots[k]);
  for (std::size_t k = 0; k < slots.size(); ++k) {
    std::memcpy(&block[32 + 32 * k], slots[k].data(), 32);
  }
  ByteVector out = {seed.chunk, seed.fail};
  out.insert(out.end(), block.begin(), block.end());
  out.insert(out.end(), area.begin(), area.end());
  return out;
}

void Write(const fs::path& dir, const std::string& name, const ByteVector& bytes) {
  fs::create_directories(dir);
  if (!sim::WriteFileBytes((dir / name).string(), bytes)) {
    std::fprintf(stderr, "cannot write %s\n", (dir / name).string().c_str());
    std::exit(1);
  }
}

ByteVector ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

sim::Profile SmallProfile(int operations, std::uint32_t seed, bool half = false) {
  sim::ProfileShape shape;
  shape.operations = operations;
  shape.drive_minutes = 3;
  shape.pause_minutes = 2;
  shape.seed = seed;
  shape.half_second_start = half;
  return sim::MakeProfile(shape);
}

// The stream split at a record boundary near `bytes`: items are 4 bytes
// after a 32-byte header, so a multiple of 4 past the header is one.
std::size_t SplitAt(const ByteVector& stream, std::size_t bytes) {
  std::size_t at = std::min(bytes, stream.size());
  return at & ~std::size_t{3};
}

void CardSeeds(const fs::path& out) {
  const sim::Profile three = SmallProfile(3, 1);
  const ByteVector speed = sim::EncodeSpeedStream(three);
  const ByteVector engine = sim::EncodeEngineStream(three);
  const ByteVector day24 = sim::EncodeDay24Stream(three);
  sim::Day24Options odd;
  odd.extra_block = true;
  odd.fill_bytes = 12;
  odd.sample_nibble = 3;
  const sim::Profile two = SmallProfile(2, 7, true);
  const ByteVector day24_odd = sim::EncodeDay24Stream(two, odd);
  const ByteVector speed2 = sim::EncodeSpeedStream(two);

  const std::size_t split = SplitAt(speed, speed.size() / 2);
  const ByteVector head(speed.begin(), speed.begin() + split);
  const ByteVector tail(speed.begin() + split, speed.end());
  const ByteVector packets = sim::MakePacketFile(tail, 200, true, false);
  const ByteVector packets_all = sim::MakePacketFile(speed2, 120, false, true);

  std::vector<std::pair<std::string, CardSeed>> seeds;
  {
    CardSeed s;
    s.slots = {{"DIGI_SPDDAT", speed}, {"DIGI_24H001", day24}, {"DIGI_ENGDAT", engine}};
    seeds.emplace_back("sim_three_files", s);
  }
  {
    CardSeed s;
    s.chunk = 0x0F;  // 1024-byte reads
    s.slots = {{"DIGI_SPDDAT", head}, {"DIGI_DAT001", packets}, {"DIGI_24H001", day24},
               {"DIGI_ENGDAT", engine}};
    seeds.emplace_back("sim_packets_behind_speed", s);
  }
  {
    CardSeed s;
    s.chunk = 0x01;  // 128-byte reads
    s.align = 4;
    s.slots = {{"DIGI_DAT001", packets_all}, {"DIGI_24H001", day24_odd}};
    seeds.emplace_back("sim_packets_only_packed", s);
  }
  {
    CardSeed s;
    s.align = 64;
    s.slots = {{"DIGI_SPDDAT", speed2},
               {"DIGI_24H001", day24_odd},
               {"NRMFIRMA008", ByteVector(600, 0x5A)},
               {"USERAPPL011", ByteVector(512, 0x11)}};
    seeds.emplace_back("sim_with_installs", s);
  }
  {
    CardSeed s;  // a second slot of the speed data, and a 24-hour area past the card
    s.slots = {{"DIGI_SPDDAT", speed}, {"DIGI_24H001", day24, 0, 0x4000000}, {"DIGI_ENGDAT", engine}};
    s.extra_slots = {0};
    seeds.emplace_back("sim_damaged_slots", s);
  }
  {
    CardSeed s;  // the speed slot one byte short; the engine slot ending before it starts
    s.fail = 3;
    s.slots = {{"DIGI_SPDDAT", speed, 0, -5}, {"DIGI_24H001", day24}, {"DIGI_ENGDAT", engine, 16, -20000}};
    seeds.emplace_back("sim_short_slots_failing_read", s);
  }
  // The operation seeds with event records (mode, 16-bit length E, E bytes
  // of event records, the speed data) as cards listing both files.
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(out / "operations", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("events_", 0) != 0) continue;
    const ByteVector bytes = ReadFileBytes(e.path());
    if (bytes.size() < 3) continue;
    const std::size_t events = mvra::LoadBe16(&bytes[1]);
    if (3 + events > bytes.size()) continue;
    CardSeed s;
    s.align = 64;
    s.slots = {{"DIGI_SPDDAT", ByteVector(bytes.begin() + 3 + events, bytes.end())},
               {"EVE_RECODAT", ByteVector(bytes.begin() + 3, bytes.begin() + 3 + events)},
               {"DIGI_24H001", day24}};
    seeds.emplace_back("card_" + name, s);
  }
  for (const auto& [name, seed] : seeds) {
    const ByteVector bytes = MakeCardInput(seed);
    Write(out / "directory", name, bytes);
    Write(out / "card_read", name, bytes);
  }
}

void PacketSeeds(const fs::path& out) {
  // One byte giving the speed buffer in 64-byte steps, the speed data, the
  // packet file.
  const sim::Profile p = SmallProfile(2, 3);
  const ByteVector speed = sim::EncodeSpeedStream(p);
  const struct {
    const char* name;
    std::size_t speed_bytes;  // of the stream kept as speed data
    std::uint32_t body;
    bool separators;
    bool strays;
    std::size_t room;  // extra 64-byte steps of buffer
  } rows[] = {
      {"sim_half_and_half", speed.size() / 2, 300, true, false, 2},
      {"sim_all_packets_strays", 0, 100, false, true, 1},
      {"sim_small_bodies", 36, 17, true, true, 0},
      {"sim_too_little_room", speed.size() / 3, 500, false, false, 0},
  };
  for (const auto& r : rows) {
    const std::size_t split = SplitAt(speed, r.speed_bytes);
    ByteVector kept(speed.begin(), speed.begin() + split);
    kept.insert(kept.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    const ByteVector rest(speed.begin() + split, speed.end());
    const ByteVector packets = sim::MakePacketFile(rest, r.body, r.separators, r.strays);
    // The buffer the card reader gives: both files' sizes, in 64-byte steps.
    std::size_t steps = (kept.size() + packets.size() + 63) / 64 + r.room;
    if (r.room == 0) steps = (kept.size() + 63) / 64 + 2;  // less than the packets need
    if (steps > 255) steps = 255;
    // Kept speed data fills the buffer up to its size, so the packets
    // follow where the input says.
    ByteVector input = {static_cast<std::uint8_t>(steps)};
    ByteVector buffer = kept;
    buffer.resize(std::max(buffer.size(), steps * 64), 0xFF);
    buffer.resize(steps * 64);
    input.insert(input.end(), buffer.begin(), buffer.end());
    input.insert(input.end(), packets.begin(), packets.end());
    Write(out / "packets", r.name, input);
  }
}

void MasterSeeds(const fs::path& out) {
  // Four bytes of the code looked up (big-endian), then the master file.
  const struct {
    const char* name;
    std::int32_t code;
    std::string text;
  } rows[] = {
      {"crew_sjis_six_fields", 12345678,
       "00000001,\x8e\x52\x93\x63\x91\xbe\x98\x59,field,\x89\x63\x8b\xc6\x8f\x8a,x,42\r\n"
       "12345678,\x97\xe9\x96\xd8\x89\xd4\x8e\x71,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,post,,-7\r\n"},
      {"crew_long_fields_lf", 7,
       "  +7,NAME-LONGER-THAN-SIXTEEN-BYTES,F3-that-runs-well-past-thirty-two-bytes,P\n"
       "7,second,line\n"},
      {"car_sjis_cut", 4321,
       "1,car\r\n4321,\x91\xe6\x88\xea\x8e\xd4\x97\xbc\x91\xe6\x88\xea\x8e\xd4\x97\xbc\x91\xe6"
       "\x88\xea\x8e\xd4\x97\xbc\x91\xe6\x88\xea\x8e\xd4\x97\xbc\x91\xe6,tail\r\n"},
      {"negative_and_overflow", -2147483647 - 1,
       "2147483648,too big\r\n-2147483648,min\r\n99999999999,no\r\n"},
      {"cr_only_and_empty", 0, "\r\n,\r\n0\r\n\n\n0,zero,,,,\r\n"},
  };
  for (const auto& r : rows) {
    ByteVector input(4);
    mvra::StoreBe32(input.data(), static_cast<std::uint32_t>(r.code));
    input.insert(input.end(), r.text.begin(), r.text.end());
    Write(out / "masters", r.name, input);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  CardSeeds(out);
  PacketSeeds(out);
  MasterSeeds(out);
  return 0;
}
