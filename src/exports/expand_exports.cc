// MVRA_DataExpand and MVRA_DataExpand2: a record file, or speed and engine
// streams held by the caller, decoded into the expanded series.
#include <cstdint>

#include "card/layout.h"
#include "expand/codec.h"
#include "expand/data_expand.h"
#include "exports/state.h"
#include "frame/log.h"
#include "mvra.h"

using namespace mvra;

namespace {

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

// Logs one of the MVRA_DataExpand2 lines that print the range fields
// (zeros when the range is absent).
Status LogRange2(const char* step, Status rc, const MVRA_RANGE_TIME* r) {
  const MVRA_RANGE_TIME none{};
  if (r == nullptr) r = &none;
  LogF("MVRA_DataExpand2,%s,rc=%d,pstRangeTime->lStart=%d:pstRangeTime->lStart_05sec=%d:"
       "pstRangeTime->lEnd=%d:pstRangeTime->lEnd_05sec=%d,NULL",
       step, rc, r->lStart, r->lStart_05sec, r->lEnd, r->lEnd_05sec);
  return rc;
}

}  // namespace

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_DataExpand(const char* pszDataPath,
                                                         const MVRA_RANGE_TIME* pstRangeTime) {
  const ExportCall serialized;
  if (!LibraryOpen()) {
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
  ExpandState& x = State().expand;
  fnDataExpand_FreeMem(x);
  SectionPlaces places;
  const StepStatus result = ExpandRecordFile(x, pszDataPath, *pstRangeTime, &places);
  if (places.known) {
    NoteExpandedSections(State().card.files, places.speed_offset, places.speed_size,
                         places.day24_offset, places.day24_size);
  }
  if (!result.ok()) LogExpand(result.step(), result.code(), pszDataPath, pstRangeTime);
  return result.code();
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_DataExpand2(const unsigned char* pcSpdData,
                                                          int32_t lSpdDataSize,
                                                          const unsigned char* pcEngData,
                                                          int32_t lEngDataSize,
                                                          const MVRA_RANGE_TIME* pstRangeTime) {
  const ExportCall serialized;
  if (!LibraryOpen()) return LogRange2("MVRA_DataExpand2(1)", kNotOpen, pstRangeTime);
  if (pcSpdData == nullptr) {
    LogF("MVRA_DataExpand2,MVRA_DataExpand2(2),rc=%d,pcSpdData=%d,NULL", kBadArgument, 0);
    return kBadArgument;
  }
  if (lSpdDataSize <= 0) {
    LogF("MVRA_DataExpand2,MVRA_DataExpand2(3),rc=%d,lSpdDataSize=%d,NULL", kBadArgument,
         lSpdDataSize);
    return kBadArgument;
  }
  if (pcEngData == nullptr) {
    LogF("MVRA_DataExpand2,MVRA_DataExpand2(4),rc=%d,pcEngData=%d,NULL", kBadArgument, 0);
    return kBadArgument;
  }
  if (lEngDataSize <= 0) {
    LogF("MVRA_DataExpand2,MVRA_DataExpand2(5),rc=%d,lEngDataSize=%d,NULL", kBadArgument,
         lEngDataSize);
    return kBadArgument;
  }
  if (pstRangeTime == nullptr) {
    LogF("MVRA_DataExpand2,MVRA_DataExpand2(7),rc=%d,pstRangeTime=%d,NULL", kBadArgument, 0);
    return kBadArgument;
  }
  const MVRA_RANGE_TIME& r = *pstRangeTime;
  const std::uint32_t start = static_cast<std::uint32_t>(r.lStart) * 2u +
                              static_cast<std::uint32_t>(r.lStart_05sec);
  const std::uint32_t end =
      static_cast<std::uint32_t>(r.lEnd) * 2u + static_cast<std::uint32_t>(r.lEnd_05sec);
  if (start > end) return LogRange2("MVRA_DataExpand2(6)", kBadArgument, pstRangeTime);

  const auto spd_size = static_cast<std::uint32_t>(lSpdDataSize);
  const auto eng_size = static_cast<std::uint32_t>(lEngDataSize);
  NoteCallerStreams(State().card.files, spd_size, eng_size);

  const std::uint32_t option[2] = {0, 0};
  const Status st = fnDataExpand(State().expand, Bytes(pcSpdData, spd_size),
                                 Bytes(pcEngData, eng_size), static_cast<std::uint32_t>(r.lStart),
                                 static_cast<std::uint32_t>(r.lEnd), r, option);
  if (st != kOk) return LogRange2("fnDataExpand(1)", st, pstRangeTime);
  return kOk;
}
