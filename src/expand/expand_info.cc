// The summary of the expansion: its extent, running time, the longest
// continuous driving, the driver, share and car with their master names,
// and the distance.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/bytes.h"
#include "base/text.h"
#include "expand/queries.h"
#include "expand/series.h"
#include "frame/log.h"
#include "frame/state.h"
#include "option/masters.h"

namespace mvra {
namespace {

// Driving continues until the breaks counted add up to 30 minutes; only a
// stop of at least 10 minutes (or the final one) counts as a break.
inline constexpr std::int64_t kBreakSamples = 1200;
inline constexpr std::int64_t kBreaksEndDriving = 3600;
// Bounds the scan: 15 days hold no more stops of the shortest StopTime
// than this.
inline constexpr int kMaxStopsScanned = 2160;

// Step at which the longest-driving scan failed, for the log line.
struct ScanFailure {
  const char* step = nullptr;
  Status rc = kOk;
};

ScanFailure ContinuousDriving(MVRA_EXPAND_INFO_TIME* t) {
  std::int32_t run_time = 0;
  if (const Status rc = RunTime(t->lStart, t->lEnd, &run_time); rc != kOk) {
    return {"MVRA_GetRunTime(1)", rc};
  }
  t->lRunTime = run_time;
  std::uint32_t p = 0;
  if (const Status rc = fnGetRunStartTime(&p); rc != kOk) return {"fnGetRunStartTime(1)", rc};
  t->lContRunTime = run_time / 2;
  t->lContRunStart = static_cast<std::int32_t>(p / 2);
  t->lContRunStart_05sec = static_cast<std::int32_t>(p % 2);

  std::int64_t run_start = p;  // R: start of the current continuous driving
  std::int64_t breaks = 0;     // A: breaks counted since R
  std::int64_t best = 0;       // B
  std::uint32_t search = p;    // S
  for (int n = 0; n < kMaxStopsScanned; ++n) {
    MVRA_STOP_TIME stop;
    const Status rc = FindStop(static_cast<std::int32_t>(search / 2),
                               static_cast<std::int32_t>(search % 2), 0, &stop);
    if (rc == kNothingFound) break;
    if (rc != kOk && rc != kStopRunsToEnd) return {"MVRA_GetStopTime(1)", rc};
    const bool to_end = rc == kStopRunsToEnd;
    if (stop.lStopLength >= kBreakSamples || to_end) breaks += stop.lStopLength;
    const std::int64_t stop_end =
        static_cast<std::int64_t>(static_cast<std::uint32_t>(stop.lEnd)) * 2 + stop.lEnd_05sec;
    if (breaks < kBreaksEndDriving && !to_end) {
      search = static_cast<std::uint32_t>(stop_end + 1);
      continue;
    }
    const std::int64_t driving = stop_end - run_start - breaks + 1;
    if (driving > best) {
      best = driving;
      t->lContRunTime = static_cast<std::int32_t>(driving / 2);
      t->lContRunStart = static_cast<std::int32_t>(run_start / 2);
      t->lContRunStart_05sec = static_cast<std::int32_t>(run_start % 2);
    }
    if (to_end) break;
    search = static_cast<std::uint32_t>(stop_end + 1);
    run_start = search;
    breaks = 0;
  }
  return {};
}

// "<fallback text>(<code>)" cut to the field, never into the next one.
template <std::size_t N>
void NoMatchName(char (&field)[N], std::string_view text, std::int32_t code) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*s(%08d)", static_cast<int>(text.size()), text.data(),
                static_cast<int>(code));
  CopyField(field, buf);
}

void Names(MVRA_EXPAND_INFO_CREW* c) {
  LibraryState& st = State();
  const BlockIndex* index = st.expand.block_index.get();
  const std::uint32_t driver = index ? index->entry[0][kBlockDriverCode] : 0;
  const std::uint32_t car = index ? index->entry[0][kBlockCarCode] : 0;

  c->lDriverCode = static_cast<std::int32_t>(driver);
  CrewMasterRec crew{};
  if (MVRA_GetCrewMaster(&crew, c->lDriverCode) == kOk) {
    CopyField(c->szDriverName, FieldText(crew.szCrewName));
  } else {
    NoMatchName(c->szDriverName, FieldText(st.settings.szNoMatchDriver), c->lDriverCode);
  }
  CopyField(c->szDriverPostName, FieldText(crew.szCrewPostName));

  c->lShareCode = static_cast<std::int32_t>(LoadBe32(st.expand.basic_info_copy + 64));
  CrewMasterRec share{};
  if (MVRA_GetCrewMaster(&share, c->lShareCode) == kOk) {
    CopyField(c->szShareName, FieldText(share.szCrewName));
  }

  c->lCarCode = static_cast<std::int32_t>(car);
  CarMasterRec car_rec{};
  if (MVRA_GetCarMaster(&car_rec, c->lCarCode) == kOk) {
    CopyField(c->szCarName, FieldText(car_rec.szCarName));
  } else {
    NoMatchName(c->szCarName, FieldText(st.settings.szNoMatchCar), c->lCarCode);
  }
}

}  // namespace

}  // namespace mvra

using namespace mvra;

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetExpandDataInfo(
    MVRA_EXPAND_INFO_TIME* pstExpandDataInfo_Time, MVRA_EXPAND_INFO_CREW* pstExpandDataInfo_Crew,
    int32_t* plDistance) {
  const Status ready = QueryReady();
  if (ready == kNotOpen) {
    LogF("MVRA_GetExpandDataInfo,MVRA_GetExpandDataInfo(1),rc=%d,NULL,NULL", ready);
    return ready;
  }
  if (ready != kOk) {
    LogF("MVRA_GetExpandDataInfo,MVRA_GetExpandDataInfo(2),rc=%d,NULL,NULL", ready);
    return ready;
  }
  if (pstExpandDataInfo_Time == nullptr || pstExpandDataInfo_Crew == nullptr ||
      plDistance == nullptr) {
    LogF("MVRA_GetExpandDataInfo,MVRA_GetExpandDataInfo(3),rc=%d,NULL,NULL", kBadArgument);
    return kBadArgument;
  }
  MVRA_EXPAND_INFO_TIME* t = pstExpandDataInfo_Time;
  std::memset(t, 0, sizeof *t);
  std::memset(pstExpandDataInfo_Crew, 0, sizeof *pstExpandDataInfo_Crew);
  *plDistance = 0;

  const ExpansionState& e = State().expand.expansion;
  t->lStart = static_cast<std::int32_t>(e.start_position / 2);
  t->lStart_05sec = static_cast<std::int32_t>(e.start_position % 2);
  t->lEnd = static_cast<std::int32_t>(e.end_position / 2);
  t->lEnd_05sec = static_cast<std::int32_t>(e.end_position % 2);
  const std::uint32_t recorded = e.end_position - e.start_position;
  t->lRecTime = static_cast<std::int32_t>(recorded);
  t->lDrvDay = static_cast<std::int32_t>(recorded / kPositionsPerDay + 1);

  if (const ScanFailure f = ContinuousDriving(t); f.rc != kOk) {
    LogF("MVRA_GetExpandDataInfo,%s,rc=%d,NULL,pstExpandDataInfo_Time->lStart=%d:"
         "pstExpandDataInfo_Time->lStart_05sec=%d:pstExpandDataInfo_Time->lEnd=%d:"
         "pstExpandDataInfo_Time->lEnd_05sec=%d:pstExpandDataInfo_Time->lRecTime=%d:"
         "pstExpandDataInfo_Time->lDrvDay=%d",
         f.step, f.rc, t->lStart, t->lStart_05sec, t->lEnd, t->lEnd_05sec, t->lRecTime,
         t->lDrvDay);
    return f.rc;
  }
  Names(pstExpandDataInfo_Crew);
  *plDistance = static_cast<std::int32_t>(e.running_distance);
  return kOk;
}
