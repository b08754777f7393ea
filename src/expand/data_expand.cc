// MVRA_DataExpand: decodes one record file into the expanded series. The
// record's own basic info chooses the blocks of the operation; the
// caller's range only clips what they produce.
#include "expand/data_expand.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "expand/codec.h"
#include "expand/day24.h"
#include "frame/log.h"
#include "frame/state.h"
#include "mvra.h"
#include "record/record_file.h"

namespace mvra {

Status fnDataExpand_GetMem(std::uint32_t speed_size, std::uint32_t engine_size,
                           std::uint32_t day24_size) {
  ExpandState& x = State().expand;
  struct Want {
    ByteBuffer* buffer;
    std::uint32_t size;
  };
  const Want wants[] = {{&x.raw_speed, speed_size}, {&x.raw_engine, engine_size},
                        {&x.raw_24h, day24_size}};
  for (const Want& w : wants) {
    if (!w.buffer->Allocate(w.size)) return kNoMemory;  // size 0: absent
  }
  return kOk;
}

void fnDataExpand_FreeMem() {
  ExpandState& x = State().expand;
  x.raw_speed.Reset();
  x.raw_engine.Reset();
  x.raw_24h.Reset();
}

namespace {

// Basic-info fields the expansion reads from the record (big-endian).
constexpr std::size_t kInfoCarCode = 88;
constexpr std::size_t kInfoRecStart = 128;
constexpr std::size_t kInfoRecEnd = 132;

struct StepResult {
  Status status = kOk;
  const char* step = nullptr;  // log label of the failing step
};

StepResult Fail(Status status, const char* step) { return {status, step}; }

// Reads `out` at `offset`, reporting a seek past the end under
// `seek_step` and a short read under `read_step`.
StepResult ReadStep(RecordFileReader& file, std::uint64_t offset, MutableBytes out,
                    const char* seek_step, const char* read_step) {
  if (!file.Contains(offset, 0)) return Fail(kFileRead, seek_step);
  if (file.ReadAt(offset, out) != kOk) return Fail(kFileRead, read_step);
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

StepResult ReadSectionTable(RecordFileReader& file, ExpandSource* src) {
  if (file.ReadHeader(&src->header) != kOk) return Fail(kFileRead, "ReadFile(1)");
  SectionEntry table[kSectionCount];
  if (file.ReadSectionTable(src->header, table) != kOk) {
    return Fail(kFileRead,
                file.Contains(src->header.data_offset, 0) ? "ReadFile(2)" : "SetFilePointer(1)");
  }
  src->speed = table[kSectionSpeed];
  src->engine = table[kSectionEngine];
  src->day24 = table[kSection24H];
  src->is_day24 = IsDay24Size(src->day24.size);
  return {};
}

// The decoders take the stream lengths from the card file records.
void NoteSectionPlaces(const ExpandSource& src) {
  CardFileRecord& spd_rec = State().card.files[kFileSpdDat];
  spd_rec.start = src.speed.offset;
  spd_rec.size = src.speed.size;
  CardFileRecord& h24_rec = State().card.files[kFile24H];
  h24_rec.start = src.day24.offset;
  h24_rec.size = src.day24.size;
}

StepResult ReadOptionHeader(RecordFileReader& file, ExpandSource* src) {
  src->has_option_part = src->header.has_option_part();
  if (!src->has_option_part) return {};
  std::uint8_t opt[kOptionHeaderSize];
  if (StepResult r =
          ReadStep(file, src->header.option_offset, opt, "SetFilePointer(2)", "ReadFile(3)");
      r.status != kOk) {
    return r;
  }
  src->basic_info_offset = LoadBe32(opt + kOptBasicInfoOffset);
  src->basic_info_size = LoadBe32(opt + kOptBasicInfoSize);
  return {};
}

// Every section a buffer is made for must lie in the file before any
// memory is taken for it: a hand-edited size must not become a 4 GiB
// allocation.
StepResult CheckSectionsInFile(const RecordFileReader& file, const ExpandSource& src) {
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
      return Fail(kFileRead, c.read_step);
    }
  }
  return {};
}

// A 24-hour record file: the whole section with its day table; the
// caller's range is not applied.
StepResult ExpandDay24(RecordFileReader& file, const ExpandSource& src) {
  ExpandState& x = State().expand;
  if (StepResult r = ReadStep(file, std::uint64_t{src.header.data_offset} + src.day24.offset,
                              x.raw_24h.span(), "SetFilePointer(6)", "ReadFile(7)");
      r.status != kOk) {
    return r;
  }
  if (const Status s = fn24HDataExpand(x.raw_24h.span(), true); s != kOk) {
    return Fail(s, "fn24HDataExpand(1)");
  }
  return {};
}

// An operation record file: its basic info selects the blocks (nothing
// without an option part), the range clips them.
StepResult ExpandOperation(RecordFileReader& file, const ExpandSource& src,
                           const MVRA_RANGE_TIME& range) {
  ExpandState& x = State().expand;
  const std::uint64_t d = src.header.data_offset;
  if (StepResult r = ReadStep(file, d + src.speed.offset, x.raw_speed.span(), "SetFilePointer(3)",
                              "ReadFile(4)");
      r.status != kOk) {
    return r;
  }
  if (StepResult r = ReadStep(file, d + src.engine.offset, x.raw_engine.span(),
                              "SetFilePointer(4)", "ReadFile(5)");
      r.status != kOk) {
    return r;
  }

  std::uint32_t sel_start = 0, sel_end = 0;
  if (src.has_option_part) {
    // The copy holds 356 bytes; a longer record is cut to it.
    std::memset(x.basic_info_copy, 0, sizeof x.basic_info_copy);
    const std::uint32_t n = std::min<std::uint32_t>(src.basic_info_size, sizeof x.basic_info_copy);
    const std::uint64_t at = std::uint64_t{src.header.option_offset} + src.basic_info_offset;
    if (StepResult r = ReadStep(file, at, MutableBytes(x.basic_info_copy, n), "SetFilePointer(5)",
                                "ReadFile(6)");
        r.status != kOk) {
      return r;
    }
    sel_start = LoadBe32(x.basic_info_copy + kInfoRecStart);
    sel_end = LoadBe32(x.basic_info_copy + kInfoRecEnd);
  }
  const std::uint32_t option[2] = {LoadBe32(x.basic_info_copy + kInfoCarCode), 0};
  if (const Status s =
          fnDataExpand(x.raw_speed.span(), x.raw_engine.span(), sel_start, sel_end, range, option);
      s != kOk) {
    return Fail(s, "fnDataExpand(1)");
  }
  return {};
}

StepResult ExpandFile(const char* path, const MVRA_RANGE_TIME& range) {
  RecordFileReader file;
  if (file.Open(path, platform::Share::kRead) != kOk) return Fail(kFileOpen, "CreateFile(1)");
  ExpandSource src;
  if (StepResult r = ReadSectionTable(file, &src); r.status != kOk) return r;
  if (src.speed.size == 0 && src.day24.size == kNoOffset) {
    return Fail(kDataMissing, "MVRA_DataExpand(5)");
  }
  NoteSectionPlaces(src);
  if (StepResult r = ReadOptionHeader(file, &src); r.status != kOk) return r;
  if (StepResult r = CheckSectionsInFile(file, src); r.status != kOk) return r;
  if (fnDataExpand_GetMem(src.speed.size, src.engine.size, src.is_day24 ? src.day24.size : 0) !=
      kOk) {
    return Fail(kNoMemory, "fnDataExpand_GetMem(1)");
  }
  return src.is_day24 ? ExpandDay24(file, src) : ExpandOperation(file, src, range);
}

std::int64_t Position(std::int32_t seconds, std::int32_t half) {
  return std::int64_t{seconds} * 2 + half;
}

void LogExpand(const char* step, Status rc, const char* path, const MVRA_RANGE_TIME* r) {
  const MVRA_RANGE_TIME none{};
  if (r == nullptr) r = &none;
  LogF("MVRA_DataExpand,%s,rc=%d,pszDataPath=%s:pstRangeTime->lStart=%d:"
       "pstRangeTime->lStart_05sec=%d:pstRangeTime->lEnd=%d:pstRangeTime->lEnd_05sec=%d,NULL",
       step, rc, path ? path : "(null)", r->lStart, r->lStart_05sec, r->lEnd, r->lEnd_05sec);
}

}  // namespace
}  // namespace mvra

using namespace mvra;

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_DataExpand(const char* pszDataPath,
                                                         const MVRA_RANGE_TIME* pstRangeTime) {
  if (!State().frame.glOpen) {
    LogExpand("MVRA_DataExpand(1)", kNotOpen, pszDataPath, pstRangeTime);
    return kNotOpen;
  }
  if (pstRangeTime == nullptr) {
    LogF("MVRA_DataExpand,MVRA_DataExpand(3),rc=%d,pszDataPath=%s:pstRangeTime=%d,NULL",
         kBadArgument, pszDataPath ? pszDataPath : "(null)", 0);
    return kBadArgument;
  }
  if (Position(pstRangeTime->lStart, pstRangeTime->lStart_05sec) >
      Position(pstRangeTime->lEnd, pstRangeTime->lEnd_05sec)) {
    LogExpand("MVRA_DataExpand(2)", kBadArgument, pszDataPath, pstRangeTime);
    return kBadArgument;
  }
  if (pszDataPath == nullptr) {
    LogExpand("MVRA_DataExpand(4)", kBadArgument, pszDataPath, pstRangeTime);
    return kBadArgument;
  }
  fnDataExpand_FreeMem();
  const auto result = ExpandFile(pszDataPath, *pstRangeTime);
  if (result.status != kOk) LogExpand(result.step, result.status, pszDataPath, pstRangeTime);
  return result.status;
}
