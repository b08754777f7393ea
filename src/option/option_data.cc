// The held option part of a record file between the file and the library.
//
// The write keeps the previous file as "<path>.bak" and never leaves a
// torn record at the path: the backup and the new file are each written
// under a temporary name, flushed and moved into place, so the path
// holds the old record until the new one is complete.
#include "option/option_data.h"

#include <cstring>
#include <memory>
#include <string>

#include "frame/settings.h"
#include "mvra.h"
#include "option/option_state.h"
#include "platform/platform.h"
#include "record/basic_info.h"
#include "record/record_file.h"
#include "record/record_folder.h"

namespace mvra {

bool HeldOptionHeader(const ByteBuffer& held, HeldBasicInfo* info) {
  if (!held || held.size() < kOptBasicInfoSize + 4) return false;
  info->offset = LoadBe32(held.data() + kOptBasicInfoOffset);
  info->size = LoadBe32(held.data() + kOptBasicInfoSize);
  info->kind = held.size() > kOptRecKind ? held.data()[kOptRecKind] : 0;
  return true;
}

namespace {

using platform::Share;

// The basic-info block a write puts behind the option header: the one
// MVRA_SetOpt_BasicInfo prepared when it was set, else a copy of the held
// one. A set whose allocation failed left no pending block: the file's
// own block is written back, as if nothing had been set.
StepStatus ChooseBlock(const OptionState& opt, const HeldBasicInfo& info, bool set,
                       ByteBuffer* copy, Bytes* block) {
  if (set) {
    *block = opt.pending.span();
    return {};
  }
  if (info.offset > opt.held.size() || opt.held.size() - info.offset < info.size) {
    return {kNoBasicInfo, "MVRA_OptionDataWrite(2)"};
  }
  if (!copy->Allocate(info.size)) return {kNoMemory, "malloc(1)"};
  if (info.size > 0) std::memcpy(copy->data(), opt.held.data() + info.offset, info.size);
  *block = copy->span();
  return {};
}

// A record file as it stands before a rewrite: its header's bytes and
// fields and the whole file (its data part goes into the new file, all of
// it into the backup).
struct FileAsRead {
  ByteBuffer raw_header;
  RecordFileHeader header;
  ByteBuffer whole;
  Bytes data_part() const { return whole.span().subspan(header.data_offset, header.data_size); }
};

// Reads the file as it stands and lays its header out afresh for the new
// file: the data part at 48 and the option part right after it. A file
// read with its data part elsewhere gets a header that says so, never the
// old offsets over the new layout.
StepStatus ReadForRewrite(const std::string& path, FileAsRead* out) {
  if (!out->raw_header.Allocate(kFileHeaderSize)) return {kNoMemory, "malloc(10)"};
  RecordFileReader file;
  if (file.Open(path, Share::kNone) != kOk) return {kFileOpen, "CreateFile(1)"};
  if (file.ReadHeader(out->raw_header.span().first<kFileHeaderSize>(), &out->header) != kOk) {
    return {kFileRead, "ReadFile(1)"};
  }
  const RecordFileHeader& h = out->header;
  if (!file.Contains(h.data_offset, 0)) return {kFileRead, "SetFilePointer(1)"};
  if (!file.Contains(h.data_offset, h.data_size)) return {kFileRead, "ReadFile(2)"};
  if (!out->whole.Allocate(static_cast<std::size_t>(file.file_size()))) {
    return {kNoMemory, "malloc(11)"};
  }
  if (file.ReadAt(0, out->whole.span()) != kOk) return {kFileRead, "ReadFile(2)"};
  if (!SetRewrittenLayout(out->raw_header.span().first<kFileHeaderSize>(), h.data_size,
                          kRewrittenOptionSize)) {
    return {kFileRead, "ReadFile(2)"};
  }
  return {};
}

// The new option header: the held one with the block's place and size,
// and the current time as its stamp when the basic info was set.
StepStatus MakeOptionHeader(const ByteBuffer& held, std::size_t block_size, bool set,
                            ByteBuffer* out) {
  if (!out->Allocate(kOptionHeaderSize)) return {kNoMemory, "malloc(12)"};
  std::memcpy(out->data(), held.data(), kOptionHeaderSize);
  StoreBe32(out->data() + kOptBasicInfoOffset, kOptionHeaderSize);
  StoreBe32(out->data() + kOptBasicInfoSize, static_cast<std::uint32_t>(block_size));
  if (set) {
    const auto now = static_cast<std::uint32_t>(platform::GetEnv()->UtcSeconds());
    StoreBe32(out->data() + kOptStampTime, now);
  }
  return {};
}

// Keeps the file as it stood in "<path>.bak", then writes the new one
// whole in its place.
StepStatus WriteBackupAndFile(const std::string& path, const FileAsRead& file,
                              Bytes option_header, Bytes block, const Settings& settings) {
  // An import side by side must not take the file for an unedited older
  // copy and remove it while the new part is being written. The lock is
  // there once anything was imported into the data folder; a file kept
  // elsewhere is written without it.
  std::unique_ptr<platform::FileLock> lock;
  (void)LockDataFolder(settings, &lock);
  const Bytes backup[] = {file.whole.span()};
  if (!WriteFileWhole(path + ".bak", backup, WriteMode::kReplace).ok()) {
    return {kFileWrite, "CopyFile(1)"};
  }
  const Bytes pieces[] = {file.raw_header.span(), file.data_part(), option_header, block};
  const WriteOutcome out = WriteFileWhole(path, pieces, WriteMode::kReplace);
  switch (out.failure) {
    case WriteFailure::kNone:
      return {};
    case WriteFailure::kCreate:
      return {kFileOpen, "CreateFile(2)"};
    case WriteFailure::kWrite: {
      static const char* const kPieceSteps[] = {"FlushFileBuffers(1)", "WriteFile(1)",
                                                "WriteFile(2)", "WriteFile(3)", "WriteFile(4)"};
      return {kFileWrite, kPieceSteps[out.piece >= 0 && out.piece <= 4 ? out.piece : 0]};
    }
    default:
      return {kFileWrite, "ReplaceFile(1)"};
  }
}

}  // namespace

StepStatus ReadOptionPart(const std::string& path, ByteBuffer* held) {
  ByteBuffer raw;
  if (!raw.Allocate(kFileHeaderSize)) return {kNoMemory, "malloc(1)"};
  RecordFileHeader header;
  {
    RecordFileReader file;
    if (file.Open(path, Share::kNone) != kOk) return {kFileOpen, "CreateFile(1)"};
    if (file.ReadHeader(raw.span().first<kFileHeaderSize>(), &header) != kOk) {
      return {kFileRead, "ReadFile(1)"};
    }
  }
  if (!header.has_option_part()) return {kNoOptionPart, "MVRA_OptionDataRead(1)"};

  RecordFileReader file;
  if (file.Open(path, Share::kNone) != kOk) return {kFileOpen, "CreateFile(2)"};
  ByteBuffer part;
  switch (file.ReadOptionPart(header, &part)) {
    case kOk:
      *held = std::move(part);
      return {};
    case kNoMemory:
      return {kNoMemory, "malloc(2)"};
    default:
      return {kFileRead, "ReadFile(2)"};
  }
}

StepStatus WriteOptionPart(const std::string& path, const OptionState& opt,
                           const Settings& settings) {
  HeldBasicInfo info;
  if (!HeldOptionHeader(opt.held, &info) || opt.held.size() < kOptionHeaderSize) {
    return {kNoBasicInfo, "MVRA_OptionDataWrite(2)"};
  }
  const bool set = opt.changed && static_cast<bool>(opt.pending);
  ByteBuffer copy;
  Bytes block;
  if (StepStatus r = ChooseBlock(opt, info, set, &copy, &block); !r.ok()) return r;
  FileAsRead file;
  if (StepStatus r = ReadForRewrite(path, &file); !r.ok()) return r;
  ByteBuffer option_header;
  if (StepStatus r = MakeOptionHeader(opt.held, block.size(), set, &option_header); !r.ok()) {
    return r;
  }
  return WriteBackupAndFile(path, file, option_header.span(), block, settings);
}

StepStatus GetBasicInfo(const ByteBuffer& held, OptData_BasicInfo* out) {
  HeldBasicInfo info{};
  if (!HeldOptionHeader(held, &info) || info.offset == 0 || info.size == 0 ||
      info.offset >= held.size()) {
    return {kNoBasicInfo, "MVRA_GetOpt_BasicInfo(1)"};
  }
  // At most 356 bytes, and never past the held part; a shorter block
  // leaves the rest of the record zero.
  std::size_t n = held.size() - info.offset;
  if (info.size < n) n = info.size;
  BasicInfoFromFile(held.span().subspan(info.offset, n), out);
  return {};
}

StepStatus SetBasicInfo(OptionState& opt, const OptData_BasicInfo& record) {
  HeldBasicInfo info{};
  const bool known = HeldOptionHeader(opt.held, &info);
  // Operation record files always carry a 356-byte block; others keep the
  // length they were stored with, as long as the held part really holds a
  // block of that length (a hand-edited length is no reason to allocate
  // gigabytes): otherwise the whole record.
  const std::size_t held_size = opt.held.size();
  const bool fits = known && info.offset <= held_size && info.size <= held_size - info.offset;
  const std::size_t length = known && info.kind != 1 && fits ? info.size : kBasicInfoSize;
  opt.pending.Reset();
  if (!opt.pending.Allocate(length)) return {kNoMemory, "malloc(1)"};
  std::uint8_t file_order[kBasicInfoSize];
  BasicInfoToFile(record, file_order);
  // A block longer than the record is zero past it.
  if (length > 0) {
    std::memcpy(opt.pending.data(), file_order, length < kBasicInfoSize ? length : kBasicInfoSize);
  }
  opt.changed = true;
  return {};
}

}  // namespace mvra
