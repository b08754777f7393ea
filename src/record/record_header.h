// The fixed parts of a record file that say what it holds: the 48-byte
// file header and the option part with the basic-info record. Pure
// functions over bytes already read, so that the library's store and the
// application tell an operation and an edited copy by one rule.
#ifndef MVRA_RECORD_RECORD_HEADER_H_
#define MVRA_RECORD_RECORD_HEADER_H_

#include <cstdint>
#include <span>

#include "base/bytes.h"

namespace mvra {

inline constexpr std::uint32_t kFileHeaderSize = 48;
inline constexpr std::uint32_t kDataPartOffset = 48;
inline constexpr int kSectionCount = 5;
inline constexpr std::uint32_t kSectionEntrySize = 16;
inline constexpr std::uint32_t kSectionTableSize = kSectionCount * kSectionEntrySize;  // 80
inline constexpr std::uint32_t kSectionAlign = 16;
inline constexpr std::uint32_t kOptionHeaderSize = 16;
inline constexpr std::uint32_t kRecordBasicInfoSize = 356;
inline constexpr std::uint32_t kImportedOptionSize = 384;   // header, record, 12 zeros
inline constexpr std::uint32_t kRewrittenOptionSize = 372;  // header and record only
inline constexpr std::uint32_t kNoOffset = 0xFFFFFFFF;      // "absent" in older files
inline constexpr char kModelString[8] = {'M', 'V', 'R', '-', 'A', ' ', ' ', ' '};

// File header fields (big-endian).
inline constexpr std::uint32_t kHdrDataOffset = 16;
inline constexpr std::uint32_t kHdrDataSize = 20;
inline constexpr std::uint32_t kHdrReadTime = 24;
inline constexpr std::uint32_t kHdrOptionOffset = 32;
inline constexpr std::uint32_t kHdrOptionSize = 36;
inline constexpr std::uint32_t kHdrReadTime2 = 40;

// Option header fields.
inline constexpr std::uint32_t kOptBasicInfoOffset = 0;
inline constexpr std::uint32_t kOptBasicInfoSize = 4;
inline constexpr std::uint32_t kOptStampTime = 8;
inline constexpr std::uint32_t kOptRecKind = 12;

// cRecKind values.
inline constexpr std::uint8_t kRecKindDay24 = 0;
inline constexpr std::uint8_t kRecKindOperation = 1;

struct RecordFileHeader {
  std::uint32_t data_offset;
  std::uint32_t data_size;
  std::uint32_t read_time;
  std::uint32_t option_offset;
  std::uint32_t option_size;
  std::uint32_t read_time2;

  // The one test of whether a file has an option part. A companion file
  // says "none" with an offset of 0, files of older writers with the
  // no-offset marker; a size of 0 holds nothing either.
  bool has_option_part() const {
    return option_offset != 0 && option_offset != kNoOffset && option_size != 0;
  }
};

RecordFileHeader ParseFileHeader(std::span<const std::uint8_t, kFileHeaderSize> raw);

// What a record file claims to hold, from its option part.
struct RecordClaim {
  std::uint8_t kind = 0;         // cRecKind: kRecKindOperation or kRecKindDay24
  std::uint32_t start_time = 0;  // the basic info's lRecStartTime
  std::int32_t driver_code = 0;  // the basic info's lDriverCode
  std::int32_t car_code = 0;     // the basic info's lCarCode
  std::uint32_t stamp = 0;       // the option header's lStampTime
  bool as_imported = false;      // OptionPartAsImported
};

// True when a record file's option part is exactly as an import writes it:
// header option size 384, data part at 48 with the option part right after
// it and ending the file (of `file_size` bytes), import time twice the
// same, option header 16/356 with the import time as its stamp and zero
// reserved bytes, the record's lReadTime the import time, 12 zero bytes at
// the end. MVRA_OptionDataWrite leaves a part of 372 bytes (and a new
// stamp when the basic info was set); a part that differs in any way has
// been rewritten or made elsewhere and may hold what a person typed.
bool OptionPartAsImported(const RecordFileHeader& header, std::uint64_t file_size, Bytes part);

// Reads the claim of a file from its header, size and option part as
// stored. False when the part is too short to hold a basic-info record.
bool ReadRecordClaim(const RecordFileHeader& header, std::uint64_t file_size, Bytes part,
                     RecordClaim* claim);

}  // namespace mvra

#endif  // MVRA_RECORD_RECORD_HEADER_H_
