// The decode of one record file: the record's own basic info chooses the
// blocks of the operation; the caller's range only clips what they
// produce.
#include "expand/data_expand.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/bytes.h"
#include "expand/codec.h"
#include "expand/day24.h"
#include "expand/expand_state.h"
#include "record/record_file.h"

namespace mvra {

Status fnDataExpand_GetMem(ExpandState& x, std::uint32_t speed_size, std::uint32_t engine_size,
                           std::uint32_t day24_size) {
  struct Want {
    ByteBuffer* buffer;
    std::uint32_t size;
  };
  const Want wants[] = {{&x.raw_speed, speed_size}, {&x.raw_engine, engine_size},
                        {&x.raw_24h, day24_size}};
  // Left as the heap gives them: MVRA_DataExpand reads each whole from the
  // record file, or puts its zeros in.
  for (const Want& w : wants) {
    if (!w.buffer->AllocateToWrite(w.size)) return kNoMemory;  // size 0: absent
  }
  return kOk;
}

void fnDataExpand_FreeMem(ExpandState& x) {
  x.raw_speed.Reset();
  x.raw_engine.Reset();
  x.raw_24h.Reset();
}

namespace {

// Basic-info fields the expansion reads from the record (big-endian).
constexpr std::size_t kInfoCarCode = 88;
constexpr std::size_t kInfoRecStart = 128;
constexpr std::size_t kInfoRecEnd = 132;

// Reads `out` at `offset`, reporting a seek past the end under
// `seek_step` and a short read under `read_step`.
StepStatus ReadStep(RecordFileReader& file, std::uint64_t offset, MutableBytes out,
                    const char* seek_step, const char* read_step) {
  if (!file.Contains(offset, 0)) return {kFileRead, seek_step};
  if (file.ReadAt(offset, out) != kOk) return {kFileRead, read_step};
  return {};
}

bool IsDay24Size(std::uint32_t size) { return size != 0 && size != kNoOffset; }

// What a record file holds for a decode, taken from its header, section
// table and option header.
struct ExpandSource {
  RecordFileHeader header;
  SectionEntry speed, engine, day24;
  bool is_day24 = false;
  bool has_option_part = false;
  std::uint32_t basic_info_offset = 0;  // BO, within the option part
  std::uint32_t basic_info_size = 0;    // BS
};

StepStatus ReadSectionTable(RecordFileReader& file, ExpandSource* src) {
  if (file.ReadHeader(&src->header) != kOk) return {kFileRead, "ReadFile(1)"};
  SectionEntry table[kSectionCount];
  if (file.ReadSectionTable(src->header, table) != kOk) {
    return {kFileRead,
            file.Contains(src->header.data_offset, 0) ? "ReadFile(2)" : "SetFilePointer(1)"};
  }
  src->speed = table[kSectionSpeed];
  src->engine = table[kSectionEngine];
  src->day24 = table[kSection24H];
  src->is_day24 = IsDay24Size(src->day24.size);
  return {};
}

StepStatus ReadOptionHeader(RecordFileReader& file, ExpandSource* src) {
  src->has_option_part = src->header.has_option_part();
  if (!src->has_option_part) return {};
  std::uint8_t opt[kOptionHeaderSize];
  if (StepStatus r =
          ReadStep(file, src->header.option_offset, opt, "SetFilePointer(2)", "ReadFile(3)");
      !r.ok()) {
    return r;
  }
  src->basic_info_offset = LoadBe32(opt + kOptBasicInfoOffset);
  src->basic_info_size = LoadBe32(opt + kOptBasicInfoSize);
  return {};
}

// Every section a buffer is made for must lie in the file before any
// memory is taken for it: a hand-edited size must not become a 4 GiB
// allocation.
StepStatus CheckSectionsInFile(const RecordFileReader& file, const ExpandSource& src) {
  struct Check {
    const SectionEntry& entry;
    bool used;
    const char* read_step;
  };
  const Check checks[] = {{src.speed, src.speed.size != 0, "ReadFile(4)"},
                          {src.engine, src.engine.size != 0, "ReadFile(5)"},
                          {src.day24, src.is_day24, "ReadFile(7)"}};
  const std::uint64_t d = src.header.data_offset;
  for (const Check& c : checks) {
    if (c.used && !file.Contains(d + c.entry.offset, c.entry.size)) {
      return {kFileRead, c.read_step};
    }
  }
  return {};
}

// Opens the file and learns what it holds: the section table (noted in
// *places), the option header, and that every section used lies in it.
StepStatus ReadExpandSource(RecordFileReader& file, const char* path, ExpandSource* src,
                            SectionPlaces* places) {
  if (file.Open(path, platform::Share::kRead) != kOk) return {kFileOpen, "CreateFile(1)"};
  if (StepStatus r = ReadSectionTable(file, src); !r.ok()) return r;
  if (src->speed.size == 0 && src->day24.size == kNoOffset) {
    return {kDataMissing, "MVRA_DataExpand(5)"};
  }
  *places = SectionPlaces{true, src->speed.offset, src->speed.size, src->day24.offset,
                          src->day24.size};
  if (StepStatus r = ReadOptionHeader(file, src); !r.ok()) return r;
  return CheckSectionsInFile(file, *src);
}

// A 24-hour record file: the whole section with its day table; the
// caller's range is not applied.
// The raw section buffers read whole from the record file.
struct SectionsRead {
  bool speed = false;
  bool engine = false;
  bool day24 = false;
};

StepStatus ExpandDay24(ExpandState& x, RecordFileReader& file, const ExpandSource& src,
                       SectionsRead& read) {
  if (StepStatus r = ReadStep(file, std::uint64_t{src.header.data_offset} + src.day24.offset,
                              x.raw_24h.span(), "SetFilePointer(6)", "ReadFile(7)");
      !r.ok()) {
    return r;
  }
  read.day24 = true;
  if (const Status s = fn24HDataExpand(x, x.raw_24h.span(), true); s != kOk) {
    return {s, "fn24HDataExpand(1)"};
  }
  return {};
}

// The speed and engine sections into their raw buffers.
StepStatus ReadStreams(ExpandState& x, RecordFileReader& file, const ExpandSource& src,
                       SectionsRead& read) {
  const std::uint64_t d = src.header.data_offset;
  if (StepStatus r = ReadStep(file, d + src.speed.offset, x.raw_speed.span(), "SetFilePointer(3)",
                              "ReadFile(4)");
      !r.ok()) {
    return r;
  }
  read.speed = true;
  if (StepStatus r = ReadStep(file, d + src.engine.offset, x.raw_engine.span(),
                              "SetFilePointer(4)", "ReadFile(5)");
      !r.ok()) {
    return r;
  }
  read.engine = true;
  return {};
}

// The record's basic info into the copy of `x`, and from it the seconds
// [*sel_start, *sel_end] of the operation; both 0 (nothing selected)
// without an option part, which leaves the copy as it was.
StepStatus ReadSelection(ExpandState& x, RecordFileReader& file, const ExpandSource& src,
                         std::uint32_t* sel_start, std::uint32_t* sel_end) {
  *sel_start = 0;
  *sel_end = 0;
  if (!src.has_option_part) return {};
  // The copy holds 356 bytes; a longer record is cut to it.
  std::memset(x.basic_info_copy, 0, sizeof x.basic_info_copy);
  const std::uint32_t n = std::min<std::uint32_t>(src.basic_info_size, sizeof x.basic_info_copy);
  const std::uint64_t at = std::uint64_t{src.header.option_offset} + src.basic_info_offset;
  if (StepStatus r = ReadStep(file, at, MutableBytes(x.basic_info_copy, n), "SetFilePointer(5)",
                              "ReadFile(6)");
      !r.ok()) {
    return r;
  }
  *sel_start = LoadBe32(x.basic_info_copy + kInfoRecStart);
  *sel_end = LoadBe32(x.basic_info_copy + kInfoRecEnd);
  return {};
}

// An operation record file: its basic info selects the blocks (nothing
// without an option part), the range clips them.
StepStatus ExpandOperation(ExpandState& x, RecordFileReader& file, const ExpandSource& src,
                           const MVRA_RANGE_TIME& range, SectionsRead& read) {
  if (StepStatus r = ReadStreams(x, file, src, read); !r.ok()) return r;
  std::uint32_t sel_start = 0, sel_end = 0;
  if (StepStatus r = ReadSelection(x, file, src, &sel_start, &sel_end); !r.ok()) return r;
  const std::uint32_t option[2] = {LoadBe32(x.basic_info_copy + kInfoCarCode), 0};
  if (const Status s = fnDataExpand(x, x.raw_speed.span(), x.raw_engine.span(), sel_start,
                                    sel_end, range, option);
      s != kOk) {
    return {s, "fnDataExpand(1)"};
  }
  return {};
}

}  // namespace

StepStatus ExpandRecordFile(ExpandState& x, const char* path, const MVRA_RANGE_TIME& range,
                            SectionPlaces* places) {
  RecordFileReader file;
  ExpandSource src;
  if (StepStatus r = ReadExpandSource(file, path, &src, places); !r.ok()) return r;
  SectionsRead read;
  StepStatus result{kNoMemory, "fnDataExpand_GetMem(1)"};
  if (fnDataExpand_GetMem(x, src.speed.size, src.engine.size,
                          src.is_day24 ? src.day24.size : 0) == kOk) {
    result = src.is_day24 ? ExpandDay24(x, file, src, read)
                          : ExpandOperation(x, file, src, range, read);
  }
  // The buffers are allocated without their zeros, since a read fills
  // them whole; one left unread, or read in part, holds zeros all the same.
  const std::pair<ByteBuffer*, bool> buffers[] = {
      {&x.raw_speed, read.speed}, {&x.raw_engine, read.engine}, {&x.raw_24h, read.day24}};
  for (const auto& [buffer, whole] : buffers) {
    if (!whole && !buffer->empty()) std::memset(buffer->data(), 0, buffer->size());
  }
  return result;
}

}  // namespace mvra
