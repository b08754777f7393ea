// The record file container: the one layout shared by operation record
// files, 24-hour record files and their companion ".org" files.
//
//   [48-byte file header][data part][option part (record files only)]
//
// The data part starts with a table of five 16-byte section entries
// (offsets counted from the data part's start), then the management block
// at 80 and every other present section in entry order, each starting at
// the next multiple of 16 and padded with zeros up to it. The option part
// is a 16-byte option header, the 356-byte basic-info record (numbers
// big-endian) and, as the import writes it, 12 zero bytes.
//
// Writing is whole or nothing: a file is written beside its target under
// a temporary name, flushed, and then moved into place, so that the path
// holds either its former contents or the complete new file.
//
// Reading treats every file as untrusted: each offset and size is checked
// against the bytes really in the file before anything is allocated.
#ifndef MVRA_RECORD_RECORD_FILE_H_
#define MVRA_RECORD_RECORD_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/status.h"
#include "mvra.h"
#include "platform/platform.h"
#include "record/record_header.h"

namespace mvra {

enum RecordSection : int {
  kSectionMgmt = 0,    // the card's management block as read
  kSectionSpeed = 1,   // speed-data stream (packets merged)
  kSectionEngine = 2,  // engine-data stream
  kSectionEvents = 3,  // 16-byte event records
  kSection24H = 4,     // 24-hour data, or one day entry of it
};

enum class RecordFileKind {
  kOperation,  // sections 0-3, option part of kind 1
  kDay24,      // sections 0 and 4, option part of kind 0
  kCompanion,  // sections 0-4, no option part; event entry flagged 1
};

// Where everything of a file lies, computed from the section sizes.
struct RecordFileLayout {
  std::uint32_t offset[kSectionCount];  // from the data part's start; 0 when absent
  std::uint32_t size[kSectionCount];
  std::uint32_t data_size;      // S: end of the last section's padding
  std::uint32_t option_offset;  // file offset 48 + S, or 0 without option part
  std::uint32_t option_size;    // 384, or 0
  std::uint64_t file_size;
};

// Lays out sections of the given sizes (0: absent). Returns false when the
// file would not be addressable with 32-bit offsets.
[[nodiscard]] bool MakeRecordFileLayout(std::span<const std::uint32_t, kSectionCount> sizes,
                                        bool with_option, RecordFileLayout* layout);

// What a file is made of.
struct RecordFileContents {
  RecordFileKind kind = RecordFileKind::kOperation;
  std::uint32_t read_time = 0;  // lReadTime, the import time
  // Section bytes; an empty span is an absent section. Sections the kind
  // does not carry are left out whatever is given.
  Bytes section[kSectionCount];
  // The card file's stamp word for entries 1-4, the four bytes as they are
  // to stand in the file. Entry 0 always carries bytes 16-19 of the
  // management block.
  std::array<std::uint8_t, 4> stamp[kSectionCount] = {};
  // Host-order basic info for the option part (kOperation and kDay24;
  // null writes a zero record).
  const OptData_BasicInfo* basic_info = nullptr;
};

enum class WriteMode {
  kReplace,    // an existing file of the name is replaced (companion files)
  kCreateNew,  // an existing file of the name is an error (record files)
};

// The four bytes of a stamp word kept in card byte order in a 32-bit
// integer (as the card file records keep it).
std::array<std::uint8_t, 4> StampBytes(std::uint32_t card_order_stamp);

// Writes the file at `path`. Returns 0; 3001 when the name exists
// (kCreateNew) or the file cannot be created or moved into place; 3002
// when a write or flush fails or the file would exceed 32-bit offsets.
// On failure the path is as it was.
//
// `folder`: whether the write flushes the folder after the move, or leaves
// that to the caller, which writes several files into it and flushes it
// once before anything relies on them (see WriteFileWhole).
enum class FolderFlush { kNow, kByCaller };
[[nodiscard]] Status WriteRecordFile(const std::string& path, const RecordFileContents& contents,
                                     WriteMode mode, FolderFlush folder = FolderFlush::kNow);

// The same file built in memory.
[[nodiscard]] Status BuildRecordFile(const RecordFileContents& contents, ByteBuffer* image);

// ---- Whole-or-nothing file writing ----------------------------------------

enum class WriteFailure {
  kNone,
  kExists,  // kCreateNew and the target exists
  kCreate,  // the temporary file cannot be created
  kWrite,   // a piece was not written whole, or the flush failed
  kPlace,   // the finished file cannot be moved onto the target
};

struct WriteOutcome {
  WriteFailure failure = WriteFailure::kNone;
  int piece = 0;  // with kWrite: 1-based number of the failing piece (0: flush)
  bool ok() const { return failure == WriteFailure::kNone; }
};

// Writes the pieces one after another to "<path>.tmp", flushes it, moves
// it onto `path` and flushes the folder (with kByCaller, the caller
// flushes the folder before the file's name must survive a crash). On
// failure the temporary file is removed and `path` keeps its former
// contents. A temporary file left by a writer that never finished is
// removed first; while another writer holds it open the write fails
// (kCreate).
[[nodiscard]] WriteOutcome WriteFileWhole(const std::string& path, std::span<const Bytes> pieces,
                                          WriteMode mode, FolderFlush folder = FolderFlush::kNow);

// Lays a header as read (`raw`) out afresh for a file rewritten as its
// data part of `data_size` bytes at 48 and an option part of
// `option_size` bytes right behind it; every other byte stays as read.
// Returns false when such a file would not be addressable with 32-bit
// offsets.
[[nodiscard]] bool SetRewrittenLayout(std::span<std::uint8_t, kFileHeaderSize> raw,
                                      std::uint32_t data_size, std::uint32_t option_size);

// The folder part of a path (up to its last '\' or '/' at a character
// boundary), "." when none.
std::string FolderOf(const std::string& path);

// ---- Reading -----------------------------------------------------------------

struct SectionEntry {
  std::uint32_t offset;
  std::uint32_t size;
  std::array<std::uint8_t, 4> stamp;
  std::uint8_t flag;
};

void ParseSectionTable(std::span<const std::uint8_t, kSectionTableSize> raw,
                       SectionEntry table[kSectionCount]);

// An open record file whose real size is known, so that every read can be
// checked before it is attempted.
class RecordFileReader {
 public:
  // Opens an existing file for reading. Returns 0 or 3004.
  [[nodiscard]] Status Open(const std::string& path, platform::Share share);
  void Close() { file_.reset(); }
  std::uint64_t file_size() const { return size_; }

  // True when [offset, offset + size) lies within the file.
  bool Contains(std::uint64_t offset, std::uint64_t size) const {
    return offset <= size_ && size <= size_ - offset;
  }
  // Fills `out` from file offset `offset`. Returns 0, or 3003 when the
  // range is not wholly in the file or the read comes up short.
  [[nodiscard]] Status ReadAt(std::uint64_t offset, MutableBytes out);

  // Reads and parses the 48-byte file header, keeping its bytes in `raw`
  // (a rewrite starts from them). Returns 0 or 3003.
  [[nodiscard]] Status ReadHeader(std::span<std::uint8_t, kFileHeaderSize> raw,
                                  RecordFileHeader* header);
  [[nodiscard]] Status ReadHeader(RecordFileHeader* header);

  // Reads and parses the section table at the header's data part offset.
  // Returns 0 or 3003; with 3003, Contains(header.data_offset, 0) tells
  // an offset past the end from a table cut short.
  [[nodiscard]] Status ReadSectionTable(const RecordFileHeader& header,
                                        SectionEntry table[kSectionCount]);

  // Reads the option part the header names into `part`. Returns 0; 3701
  // when the file has none; 3003 when it is not wholly in the file (then
  // nothing is allocated) or the read fails; 9030. On failure `part` is
  // empty.
  [[nodiscard]] Status ReadOptionPart(const RecordFileHeader& header, ByteBuffer* part);

 private:
  std::unique_ptr<platform::File> file_;
  std::uint64_t size_ = 0;
};

// A whole record file checked and cut into its parts.
struct RecordFileView {
  RecordFileHeader header;
  SectionEntry entry[kSectionCount];
  Bytes section[kSectionCount];  // empty when absent
  Bytes option_part;             // empty without option part
  Bytes basic_info;              // within option_part; empty without one
};

// Checks an image: the header and section table are present and every
// present section, the option part and its basic-info record lie within
// the image. Returns 0, or 3003 naming nothing further.
[[nodiscard]] Status ParseRecordFile(Bytes image, RecordFileView* view);

// The file header and option part of a record file, read through a handle
// of their own: looking into a file this way leaves the option data the
// application holds alone.
struct OptionPartOf {
  RecordFileHeader header;
  std::uint64_t file_size = 0;
  ByteBuffer part;  // the option part as stored; empty on failure
};

// Returns 0; 3004 when the file cannot be opened, 3003 when its header or
// option part is not wholly in it, 3701 when it has no option part, 9030.
[[nodiscard]] Status ReadOptionPartOf(const std::string& path, OptionPartOf* out);

// Reads and parses a whole file. Returns 0, 3004, 3003 or 9030.
[[nodiscard]] Status ReadRecordFile(const std::string& path, ByteBuffer* image,
                                    RecordFileView* view);

}  // namespace mvra

#endif  // MVRA_RECORD_RECORD_FILE_H_
