// MVRA_OptionDataRead and MVRA_OptionDataWrite: the option part of a
// record file between the file and the library.
//
// The write keeps the previous file as "<path>.bak" and never leaves a
// torn record at the path: the backup and the new file are each written
// under a temporary name, flushed and moved into place, so the path
// holds the old record until the new one is complete.
#include "option/option_data.h"

#include <cstring>
#include <memory>
#include <string>

#include "frame/log.h"
#include "frame/state.h"
#include "import/store.h"
#include "mvra.h"
#include "option/basic_info.h"
#include "platform/platform.h"
#include "record/record_file.h"

namespace mvra {

bool HeldOptionHeader(HeldBasicInfo* info) {
  const ByteBuffer& held = State().option.held;
  if (!held || held.size() < kOptBasicInfoSize + 4) return false;
  info->offset = LoadBe32(held.data() + kOptBasicInfoOffset);
  info->size = LoadBe32(held.data() + kOptBasicInfoSize);
  info->kind = held.size() > kOptRecKind ? held.data()[kOptRecKind] : 0;
  return true;
}

void DropOptionData() {
  OptionState& opt = State().option;
  opt.held.Reset();
  opt.pending.Reset();
  opt.changed = false;
}

namespace {

using platform::Share;

struct StepResult {
  Status status = kOk;
  const char* step = nullptr;
};

StepResult ReadOptionPart(const std::string& path) {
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
      State().option.held = std::move(part);
      return {};
    case kNoMemory:
      return {kNoMemory, "malloc(2)"};
    default:
      return {kFileRead, "ReadFile(2)"};
  }
}

// The basic-info block a write puts behind the option header: the one
// MVRA_SetOpt_BasicInfo prepared when it was set, else a copy of the held
// one. A set whose allocation failed left no pending block: the file's
// own block is written back, as if nothing had been set.
StepResult ChooseBlock(const HeldBasicInfo& info, bool set, ByteBuffer* copy, Bytes* block) {
  const OptionState& opt = State().option;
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

StepResult ReadFileAsItStands(const std::string& path, FileAsRead* out) {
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
  return {};
}

// The new option header: the held one with the block's place and size,
// and the current time as its stamp when the basic info was set.
StepResult MakeOptionHeader(std::size_t block_size, bool set, ByteBuffer* out) {
  if (!out->Allocate(kOptionHeaderSize)) return {kNoMemory, "malloc(12)"};
  std::memcpy(out->data(), State().option.held.data(), kOptionHeaderSize);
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
StepResult WriteBackupAndFile(const std::string& path, const FileAsRead& file,
                              Bytes option_header, Bytes block) {
  // An import side by side must not take the file for an unedited older
  // copy and remove it while the new part is being written. The lock is
  // there once anything was imported into the data folder; a file kept
  // elsewhere is written without it.
  std::unique_ptr<platform::FileLock> lock;
  (void)LockDataFolder(State().frame.settings, &lock);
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

StepResult WriteOptionPart(const std::string& path) {
  const OptionState& opt = State().option;
  HeldBasicInfo info;
  if (!HeldOptionHeader(&info) || opt.held.size() < kOptionHeaderSize) {
    return {kNoBasicInfo, "MVRA_OptionDataWrite(2)"};
  }
  const bool set = opt.changed && static_cast<bool>(opt.pending);
  ByteBuffer copy;
  Bytes block;
  if (StepResult r = ChooseBlock(info, set, &copy, &block); r.status != kOk) return r;
  FileAsRead file;
  if (StepResult r = ReadFileAsItStands(path, &file); r.status != kOk) return r;
  // The new file is laid out afresh: the data part at 48 and the option
  // part right after it. A file read with its data part elsewhere gets a
  // header that says so, never the old offsets over the new layout.
  if (!SetRewrittenLayout(file.raw_header.span().first<kFileHeaderSize>(),
                          file.header.data_size, kRewrittenOptionSize)) {
    return {kFileRead, "ReadFile(2)"};
  }
  ByteBuffer option_header;
  if (StepResult r = MakeOptionHeader(block.size(), set, &option_header); r.status != kOk) {
    return r;
  }
  return WriteBackupAndFile(path, file, option_header.span(), block);
}

void LogRead(const StepResult& r, const char* path) {
  LogF("MVRA_OptionDataRead,%s,rc=%d,pszDataPath=%s,NULL", r.step, r.status,
       path ? path : "(null)");
}

}  // namespace
}  // namespace mvra

using namespace mvra;

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_OptionDataRead(const char* pszDataPath) {
  StepResult r;
  if (!State().frame.glOpen) {
    r = {kNotOpen, "MVRA_OptionDataRead(1)"};
  } else if (pszDataPath == nullptr) {
    r = {kBadArgument, "MVRA_OptionDataRead(1)"};
  } else {
    DropOptionData();
    r = ReadOptionPart(pszDataPath);
  }
  if (r.status != kOk) LogRead(r, pszDataPath);
  return r.status;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_OptionDataWrite(const char* pszDataPath) {
  StepResult r;
  if (!State().frame.glOpen) {
    r = {kNotOpen, "MVRA_OptionDataWrite(1)"};
  } else if (pszDataPath == nullptr) {
    r = {kBadArgument, "MVRA_OptionDataWrite(1)"};
  } else if (!State().option.held) {
    r = {kNoOptionHeld, "MVRA_OptionDataWrite(1)"};
  } else {
    r = WriteOptionPart(pszDataPath);
  }
  // Whatever the outcome, the application reads again before it writes
  // again.
  DropOptionData();
  if (r.status != kOk) {
    LogF("MVRA_OptionDataWrite,%s,rc=%d,pszDataPath=%s,NULL", r.step, r.status,
         pszDataPath ? pszDataPath : "(null)");
    return r.status;
  }
  // The file just written is held again, as a read of it would; a failure
  // is logged as that read's.
  if (const StepResult again = ReadOptionPart(pszDataPath); again.status != kOk) {
    LogRead(again, pszDataPath);
  }
  return kOk;
}
