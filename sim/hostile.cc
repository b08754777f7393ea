/*
 * Turns a seed into one encoded stream, with damage drawn from the mutations the mask allows. The
 * mutations are drawn first, because many-blocks and absurd codes change the profile before it is
 * encoded, while the others edit the encoded bytes. Edits that rely on record or group offsets run
 * before random garbage can upset the layout; truncation follows, and the tiny stream comes last
 * because it replaces whatever is there. One Random feeds every step, so adding, dropping or
 * moving a draw changes the output of existing seeds.
 */
#include "hostile.h"

#include <algorithm>
#include <vector>

#include "base/bytes.h"
#include "base/time_value.h"
#include "random.h"

namespace sim {
namespace {

// Mutations that fit the speed and engine streams; MakeHostileStream drops other requested bits,
// and a mask left with none gives a well-formed stream.
constexpr std::uint32_t kSpeedMutations =
    kTruncate | kFarStamp | kZeroRuns | kTiny | kGarbage | kAbsurdCodes | kManyBlocks;
constexpr std::uint32_t kDay24Mutations =
    kTruncate | kFarStamp | kTiny | kGarbage | kOddMarkers | kAbsurdCodes | kManyBlocks |
    kDroppedRecord;

// Indexed by bit number, so the order must follow the Mutation enum: entry 3 names 1u << 3.
const char* const kMutationNames[] = {"truncate", "far-stamp",   "zero-runs",
                                      "tiny",     "garbage",     "odd-markers",
                                      "absurd-codes", "many-blocks", "dropped-record"};

Profile BaseProfile(Random& rng, std::uint32_t chosen) {
  if (chosen & kManyBlocks) {
    // 1,025 or more short operations (one per day for the 24-hour stream,
    // so that every group is a day entry of its own).
    Profile p;
    // Gives 1025 to 1048 operations. Starts are at least 86400 seconds apart, so no two share a
    // day; the profile therefore spans far more than the 15 days CheckProfile accepts.
    const std::uint32_t n = 1025 + rng.Below(24);
    std::uint32_t seconds = 1600000000 + rng.Below(86400);
    for (std::uint32_t i = 0; i < n; ++i) {
      Operation op;
      op.driver_code = 1 + rng.Below(99999999);
      op.car_code = 1 + rng.Below(9999);
      op.serial = i;
      op.tag = static_cast<std::uint16_t>(i);
      op.start_seconds = seconds;
      op.start_odometer = i * 10;
      op.segments.push_back(Drive(1 + rng.Below(4), static_cast<std::uint16_t>(rng.Below(1200)),
                                  static_cast<std::uint16_t>(rng.Below(3000))));
      p.operations.push_back(std::move(op));
      seconds += 86400 + rng.Below(600);
    }
    return p;
  }
  ProfileShape shape;
  shape.operations = 1 + static_cast<int>(rng.Below(6));
  shape.drivers = 1 + static_cast<int>(rng.Below(3));
  shape.start_seconds = 1500000000 + rng.Below(400000000);
  shape.half_second_start = rng.OneIn(2);
  shape.drive_minutes = 1 + rng.Below(20);
  shape.pause_minutes = rng.Below(600);
  shape.with_gaps = rng.OneIn(2);
  shape.seed = static_cast<std::uint32_t>(rng.Next());
  return MakeProfile(shape);
}

std::uint32_t FarTimeValue(Random& rng) {
  switch (rng.Below(4)) {
    case 0: return 0x7FFFFFFFu;                                // the end of the clock
    case 1: return 0;                                          // 1970
    case 2: return mvra::MakeTimeValue(rng.Below(1000), true);  // just after 1970, half flag
    default: return 2000000000u + rng.Below(100000000);
  }
}

// Record boundaries of a speed or engine stream, walked as the writer lays
// records out (F0: 32 bytes, E0: 16, FF FF FF FF ends, anything else 4).
std::vector<std::size_t> RecordOffsets(const ByteVector& s, bool items_only) {
  std::vector<std::size_t> out;
  std::size_t at = 0;
  // The bound leaves four readable bytes for LoadBe32. The end mark stops the walk and is not
  // listed, so edits at the returned offsets stay in front of it.
  while (at + 4 <= s.size() && mvra::LoadBe32(&s[at]) != 0xFFFFFFFFu) {
    const std::size_t len = s[at] == 0xF0 ? 32 : s[at] == 0xE0 ? 16 : 4;
    if (!items_only || len == 4) out.push_back(at);
    at += len;
  }
  return out;
}

void Insert(ByteVector& s, std::size_t at, const ByteVector& bytes) {
  s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(at, s.size())), bytes.begin(),
           bytes.end());
}

// Puts a numbered marker before each byte, high byte first: marker 0x60 with 0x12345678 gives 60
// 12 61 34 62 56 63 78.
ByteVector Interleaved(std::uint8_t marker, std::uint32_t v) {
  ByteVector out;
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(marker + i));
    out.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
  }
  return out;
}

void MutateSpeed(ByteVector& s, Random& rng, std::uint32_t chosen) {
  if (chosen & kFarStamp) {
    for (std::uint32_t k = 0, n = 1 + rng.Below(3); k < n; ++k) {
      // Walked again each round, because the stamp inserted before shifts the later records by 16
      // bytes.
      const std::vector<std::size_t> at = RecordOffsets(s, false);
      // The pick below starts at index 1, so that nothing goes ahead of the first record; with a
      // single record, Below(0) would give 0 and index 1 would be out of range.
      if (at.size() < 2) break;
      ByteVector stamp(16, 0);
      stamp[0] = 0xE0;
      mvra::StoreBe32(&stamp[4], FarTimeValue(rng));
      Insert(s, at[1 + rng.Below(static_cast<std::uint32_t>(at.size() - 1))], stamp);
    }
  }
  if (chosen & kZeroRuns) {
    const std::vector<std::size_t> items = RecordOffsets(s, true);
    for (std::uint32_t k = 0, n = 1 + rng.Below(8); k < n && !items.empty(); ++k) {
      // Byte 1 of an item is its run length. Overwriting it moves nothing, so the offsets stay
      // valid through the loop, and an item may be picked twice.
      s[items[rng.Below(static_cast<std::uint32_t>(items.size()))] + 1] = 0;
    }
  }
}

void MutateDay24(Day24Stream& d, const Day24Options& options, Random& rng, std::uint32_t chosen) {
  ByteVector& s = d.bytes;
  std::vector<std::size_t> groups;
  for (const Day24Group& g : d.groups) groups.push_back(g.offset);
  const std::size_t head = 4 + (options.extra_block ? 16 : 0);
  // Applies an edit at `at` and moves the group offsets after it.
  auto edit = [&](std::size_t at, std::ptrdiff_t delta) {
    for (std::size_t& g : groups) {
      // Only groups that start after the edit move: with groups at 0 and 200, dropping 8 bytes at
      // 20 leaves them at 0 and 192. Without this, later picks would land in the wrong place.
      if (g > at) g = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(g) + delta);
    }
  };
  auto pick = [&] { return groups[rng.Below(static_cast<std::uint32_t>(groups.size()))]; };
  if ((chosen & kDroppedRecord) && !groups.empty()) {
    const std::size_t car = pick() + head + 16;
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(car), s.begin() + static_cast<std::ptrdiff_t>(car + 8));
    edit(car, -8);
  }
  if ((chosen & kFarStamp) && !groups.empty()) {
    const std::size_t data = pick() + head + 32;
    Insert(s, data, Interleaved(0x60, FarTimeValue(rng)));
    edit(data, 8);
  }
  if ((chosen & kOddMarkers) && !groups.empty()) {
    // A stray byte and a marker: the marker and all after it are odd.
    const std::size_t data = pick() + head + 32 + 2 * rng.Below(4);
    const ByteVector stray = {0x01, 0x50, rng.Byte(), 0x51, rng.Byte()};
    Insert(s, data, stray);
    edit(data, 5);
  }
}

}  // namespace

HostileStream MakeHostileStream(StreamKind kind, std::uint64_t seed, std::uint32_t mask) {
  // The multiplier is odd, so distinct seeds stay distinct modulo 2^64; adding the kind gives the
  // three kinds different sequences for the same seed.
  Random rng(seed * 0x2545F4914F6CDD1Dull + static_cast<std::uint64_t>(kind));
  HostileStream h;
  const std::uint32_t candidates =
      mask & (kind == StreamKind::kDay24 ? kDay24Mutations : kSpeedMutations);
  std::vector<std::uint32_t> bits;
  for (std::uint32_t b = 1; b <= kDroppedRecord; b <<= 1) {
    if (candidates & b) bits.push_back(b);
  }
  // Only the full mask can yield a well-formed stream by chance. A narrower mask with a usable bit
  // gets at least one mutation, and no draw is spent here.
  const bool well_formed = bits.empty() || (mask == kAllMutations && rng.OneIn(8));
  std::uint32_t chosen = 0;
  if (!well_formed) {
    for (std::uint32_t k = 0, n = 1 + rng.Below(3); k < n; ++k) {
      // Picks may repeat, so three draws can leave just one or two distinct bits.
      chosen |= bits[rng.Below(static_cast<std::uint32_t>(bits.size()))];
    }
  }

  Profile p = BaseProfile(rng, chosen);
  if (chosen & kAbsurdCodes) {
    for (Operation& op : p.operations) {
      // The first operation is changed without a draw, so the mutation shows even in a profile
      // with one operation.
      if (&op == &p.operations.front() || rng.OneIn(2)) op.driver_code = 0xFFFFFFFFu;
      // The largest sum is 4126531839, which still fits 32 bits.
      if (rng.OneIn(3)) op.car_code = 100000000u + rng.Below(0xF0000000u);
    }
  }

  if (kind == StreamKind::kDay24) {
    Day24Options options;
    options.extra_block = rng.OneIn(2);
    options.fill_bytes = rng.OneIn(2) ? 4 * rng.Below(16) : 0;
    options.split_at_midnight = rng.OneIn(2);
    options.first_marker = static_cast<std::uint16_t>(rng.Below(0x10000));
    Day24Stream d = EncodeDay24(p, options);
    // Needs the options used for encoding, since the extra block shifts the records inside a
    // group.
    MutateDay24(d, options, rng, chosen);
    h.bytes = std::move(d.bytes);
  } else {
    h.bytes = kind == StreamKind::kSpeed ? EncodeSpeedStream(p) : EncodeEngineStream(p);
    MutateSpeed(h.bytes, rng, chosen);
  }

  if (chosen & kGarbage) {
    for (std::uint32_t k = 0, n = 1 + rng.Below(6); k < n && !h.bytes.empty(); ++k) {
      const std::size_t at = rng.Below(static_cast<std::uint32_t>(h.bytes.size()));
      if (rng.OneIn(2)) {
        h.bytes[at] = rng.Byte();
      } else {
        // One to three bytes are never a whole 4-byte item, so what follows loses its alignment.
        ByteVector junk(1 + rng.Below(3));
        for (std::uint8_t& b : junk) b = rng.Byte();
        Insert(h.bytes, at, junk);
      }
    }
  }
  if ((chosen & kTruncate) && h.bytes.size() > 8) {
    // Drop the end mark and cut inside the records before it.
    const std::size_t cut = 4 + 1 + rng.Below(static_cast<std::uint32_t>(std::min<std::size_t>(31, h.bytes.size() - 8)));
    // The cut is 5 to 35 bytes and at most the size less 4: a 9-byte stream loses 5 and keeps 4.
    h.bytes.erase(h.bytes.end() - static_cast<std::ptrdiff_t>(cut), h.bytes.end());
  }
  if (chosen & kTiny) {
    static constexpr std::uint8_t kTinyBytes[] = {0xF0, 0x00, 0xE0, 0x10, 0x50, 0x51, 0x60, 0xFF};
    h.bytes.resize(1 + rng.Below(3));
    // The index range must match the table's eight entries. Every byte is rewritten, so nothing of
    // the earlier content survives.
    for (std::uint8_t& b : h.bytes) b = rng.OneIn(2) ? kTinyBytes[rng.Below(8)] : rng.Byte();
  }

  h.applied = chosen;
  // The bound must equal the number of names; several bits read like "far-stamp,garbage".
  for (std::uint32_t i = 0; i < 9; ++i) {
    if (chosen & (1u << i)) {
      if (!h.what.empty()) h.what += ",";
      h.what += kMutationNames[i];
    }
  }
  if (h.what.empty()) h.what = "well-formed";
  return h;
}

}  // namespace sim
