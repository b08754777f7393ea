// Whole SD card images in the recorder's layout, and the files a recorder
// or its PC tools leave beside them (install files, saved data files).
//
// Card layout (big-endian), the library's own (card/layout.h): management
// block of 8192 bytes at 0x80000: "MVRSDCAD", the driver code as eight
// ASCII digits, the layout stamp (UTC seconds + 32400) at 16, directory
// slots of 32 bytes from offset 32 (name, zero-padded to 11 bytes; stamp at
// 12; start at 16; end, inclusive, at 20). File areas from 0x82000, each on
// 8192-byte blocks; erased space is 0xFF.
// The image is larger than the 64 MiB the layout uses, like a real card (a
// full rewrite erases one block past the layout's end).
#ifndef MVRA_SIM_CARD_IMAGE_H_
#define MVRA_SIM_CARD_IMAGE_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "card/layout.h"
#include "profile.h"
#include "streams.h"

namespace sim {

using mvra::kMgmtAddress;
using mvra::kMgmtSize;
inline constexpr std::uint32_t kFirstArea = mvra::kFirstAreaAddress;
inline constexpr std::uint32_t kLayoutEnd = mvra::kCardAreaEnd;  // 64 MiB
inline constexpr std::uint32_t kBlockSize = mvra::kCardBlockSize;
// DIGI_SPDDAT (10 MiB) and DIGI_24H001 (512 KiB) as the layout gives them.
inline constexpr std::uint32_t kSpeedAreaSize = mvra::kKnownCardFiles[mvra::kFileSpdDat].plan;
inline constexpr std::uint32_t kDay24AreaSize = mvra::kKnownCardFiles[mvra::kFile24H].plan;
inline constexpr std::uint64_t kCardSize = 128ull << 20;  // the image file's size
// What the library's own layout erases and fills: SPDDAT and 24H001.
inline constexpr std::uint32_t kStandardErasedEnd = mvra::kStandardLayoutEnd;

// An install file (recorder program, font, user application): a 512-byte
// header (base name at 0, total size at 8, stamp at 20, big-endian) and a
// deterministic body. Named "NRMFIRMA.008" in the PC's Ins_File folder and
// "NRMFIRMA008" on the card.
struct InstallFile {
  std::string base;         // NRMFIRMA, BOT2FIRM, BOT1FIRM, DIGIFIRM, LCD_FONT, USERAPPL
  std::uint32_t number = 0; // two digits: 00, or 01-06 for the USERAPPL rows 11-16
  std::uint32_t variant = 8;
  std::uint32_t size = 10000;  // total bytes, header included (at least 512)
  std::uint32_t stamp = 0x20230101;

  std::string FolderName() const;  // "%s.%02d%d"
  std::string CardName() const;    // "%s%02d%d"
  int Row() const;                 // its directory slot (5-16), -1 if unknown
  ByteVector Bytes() const;
};

// One file of the directory.
struct CardFile {
  std::string name;             // at most 11 characters
  ByteVector data;              // written from the area's start
  std::uint32_t area_size = 0;  // 0: the data's size; rounded up to 8192
  std::uint32_t stamp = 0;
  int slot = -1;                // directory slot; -1: the next free one from 17
};

// A card under construction: a management block, files laid out one after
// the other from 0x82000, and any raw writes on top.
class CardImage {
 public:
  CardImage();

  // The management block's head. `magic` false writes eight zero bytes.
  void SetHead(std::uint32_t driver_code, std::uint32_t layout_stamp, bool magic = true);
  // Writes the eight code bytes as given (e.g. spaces, for odd cards).
  void SetDriverDigits(const std::string& eight);
  // Lays `file` out after the previous area; returns its start address.
  std::uint32_t AddFile(const CardFile& file);
  // Raw bytes at a card address, written over whatever lies there.
  void Poke(std::uint32_t address, const ByteVector& bytes);
  // Bytes up to this address read as 0xFF (erased); above it the image file
  // is sparse and reads as 0x00. Defaults to the end of the last area, at
  // least kStandardErasedEnd. `Blank()` and full erasure use kCardSize.
  void SetErasedEnd(std::uint64_t end) { erased_end_ = end; }
  // Leaves no management block at all: every byte 0xFF.
  void Blank();

  // The card's bytes at [address, address + length).
  ByteVector Read(std::uint64_t address, std::uint32_t length) const;
  // Writes the image (kCardSize bytes, sparse above the erased end).
  [[nodiscard]] bool SaveTo(const std::string& path) const;
  // The same image as a stream of pieces, each put at its offset in the
  // image file (rising offsets for the erased part, then the block and
  // the areas over it); stops at the first piece `put` refuses. For a
  // writer of the caller's that never holds the image whole.
  using PutBytes = std::function<bool(std::uint64_t offset, std::span<const std::uint8_t> bytes)>;
  [[nodiscard]] bool StreamTo(const PutBytes& put) const;

  struct Area {
    std::string name;
    int slot;
    std::uint32_t start;
    std::uint32_t end;  // inclusive
    std::uint32_t data_size;
  };
  const std::vector<Area>& areas() const { return areas_; }
  const Area* FindArea(const std::string& name) const;

 private:
  struct Region {
    std::uint64_t address;
    ByteVector bytes;
  };
  std::uint64_t ErasedEnd() const;

  ByteVector mgmt_;
  bool has_mgmt_ = true;
  std::vector<Area> areas_;
  std::vector<Region> regions_;
  std::uint32_t next_ = kFirstArea;
  int next_free_slot_ = 17;
  std::uint64_t erased_end_ = 0;
};

// The card a recorder leaves after recording `profile`.
struct RecorderCardOptions {
  std::uint32_t driver_code = 0xFFFFFFFFu;   // default: the first operation's driver
  std::uint32_t layout_stamp = 1700000000u + 32400u;
  bool magic = true;
  bool with_speed = true;            // list DIGI_SPDDAT
  bool with_24h = true;              // DIGI_24H001
  Day24Options day24 = {};
  // The 24-hour stream holds only the latest operations that fit its area,
  // as a recorder keeps them; otherwise all of them, the area grown to fit.
  bool day24_latest_only = false;
  bool with_engine = true;           // DIGI_ENGDAT
  // Speed-stream bytes (at least; split at a record boundary) written as
  // packets of DIGI_DAT001 instead of DIGI_SPDDAT; 0: no packet file;
  // 0xFFFFFFFF: the whole stream.
  std::uint32_t packet_bytes = 0;
  std::uint32_t packet_body = 1000;  // most bytes of stream per packet
  bool packet_separators = true;     // 81 82 83 84 between packets
  bool packet_strays = false;        // an FE06 packet before the first FE05 and a
                                     // packet of another kind between, both skipped
  std::vector<InstallFile> installs = {};
  ByteVector event_records = {};        // EVE_RECODAT contents (empty: not listed)
  bool erase_whole_card = false;     // 0xFF over all 128 MiB (slow)
};
CardImage MakeRecorderCard(const Profile& profile, const RecorderCardOptions& options = {});

// Packets of DIGI_DAT001 carrying `stream`: each L (2), kind (2), 14 more
// head bytes, up to `body` bytes of the stream, a check byte; L counts the
// bytes after itself. The first packet has kind FE05, the others FE06.
ByteVector MakePacketFile(const ByteVector& stream, std::uint32_t body, bool separators,
                          bool strays);

// A saved data file: a 256-byte header (speed entry at 0: offset, size,
// stamp; engine entry at 16; big-endian) followed by both streams.
ByteVector MakeSavedDataFile(const ByteVector& speed, const ByteVector& engine,
                             std::uint32_t speed_stamp = 0, std::uint32_t engine_stamp = 0);

[[nodiscard]] bool WriteFileBytes(const std::string& path, const ByteVector& bytes);

}  // namespace sim

#endif  // MVRA_SIM_CARD_IMAGE_H_
