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
#include "record/record_file.h"
#include "import/store.h"
#include "mvra.h"
#include "option/basic_info.h"
#include "platform/platform.h"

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
  ByteBuffer header;
  if (!header.Allocate(kFileHeaderSize)) return {kNoMemory, "malloc(1)"};
  std::uint64_t file_size = 0;
  {
    RecordFileReader file;
    if (file.Open(path, Share::kNone) != kOk) return {kFileOpen, "CreateFile(1)"};
    if (file.ReadAt(0, header.span()) != kOk) return {kFileRead, "ReadFile(1)"};
    file_size = file.file_size();
  }
  const std::uint32_t offset = LoadBe32(header.data() + kHdrOptionOffset);
  const std::uint32_t size = LoadBe32(header.data() + kHdrOptionSize);
  if (offset == 0 || size == 0) return {kNoOptionPart, "MVRA_OptionDataRead(1)"};
  // No memory is taken for a part the file does not hold.
  if (offset > file_size || file_size - offset < size) return {kFileRead, "ReadFile(2)"};

  ByteBuffer part;
  if (!part.Allocate(size)) return {kNoMemory, "malloc(2)"};
  RecordFileReader file;
  if (file.Open(path, Share::kNone) != kOk) return {kFileOpen, "CreateFile(2)"};
  if (!file.Contains(offset, 0)) return {kFileRead, "SetFilePointer(1)"};
  if (file.ReadAt(offset, part.span()) != kOk) return {kFileRead, "ReadFile(2)"};
  State().option.held = std::move(part);
  return {};
}

StepResult WriteOptionPart(const std::string& path) {
  OptionState& opt = State().option;
  HeldBasicInfo info;
  if (!HeldOptionHeader(&info) || opt.held.size() < kOptionHeaderSize) {
    return {kNoBasicInfo, "MVRA_OptionDataWrite(2)"};
  }
  // A set whose allocation failed left no pending block: the file's own
  // block is written back, as if nothing had been set.
  const bool set = opt.changed && static_cast<bool>(opt.pending);
  ByteBuffer copy;
  Bytes block;
  if (set) {
    block = opt.pending.span();
  } else {
    if (info.offset > opt.held.size() || opt.held.size() - info.offset < info.size) {
      return {kNoBasicInfo, "MVRA_OptionDataWrite(2)"};
    }
    if (!copy.Allocate(info.size)) return {kNoMemory, "malloc(1)"};
    if (info.size > 0) std::memcpy(copy.data(), opt.held.data() + info.offset, info.size);
    block = copy.span();
  }

  ByteBuffer header;
  if (!header.Allocate(kFileHeaderSize)) return {kNoMemory, "malloc(10)"};
  RecordFileReader file;
  if (file.Open(path, Share::kNone) != kOk) return {kFileOpen, "CreateFile(1)"};
  if (file.ReadAt(0, header.span()) != kOk) return {kFileRead, "ReadFile(1)"};
  const std::uint32_t d = LoadBe32(header.data() + kHdrDataOffset);
  const std::uint32_t s = LoadBe32(header.data() + kHdrDataSize);
  if (!file.Contains(d, 0)) return {kFileRead, "SetFilePointer(1)"};
  if (!file.Contains(d, s)) return {kFileRead, "ReadFile(2)"};
  // The whole file is read: its data part goes into the new file and all
  // of it into the backup.
  ByteBuffer original;
  if (!original.Allocate(static_cast<std::size_t>(file.file_size()))) {
    return {kNoMemory, "malloc(11)"};
  }
  if (file.ReadAt(0, original.span()) != kOk) return {kFileRead, "ReadFile(2)"};
  file.Close();

  // The new file is laid out afresh: the data part at 48 and the option
  // part right after it. A file read with its data part elsewhere gets a
  // header that says so, never the old offsets over the new layout.
  if (std::uint64_t{kDataPartOffset} + s > 0xFFFFFFFFu) return {kFileRead, "ReadFile(2)"};
  StoreBe32(header.data() + kHdrDataOffset, kDataPartOffset);
  StoreBe32(header.data() + kHdrOptionOffset, kDataPartOffset + s);
  StoreBe32(header.data() + kHdrOptionSize, kRewrittenOptionSize);
  ByteBuffer option_header;
  if (!option_header.Allocate(kOptionHeaderSize)) return {kNoMemory, "malloc(12)"};
  std::memcpy(option_header.data(), opt.held.data(), kOptionHeaderSize);
  StoreBe32(option_header.data() + kOptBasicInfoOffset, kOptionHeaderSize);
  StoreBe32(option_header.data() + kOptBasicInfoSize, static_cast<std::uint32_t>(block.size()));
  if (set) {
    const auto now = static_cast<std::uint32_t>(platform::GetEnv()->UtcSeconds());
    StoreBe32(option_header.data() + kOptStampTime, now);
  }

  // An import side by side must not take the file for an unedited older
  // copy and remove it while the new part is being written. The lock is
  // there once anything was imported into the data folder; a file kept
  // elsewhere is written without it.
  std::unique_ptr<platform::FileLock> lock;
  (void)LockDataFolder(&lock);
  const Bytes backup[] = {original.span()};
  if (!WriteFileWhole(path + ".bak", backup, WriteMode::kReplace).ok()) {
    return {kFileWrite, "CopyFile(1)"};
  }
  const Bytes pieces[] = {header.span(), original.span().subspan(d, s), option_header.span(),
                          block};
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
}  // namespace mvra

using namespace mvra;

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_OptionDataRead(const char* pszDataPath) {
  StepResult r;
  if (!State().glOpen) {
    r = {kNotOpen, "MVRA_OptionDataRead(1)"};
  } else if (pszDataPath == nullptr) {
    r = {kBadArgument, "MVRA_OptionDataRead(1)"};
  } else {
    DropOptionData();
    r = ReadOptionPart(pszDataPath);
  }
  if (r.status != kOk) {
    LogF("MVRA_OptionDataRead,%s,rc=%d,pszDataPath=%s,NULL", r.step, r.status,
         pszDataPath ? pszDataPath : "(null)");
  }
  return r.status;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_OptionDataWrite(const char* pszDataPath) {
  StepResult r;
  if (!State().glOpen) {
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
  (void)MVRA_OptionDataRead(pszDataPath);  // logs its own failure
  return kOk;
}
