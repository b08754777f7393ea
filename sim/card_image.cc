#include "card_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/bytes.h"

namespace sim {
namespace {

// Even an empty file takes one block: 0 gives 8192, and 8193 gives 16384.
std::uint32_t RoundToBlocks(std::uint64_t n) {
  const std::uint64_t blocks = std::max<std::uint64_t>(1, (n + kBlockSize - 1) / kBlockSize);
  return static_cast<std::uint32_t>(blocks * kBlockSize);
}

// The modulo keeps the low eight digits, all the field has room for: 123 gives "00000123",
// 123456789 gives "23456789".
std::string EightDigits(std::uint32_t code) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(code % 100000000u));
  return digits;
}

// The latest operations of `profile` whose 24-hour stream fits the area.
// Each operation's groups take the same bytes wherever it stands.
Profile LatestDay24(const Profile& profile, const Day24Options& options) {
  Profile latest;
  std::size_t bytes = sizeof kEndMark;
  std::size_t first = profile.operations.size();
  while (first > 0) {
    Profile one;
    one.operations.push_back(profile.operations[first - 1]);
    const std::size_t more = EncodeDay24(one, options).bytes.size() - sizeof kEndMark;
    if (bytes + more > kDay24AreaSize) break;
    bytes += more;
    --first;
  }
  latest.operations.assign(profile.operations.begin() + static_cast<std::ptrdiff_t>(first),
                           profile.operations.end());
  return latest;
}

}  // namespace

std::string InstallFile::FolderName() const {
  char name[32];
  std::snprintf(name, sizeof name, "%s.%02u%u", base.c_str(), static_cast<unsigned>(number),
                static_cast<unsigned>(variant));
  return name;
}

// An eight-letter base, two digits and a one-digit variant fill the 11 characters of a directory
// name exactly. Bytes() also seeds the body from this name.
std::string InstallFile::CardName() const {
  char name[32];
  std::snprintf(name, sizeof name, "%s%02u%u", base.c_str(), static_cast<unsigned>(number),
                static_cast<unsigned>(variant));
  return name;
}

// `number` matters only for the kFileUserAppl9 base, where 0 to 6 count up from that row; the
// other bases match by name alone. AddFile takes the -1 of an unknown file as a request for the
// next free slot.
int InstallFile::Row() const {
  for (int row = mvra::kFileFirstInstall; row < mvra::kFileUserAppl9; ++row) {
    if (base == mvra::kKnownCardFiles[row].base) return row;
  }
  if (base == mvra::kKnownCardFiles[mvra::kFileUserAppl9].base && number <= 6) {
    return mvra::kFileUserAppl9 + static_cast<int>(number);
  }
  return -1;
}

ByteVector InstallFile::Bytes() const {
  ByteVector out(std::max<std::uint32_t>(size, 512), 0);
  std::memcpy(out.data(), base.data(), std::min<std::size_t>(base.size(), 8));
  mvra::StoreBe32(&out[8], size);
  mvra::StoreBe32(&out[20], stamp);
  // Stamp, size and card name alone seed the body, so equal install files give equal bytes on
  // every run.
  std::uint32_t x = stamp ^ size;
  for (char c : CardName()) x = x * 31 + static_cast<unsigned char>(c);
  for (std::size_t i = 512; i < out.size(); ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<std::uint8_t>(x >> 16);
  }
  return out;
}

CardImage::CardImage() : mgmt_(kMgmtSize, 0) {}

void CardImage::SetHead(std::uint32_t driver_code, std::uint32_t layout_stamp, bool magic) {
  std::memset(mgmt_.data(), 0, 8);
  if (magic) std::memcpy(mgmt_.data(), mvra::kMgmtMagic, sizeof mvra::kMgmtMagic);
  SetDriverDigits(EightDigits(driver_code));
  mvra::StoreBe32(&mgmt_[mvra::kMgmtStampOffset], layout_stamp);
}

// Shorter input leaves zero bytes after it, longer input is cut at eight. Call this after SetHead,
// which writes the same bytes.
void CardImage::SetDriverDigits(const std::string& eight) {
  std::memset(&mgmt_[mvra::kMgmtDriverCodeOffset], 0, 8);
  std::memcpy(&mgmt_[mvra::kMgmtDriverCodeOffset], eight.data(),
              std::min<std::size_t>(eight.size(), 8));
}

std::uint32_t CardImage::AddFile(const CardFile& file) {
  const std::uint32_t start = next_;
  const std::uint32_t area =
      RoundToBlocks(std::max<std::uint64_t>(file.area_size, file.data.size()));
  // The end is inclusive: 10000 bytes at 0x82000 take two blocks, so the end is 0x85FFF and the
  // next area starts at 0x86000.
  const std::uint32_t end = start + area - 1;
  int slot = file.slot;
  if (slot < 0) slot = next_free_slot_++;
  // A slot beyond the parsed directory gets no entry, though its area and data are still placed.
  if (slot < mvra::kDirSlotsParsed) {
    std::uint8_t* s =
        &mgmt_[mvra::kDirOffset + mvra::kDirSlotSize * static_cast<std::size_t>(slot)];
    std::memset(s, 0, mvra::kDirSlotSize);
    std::memcpy(s, file.name.data(), std::min<std::size_t>(file.name.size(), mvra::kSlotNameSize));
    mvra::StoreBe32(s + mvra::kSlotStampOffset, file.stamp);
    mvra::StoreBe32(s + mvra::kSlotStartOffset, start);
    mvra::StoreBe32(s + mvra::kSlotEndOffset, end);
  }
  areas_.push_back(Area{file.name, slot, start, end, static_cast<std::uint32_t>(file.data.size())});
  // Without data the area is only reserved and keeps its erased fill.
  if (!file.data.empty()) regions_.push_back(Region{start, file.data});
  next_ = end + 1;
  return start;
}

// Order matters: a poke covers files added before it, and a file added later covers the poke.
void CardImage::Poke(std::uint32_t address, const ByteVector& bytes) {
  regions_.push_back(Region{address, bytes});
}

// Drops earlier files and pokes as well. The fill then ends one block past the layout's end, and
// the bytes above it read as 0x00.
void CardImage::Blank() {
  has_mgmt_ = false;
  areas_.clear();
  regions_.clear();
  next_ = kFirstArea;
  erased_end_ = kLayoutEnd + kBlockSize;
}

// Zero in erased_end_ means "not set"; the end then follows next_, so it moves up as files are
// added.
std::uint64_t CardImage::ErasedEnd() const {
  if (erased_end_ != 0) return std::min<std::uint64_t>(erased_end_, kCardSize);
  return std::max<std::uint64_t>(next_, kStandardErasedEnd);
}

// The first area added under the name wins. The pointer is into areas_, so a later AddFile or
// Blank can invalidate it.
const CardImage::Area* CardImage::FindArea(const std::string& name) const {
  for (const Area& a : areas_) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

ByteVector CardImage::Read(std::uint64_t address, std::uint32_t length) const {
  ByteVector out(length, 0);
  const std::uint64_t end = address + length;
  const std::uint64_t erased = ErasedEnd();
  for (std::uint64_t a = address; a < std::min(end, erased); ++a) out[a - address] = 0xFF;
  // Copies just the overlap. For 100 bytes at 0x82000 and a read of 16 from 0x82010, bytes 16 to
  // 31 are taken; without an overlap lo is not below hi and the loop does not run.
  auto overlay = [&](std::uint64_t at, const ByteVector& bytes) {
    const std::uint64_t lo = std::max(at, address);
    const std::uint64_t hi = std::min(at + bytes.size(), end);
    for (std::uint64_t a = lo; a < hi; ++a) out[a - address] = bytes[a - at];
  };
  if (has_mgmt_) overlay(kMgmtAddress, mgmt_);
  for (const Region& r : regions_) overlay(r.address, r.bytes);
  return out;
}

bool CardImage::StreamTo(const PutBytes& put) const {
  const std::uint64_t erased = ErasedEnd();
  const ByteVector ff(1 << 20, 0xFF);
  for (std::uint64_t a = 0; a < erased; a += ff.size()) {
    if (!put(a, std::span(ff).first(
                    static_cast<std::size_t>(std::min<std::uint64_t>(ff.size(), erased - a))))) {
      return false;
    }
  }
  if (has_mgmt_ && !put(kMgmtAddress, mgmt_)) return false;
  for (const Region& r : regions_) {
    if (!put(r.address, r.bytes)) return false;
  }
  const std::uint8_t last = 0x00;
  if (erased < kCardSize && !put(kCardSize - 1, std::span(&last, 1))) return false;  // sparse above
  return true;
}

bool CardImage::SaveTo(const std::string& path) const {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  const bool whole = StreamTo([&](std::uint64_t at, std::span<const std::uint8_t> bytes) {
    f.seekp(static_cast<std::streamoff>(at));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
  });
  f.flush();
  return whole && static_cast<bool>(f);
}

ByteVector MakePacketFile(const ByteVector& stream, std::uint32_t body, bool separators,
                          bool strays) {
  // At least 1, or the loop below would never advance; at most 0xFFFF - 17, so that the length
  // field, n + 17, fits 16 bits.
  body = std::clamp<std::uint32_t>(body, 1, 0xFFFF - 17);
  ByteVector out;
  std::uint32_t sequence = 0;
  auto packet = [&](std::uint16_t kind, const std::uint8_t* data, std::size_t n) {
    if (separators && !out.empty()) out.insert(out.end(), {0x81, 0x82, 0x83, 0x84});
    const std::size_t at = out.size();
    out.resize(at + 18 + n + 1, 0);
    // For n = 1000 the field holds 1017: kind 2, head 14, data 1000, check 1. With the field
    // itself the packet takes 1019 bytes.
    mvra::StoreBe16(&out[at], static_cast<std::uint16_t>(n + 17));
    mvra::StoreBe16(&out[at + 2], kind);
    mvra::StoreBe32(&out[at + 4], sequence++);
    std::uint8_t check = 0;
    for (std::size_t i = 0; i < n; ++i) {
      out[at + 18 + i] = data[i];
      check = static_cast<std::uint8_t>(check + data[i]);
    }
    out[at + 18 + n] = check;
  };
  const ByteVector junk(40, 0x77);
  if (strays) packet(0xFE06, junk.data(), junk.size());  // before any FE05: skipped
  for (std::size_t off = 0; off < stream.size(); off += body) {
    const std::size_t n = std::min<std::size_t>(body, stream.size() - off);
    packet(off == 0 ? 0xFE05 : 0xFE06, &stream[off], n);
    if (strays && off == 0) packet(0xFE01, junk.data(), junk.size());  // another kind
  }
  return out;
}

CardImage MakeRecorderCard(const Profile& profile, const RecorderCardOptions& o) {
  CardImage img;
  std::uint32_t driver = o.driver_code;
  if (driver == 0xFFFFFFFFu) {
    driver = profile.operations.empty() ? 0 : profile.operations.front().driver_code;
  }
  img.SetHead(driver, o.layout_stamp, o.magic);

  ByteVector speed = EncodeSpeedStream(profile);
  speed.erase(speed.end() - 4, speed.end());  // the erased space after the data ends the stream
  // Split at a record boundary so that the merged stream reads on.
  std::size_t cut = speed.size();
  if (o.packet_bytes >= speed.size()) {
    cut = 0;
  } else if (o.packet_bytes != 0) {
    const std::size_t want = speed.size() - o.packet_bytes;
    std::size_t at = 0;
    while (true) {
      const std::size_t next = at + (speed[at] == 0xF0 ? 32 : speed[at] == 0xE0 ? 16 : 4);
      if (next > want) break;
      at = next;
    }
    cut = at;
  }
  const ByteVector head(speed.begin(), speed.begin() + static_cast<std::ptrdiff_t>(cut));
  const ByteVector tail(speed.begin() + static_cast<std::ptrdiff_t>(cut), speed.end());

  // The recorder's data files, each in the slot of its row.
  auto add = [&](int row, const ByteVector& data, std::uint32_t area_size) {
    img.AddFile({mvra::kKnownCardFiles[row].name, data, area_size, o.layout_stamp, row});
  };
  if (o.with_speed) add(mvra::kFileSpdDat, head, kSpeedAreaSize);
  if (o.with_24h) {
    add(mvra::kFile24H, EncodeDay24(o.day24_latest_only ? LatestDay24(profile, o.day24) : profile,
                                    o.day24).bytes,
        kDay24AreaSize);
  }
  if (o.packet_bytes != 0) {
    const ByteVector packets =
        MakePacketFile(tail, o.packet_body, o.packet_separators, o.packet_strays);
    add(mvra::kFileDat001, packets, static_cast<std::uint32_t>(packets.size() + 4));
  }
  if (o.with_engine) {
    const ByteVector engine = EncodeEngineStream(profile);
    add(mvra::kFileEngDat, engine, static_cast<std::uint32_t>(engine.size() + 4));
  }
  if (!o.event_records.empty()) {
    add(mvra::kFileEveReco, o.event_records,
        static_cast<std::uint32_t>(o.event_records.size() + 16));
  }
  for (const InstallFile& f : o.installs) {
    img.AddFile({f.CardName(), f.Bytes(), f.size, f.stamp, f.Row()});
  }
  if (o.erase_whole_card) img.SetErasedEnd(kCardSize);
  return img;
}

ByteVector MakeSavedDataFile(const ByteVector& speed, const ByteVector& engine,
                             std::uint32_t speed_stamp, std::uint32_t engine_stamp) {
  // Laid out whole, then filled: the header, the speed data, the engine data.
  ByteVector out(256 + speed.size() + engine.size(), 0);
  mvra::StoreBe32(&out[0], 256);
  mvra::StoreBe32(&out[4], static_cast<std::uint32_t>(speed.size()));
  mvra::StoreBe32(&out[8], speed_stamp);
  // The engine data follows the speed data directly, so 1000 speed bytes put it at 1256.
  mvra::StoreBe32(&out[16], static_cast<std::uint32_t>(256 + speed.size()));
  mvra::StoreBe32(&out[20], static_cast<std::uint32_t>(engine.size()));
  mvra::StoreBe32(&out[24], engine_stamp);
  std::copy(speed.begin(), speed.end(), out.begin() + 256);
  std::copy(engine.begin(), engine.end(), out.begin() + 256 + speed.size());
  return out;
}

bool WriteFileBytes(const std::string& path, const ByteVector& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  f.flush();
  return static_cast<bool>(f);
}

}  // namespace sim
