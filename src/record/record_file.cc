#include "record/record_file.h"

#include <cstring>

#include "base/path.h"
#include "record/basic_info.h"

namespace mvra {
namespace {

using platform::Access;
using platform::Disposition;
using platform::IoError;
using platform::Share;

// The padding pieces point into this array. A gap is at most 15 bytes, so it must hold at least
// that many.
constexpr std::uint8_t kZeros[kSectionAlign] = {};

// 33 becomes 48, and 48 stays 48. The sum is made in 64 bits so that range checks see a value past
// 32 bits instead of a wrapped one.
constexpr std::uint64_t RoundUp16(std::uint64_t n) { return (n + 15) & ~std::uint64_t{15}; }

// Compose treats a section that the kind does not carry as empty, so bytes a caller supplies for
// it are left out without an error.
bool Carries(RecordFileKind kind, int section) {
  switch (kind) {
    case RecordFileKind::kOperation:
      // Relies on the numeric order of the section constants.
      return section <= kSectionEvents;
    case RecordFileKind::kDay24:
      return section == kSectionMgmt || section == kSection24H;
    case RecordFileKind::kCompanion:
      return true;
  }
  return false;
}

// Everything a file is written from: the header and table, the option
// part, and the list of pieces in file order (bytes of the caller's
// sections are referenced, not copied).
struct FileImage {
  // The pieces point into head and option, so an image must not be copied or moved once Compose
  // has filled it.
  std::uint8_t head[kFileHeaderSize + kSectionTableSize] = {};
  std::uint8_t option[kImportedOptionSize] = {};
  // Room for the head, the option part and, per section, its bytes and its padding: the most that
  // Compose adds.
  Bytes pieces[2 + 2 * kSectionCount];
  std::size_t piece_count = 0;
  std::uint64_t size = 0;

  void Add(Bytes b) {
    if (!b.empty()) pieces[piece_count++] = b;
  }
};

// Sizes come first, then the layout, then the header and table that quote it, then the pieces. The
// pieces must follow the order and rounding of MakeRecordFileLayout, or the table would point at
// the wrong bytes.
[[nodiscard]] Status Compose(const RecordFileContents& c, FileImage* img) {
  std::uint32_t sizes[kSectionCount] = {};
  for (int i = 0; i < kSectionCount; ++i) {
    if (!Carries(c.kind, i)) continue;
    if (c.section[i].size() > 0xFFFFFFFFu) return kFileWrite;
    sizes[i] = static_cast<std::uint32_t>(c.section[i].size());
  }
  const bool with_option = c.kind != RecordFileKind::kCompanion;
  RecordFileLayout layout;
  if (!MakeRecordFileLayout(sizes, with_option, &layout)) return kFileWrite;

  std::uint8_t* h = img->head;
  std::memcpy(h, kModelString, sizeof kModelString);
  // The table is stored right behind the header in head, so kDataPartOffset has to equal
  // kFileHeaderSize.
  StoreBe32(h + kHdrDataOffset, kDataPartOffset);
  StoreBe32(h + kHdrDataSize, layout.data_size);
  StoreBe32(h + kHdrReadTime, c.read_time);
  StoreBe32(h + kHdrOptionOffset, layout.option_offset);
  StoreBe32(h + kHdrOptionSize, layout.option_size);
  StoreBe32(h + kHdrReadTime2, with_option ? c.read_time : 0);

  for (int i = 0; i < kSectionCount; ++i) {
    if (sizes[i] == 0) continue;  // an absent section's entry stays all zero
    std::uint8_t* e = h + kFileHeaderSize + i * kSectionEntrySize;
    StoreBe32(e + 0, layout.offset[i]);
    StoreBe32(e + 4, layout.size[i]);
    // This section's stamp is taken from bytes 16 to 19 of its own data, not from c.stamp; a block
    // under 20 bytes leaves it zero.
    if (i == kSectionMgmt) {
      // The management block's own time stamp.
      if (sizes[i] >= 20) std::memcpy(e + 8, c.section[i].data() + 16, 4);
    } else {
      // Raw bytes, not converted to big-endian like the offset and size; ParseSectionTable hands
      // them back the same way.
      std::memcpy(e + 8, c.stamp[i].data(), 4);
    }
    e[12] = (i == kSectionEvents && c.kind == RecordFileKind::kCompanion) ? 1 : 0;
  }

  img->Add(Bytes(img->head, sizeof img->head));
  // Follows the position within the data part just to find the padding: a 20-byte section that
  // starts on a multiple of 16 gets 12 zeros.
  std::uint64_t at = kSectionTableSize;
  for (int i = 0; i < kSectionCount; ++i) {
    if (sizes[i] == 0) continue;
    img->Add(c.section[i]);
    const std::uint64_t end = at + sizes[i];
    img->Add(Bytes(kZeros, static_cast<std::size_t>(RoundUp16(end) - end)));
    at = RoundUp16(end);
  }
  if (with_option) {
    std::uint8_t* o = img->option;
    // This offset counts from the start of the option part, not of the file.
    StoreBe32(o + kOptBasicInfoOffset, kOptionHeaderSize);
    StoreBe32(o + kOptBasicInfoSize, kRecordBasicInfoSize);
    StoreBe32(o + kOptStampTime, c.read_time);
    o[kOptRecKind] = c.kind == RecordFileKind::kOperation ? kRecKindOperation : kRecKindDay24;
    // Without basic info the block stays zero but keeps its place, so the layout does not change.
    if (c.basic_info != nullptr) {
      BasicInfoToFile(*c.basic_info,
                      std::span<std::uint8_t, kBasicInfoSize>(o + kOptionHeaderSize,
                                                              kBasicInfoSize));
    }
    img->Add(Bytes(img->option, sizeof img->option));
  }
  img->size = layout.file_size;
  return kOk;
}

}  // namespace

// Places the sections in index order behind the table. If at stood at 256, sizes 20, 0 and 5 would
// give offsets 256, 0 and 288 and leave at at 304. On false the layout may be half filled and must
// not be used.
bool MakeRecordFileLayout(std::span<const std::uint32_t, kSectionCount> sizes, bool with_option,
                          RecordFileLayout* layout) {
  *layout = RecordFileLayout{};
  std::uint64_t at = kSectionTableSize;
  for (int i = 0; i < kSectionCount; ++i) {
    if (sizes[i] == 0) continue;
    layout->offset[i] = static_cast<std::uint32_t>(at);
    layout->size[i] = sizes[i];
    at = RoundUp16(at + sizes[i]);
    // Tested after each section, so the cast of at in the next round cannot lose bits.
    if (at > 0xFFFFFFFFu) return false;
  }
  const std::uint64_t option_size = with_option ? kImportedOptionSize : 0;
  const std::uint64_t file_size = kDataPartOffset + at + option_size;
  if (file_size > 0xFFFFFFFFu) return false;
  layout->data_size = static_cast<std::uint32_t>(at);
  layout->option_offset = with_option ? static_cast<std::uint32_t>(kDataPartOffset + at) : 0;
  layout->option_size = static_cast<std::uint32_t>(option_size);
  layout->file_size = file_size;
  return true;
}

std::array<std::uint8_t, 4> StampBytes(std::uint32_t card_order_stamp) {
  std::array<std::uint8_t, 4> out;
  // Keeps the machine's own byte order: on a little-endian one 0x01020304 becomes 04 03 02 01.
  std::memcpy(out.data(), &card_order_stamp, 4);
  return out;
}

Status WriteRecordFile(const std::string& path, const RecordFileContents& contents,
                       WriteMode mode, FolderFlush folder) {
  FileImage img;
  if (const Status s = Compose(contents, &img); s != kOk) return s;
  const WriteOutcome out =
      WriteFileWhole(path, std::span<const Bytes>(img.pieces, img.piece_count), mode, folder);
  switch (out.failure) {
    case WriteFailure::kNone:
      return kOk;
    case WriteFailure::kWrite:
      return kFileWrite;
    default:
      return kFileCreate;
  }
}

Status BuildRecordFile(const RecordFileContents& contents, ByteBuffer* image) {
  FileImage img;
  if (const Status s = Compose(contents, &img); s != kOk) return s;
  // The pieces add up to this size only because Compose pads exactly as the layout does.
  if (!image->Allocate(static_cast<std::size_t>(img.size))) return kNoMemory;
  std::size_t at = 0;
  for (std::size_t i = 0; i < img.piece_count; ++i) {
    std::memcpy(image->data() + at, img.pieces[i].data(), img.pieces[i].size());
    at += img.pieces[i].size();
  }
  return kOk;
}

std::string FolderOf(const std::string& path) {
  const std::size_t cut = FindLastSeparator(path);
  if (cut == std::string::npos) return ".";
  // A separator at the very front is kept, since the root is then the folder; cutting it would
  // give an empty path.
  if (cut == 0) return path.substr(0, 1);
  return path.substr(0, cut);
}

WriteOutcome WriteFileWhole(const std::string& path, std::span<const Bytes> pieces,
                            WriteMode mode, FolderFlush folder) {
  platform::Env* env = platform::GetEnv();
  WriteOutcome out;
  if (mode == WriteMode::kCreateNew && env->FileExists(path)) {
    out.failure = WriteFailure::kExists;
    return out;
  }
  const std::string temp = path + ".tmp";
  // A temporary file of this name that nobody holds open is what a writer
  // that was killed left behind: it is removed, never taken for a finished
  // file. One held open belongs to a write still running, which this one
  // must not disturb: the removal fails (busy) and so does this write.
  if (env->FileExists(temp) && env->RemoveFile(temp) != IoError::kOk) {
    out.failure = WriteFailure::kCreate;
    return out;
  }
  {
    std::unique_ptr<platform::File> file;
    if (env->OpenFile(temp, Access::kWrite, Share::kNone, Disposition::kCreateNew, &file) !=
            IoError::kOk ||
        !file) {
      out.failure = WriteFailure::kCreate;
      return out;
    }
    for (std::size_t i = 0; i < pieces.size() && out.ok(); ++i) {
      if (pieces[i].empty()) continue;
      std::size_t put = 0;
      if (file->Write(pieces[i], &put) != IoError::kOk || put != pieces[i].size()) {
        out.failure = WriteFailure::kWrite;
        out.piece = static_cast<int>(i) + 1;
      }
    }
    if (out.ok() && file->Sync() != IoError::kOk) out.failure = WriteFailure::kWrite;
  }  // closed before it is moved
  if (out.ok()) {
    const IoError placed = mode == WriteMode::kReplace ? env->ReplaceFile(temp, path)
                                                       : env->RenameFile(temp, path);
    if (placed == IoError::kExists) {
      out.failure = WriteFailure::kExists;
    } else if (placed != IoError::kOk) {
      out.failure = WriteFailure::kPlace;
    }
  }
  if (!out.ok()) {
    (void)env->RemoveFile(temp);
    return out;
  }
  // The file is complete at its name; making the rename durable is the
  // best the folder can do, and its failure does not undo the write.
  if (folder == FolderFlush::kNow) (void)env->SyncFolder(FolderOf(path));
  return out;
}

void ParseSectionTable(std::span<const std::uint8_t, kSectionTableSize> raw,
                       SectionEntry table[kSectionCount]) {
  for (int i = 0; i < kSectionCount; ++i) {
    const std::uint8_t* e = raw.data() + i * kSectionEntrySize;
    table[i].offset = LoadBe32(e);
    table[i].size = LoadBe32(e + 4);
    std::memcpy(table[i].stamp.data(), e + 8, 4);
    table[i].flag = e[12];
  }
}

Status RecordFileReader::Open(const std::string& path, platform::Share share) {
  // The old file goes first, so after a failed Open the reader holds none and ReadAt returns
  // kFileRead.
  file_.reset();
  size_ = 0;
  std::unique_ptr<platform::File> file;
  if (platform::GetEnv()->OpenFile(path, Access::kRead, share, Disposition::kOpenExisting,
                                   &file) != IoError::kOk ||
      !file) {
    return kFileOpen;
  }
  std::uint64_t size = 0;
  if (file->Size(&size) != IoError::kOk) return kFileOpen;
  file_ = std::move(file);
  size_ = size;
  return kOk;
}

Status RecordFileReader::ReadAt(std::uint64_t offset, MutableBytes out) {
  if (!file_ || !Contains(offset, out.size())) return kFileRead;
  if (out.empty()) return kOk;
  if (file_->Seek(offset) != IoError::kOk) return kFileRead;
  std::size_t got = 0;
  // Read returns kOk with fewer bytes at the end of the file, so the count has to be compared too,
  // as when the file has shrunk since Open.
  if (file_->Read(out, &got) != IoError::kOk || got != out.size()) return kFileRead;
  return kOk;
}

Status RecordFileReader::ReadHeader(std::span<std::uint8_t, kFileHeaderSize> raw,
                                    RecordFileHeader* header) {
  if (const Status s = ReadAt(0, raw); s != kOk) return s;
  *header = ParseFileHeader(raw);
  return kOk;
}

Status RecordFileReader::ReadHeader(RecordFileHeader* header) {
  std::uint8_t raw[kFileHeaderSize];
  return ReadHeader(raw, header);
}

Status RecordFileReader::ReadSectionTable(const RecordFileHeader& header,
                                          SectionEntry table[kSectionCount]) {
  std::uint8_t raw[kSectionTableSize];
  if (const Status s = ReadAt(header.data_offset, raw); s != kOk) return s;
  ParseSectionTable(raw, table);
  return kOk;
}

Status RecordFileReader::ReadOptionPart(const RecordFileHeader& header, ByteBuffer* part) {
  part->Reset();
  if (!header.has_option_part()) return kNoOptionPart;
  // No memory is taken for a part the file does not hold.
  if (!Contains(header.option_offset, header.option_size)) return kFileRead;
  if (!part->Allocate(header.option_size)) return kNoMemory;
  // A part read halfway is dropped: the caller gets all of it or an empty buffer.
  if (const Status s = ReadAt(header.option_offset, part->span()); s != kOk) {
    part->Reset();
    return s;
  }
  return kOk;
}

bool SetRewrittenLayout(std::span<std::uint8_t, kFileHeaderSize> raw, std::uint32_t data_size,
                        std::uint32_t option_size) {
  // Adds in 64 bits, since a 32-bit sum could wrap and pass the test. On false raw is unchanged;
  // on success the data size and both times in it still keep their old values.
  if (std::uint64_t{kDataPartOffset} + data_size > 0xFFFFFFFFu) return false;
  StoreBe32(raw.data() + kHdrDataOffset, kDataPartOffset);
  StoreBe32(raw.data() + kHdrOptionOffset, kDataPartOffset + data_size);
  StoreBe32(raw.data() + kHdrOptionSize, option_size);
  return true;
}

Status ParseRecordFile(Bytes image, RecordFileView* view) {
  *view = RecordFileView{};
  if (image.size() < kFileHeaderSize) return kFileRead;
  view->header = ParseFileHeader(image.first<kFileHeaderSize>());
  const std::uint64_t d = view->header.data_offset;
  // Subtracting after the first test avoids a sum that could wrap; the option part and basic info
  // are checked the same way.
  if (d > image.size() || image.size() - d < kSectionTableSize) return kFileRead;
  ParseSectionTable(image.subspan(static_cast<std::size_t>(d)).first<kSectionTableSize>(),
                    view->entry);
  for (int i = 0; i < kSectionCount; ++i) {
    const SectionEntry& e = view->entry[i];
    if (e.size == 0) continue;
    // d is 64 bits wide, so adding a 32-bit offset cannot wrap.
    const std::uint64_t at = d + e.offset;
    if (at > image.size() || image.size() - at < e.size) return kFileRead;
    view->section[i] = image.subspan(static_cast<std::size_t>(at), e.size);
  }
  const RecordFileHeader& h = view->header;
  // Unlike in ReadOptionPart, a file without an option part is no error here; its views stay
  // empty.
  if (!h.has_option_part()) return kOk;
  if (h.option_offset > image.size() || image.size() - h.option_offset < h.option_size) {
    return kFileRead;
  }
  view->option_part = image.subspan(h.option_offset, h.option_size);
  std::uint32_t bo = 0, bs = 0;
  // A zero offset or size means there is no basic info, which is accepted; a block that is named
  // but does not fit is an error.
  if (LoadBe32At(view->option_part, kOptBasicInfoOffset, &bo) &&
      LoadBe32At(view->option_part, kOptBasicInfoSize, &bs) && bo != 0 && bs != 0) {
    if (bo > view->option_part.size() || view->option_part.size() - bo < bs) return kFileRead;
    view->basic_info = view->option_part.subspan(bo, bs);
  }
  return kOk;
}

Status ReadOptionPartOf(const std::string& path, OptionPartOf* out) {
  out->part.Reset();
  RecordFileReader reader;
  if (const Status s = reader.Open(path, Share::kRead); s != kOk) return s;
  if (const Status s = reader.ReadHeader(&out->header); s != kOk) return s;
  out->file_size = reader.file_size();
  // The header and file size are already set, so they can be used even when this returns
  // kNoOptionPart.
  return reader.ReadOptionPart(out->header, &out->part);
}

Status ReadRecordFile(const std::string& path, ByteBuffer* image, RecordFileView* view) {
  RecordFileReader reader;
  if (const Status s = reader.Open(path, Share::kRead); s != kOk) return s;
  if (reader.file_size() > 0xFFFFFFFFu) return kFileRead;
  if (!image->Allocate(static_cast<std::size_t>(reader.file_size()))) return kNoMemory;
  if (const Status s = reader.ReadAt(0, image->span()); s != kOk) return s;
  // The view points into *image, so it goes stale once that buffer is released or allocated again.
  return ParseRecordFile(image->span(), view);
}

}  // namespace mvra
