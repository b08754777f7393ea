// MVRA_DataExpand2: decodes speed and engine streams held by the caller.
#include <cstdint>

#include "card/layout.h"
#include "expand/codec.h"
#include "frame/lifecycle.h"
#include "frame/log.h"
#include "frame/state.h"
#include "mvra.h"

using namespace mvra;

namespace {

// Checks the caller's two streams and time range, records the stream sizes in the shared card
// state, then hands everything to fnDataExpand. The checks run in sequence and stop at the first
// failure, which is logged under its own step number and returned; a successful call logs nothing.
// Until every check has passed, the shared state is left untouched.
constexpr const char kRangeLine[] =
    "MVRA_DataExpand2,%s,rc=%d,pstRangeTime->lStart=%d:pstRangeTime->lStart_05sec=%d:"
    "pstRangeTime->lEnd=%d:pstRangeTime->lEnd_05sec=%d,NULL";

// Logs one of the lines that print the range fields (zeros when the range
// is absent).
Status LogRange(const char* step, Status rc, const MVRA_RANGE_TIME* r) {
  // A null range can arrive only from the not-open exit, since the other callers run after the
  // null check.
  const MVRA_RANGE_TIME none{};
  if (r == nullptr) r = &none;
  LogF(kRangeLine, step, rc, r->lStart, r->lStart_05sec, r->lEnd, r->lEnd_05sec);
  return rc;
}

// Presence, place and size are overwritten together, so no value of an earlier expansion stays
// mixed with the new ones.
void SetFileRecord(KnownFile file, std::uint8_t present, std::uint32_t size) {
  CardFileRecord& rec = State().card.files[file];
  rec.present = present;
  rec.start = 0;
  rec.end = 0;
  rec.size = size;
}

}  // namespace

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_DataExpand2(const unsigned char* pcSpdData,
                                                          int32_t lSpdDataSize,
                                                          const unsigned char* pcEngData,
                                                          int32_t lEngDataSize,
                                                          const MVRA_RANGE_TIME* pstRangeTime) {
  if (!LibraryOpen()) return LogRange("MVRA_DataExpand2(1)", kNotOpen, pstRangeTime);
  if (pcSpdData == nullptr) {
    LogF("MVRA_DataExpand2,MVRA_DataExpand2(2),rc=%d,pcSpdData=%d,NULL", kBadArgument, 0);
    return kBadArgument;
  }
  // Refusing zero and negative sizes here is what lets the later cast to unsigned keep the value
  // unchanged.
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
  // Both ends become counts of half seconds: 10 s with the half flag 1 gives 21. The arithmetic is
  // unsigned, so negative seconds wrap to large values.
  const std::uint32_t start = static_cast<std::uint32_t>(r.lStart) * 2u +
                              static_cast<std::uint32_t>(r.lStart_05sec);
  const std::uint32_t end =
      static_cast<std::uint32_t>(r.lEnd) * 2u + static_cast<std::uint32_t>(r.lEnd_05sec);
  // Equal ends pass; a start of 21 against an end of 20 is refused.
  if (start > end) return LogRange("MVRA_DataExpand2(6)", kBadArgument, pstRangeTime);

  const auto spd_size = static_cast<std::uint32_t>(lSpdDataSize);
  const auto eng_size = static_cast<std::uint32_t>(lEngDataSize);
  // The records are written before decoding and are not rolled back if it fails. The 24-hour entry
  // is marked absent because the caller supplies no such stream.
  SetFileRecord(kFileSpdDat, 1, spd_size);
  SetFileRecord(kFileEngDat, 1, eng_size);
  SetFileRecord(kFile24H, 0, 0);

  const std::uint32_t option[2] = {0, 0};
  // The seconds go in separately, while the half-second flags travel only inside r.
  const Status st = fnDataExpand(Bytes(pcSpdData, spd_size), Bytes(pcEngData, eng_size),
                                 static_cast<std::uint32_t>(r.lStart),
                                 static_cast<std::uint32_t>(r.lEnd), r, option);
  if (st != kOk) return LogRange("fnDataExpand(1)", st, pstRangeTime);
  return kOk;
}
