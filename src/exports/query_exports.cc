// The questions an application asks about the expanded series:
// MVRA_ExpandDataRead, MVRA_GetExpandDataInfo, MVRA_GetRunTime,
// MVRA_GetMaxSpeed, MVRA_GetExpandDataSerial, MVRA_GetSpdEngDistData and
// MVRA_GetStopTime.
#include <cstdint>
#include <cstring>

#include "base/text.h"
#include "expand/expand_info.h"
#include "expand/queries.h"
#include "expand/series.h"
#include "exports/state.h"
#include "frame/log.h"
#include "mvra.h"

namespace mvra {

void LogMaxSpeedFailure(Status rc, std::int32_t lSearchStart, std::int32_t lSearchEnd) {
  const char* step = rc == kNotOpen       ? "MVRA_GetMaxSpeed(1)"
                     : rc == kBadArgument ? "MVRA_GetMaxSpeed(3)"
                                          : "MVRA_GetMaxSpeed(2)";
  LogF("MVRA_GetMaxSpeed,%s,rc=%d,lSearchStart=%d:lSearchEnd=%d,NULL", step, rc, lSearchStart,
       lSearchEnd);
}

}  // namespace mvra

using namespace mvra;

namespace {

// 9020 when the library is not open, else what QueryReady says.
Status Ready(const ExpandState& x) { return LibraryOpen() ? QueryReady(x) : kNotOpen; }

Status LogRead(int step, Status rc, int32_t lSerNum, int32_t lScope) {
  LogF("MVRA_ExpandDataRead,MVRA_ExpandDataRead(%d),rc=%d,lSerNum=%d:lScope=%d,NULL", step, rc,
       lSerNum, lScope);
  return rc;
}

// The line of a failed readiness check of MVRA_GetExpandDataInfo, which
// MVRA_GetExpandDataSerial writes as well.
Status LogInfoNotReady(Status rc) {
  LogF("MVRA_GetExpandDataInfo,MVRA_GetExpandDataInfo(%d),rc=%d,NULL,NULL",
       rc == kNotOpen ? 1 : 2, rc);
  return rc;
}

}  // namespace

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_ExpandDataRead(int32_t lSerNum, int32_t lScope,
                                                             MVRA_EXPAND_DATA* pstExpandData) {
  const ExportCall serialized;
  if (!LibraryOpen()) return LogRead(1, kNotOpen, lSerNum, lScope);
  const ExpandState& x = State().expand;
  const Sample* series = x.FullSeries();
  if (x.expansion.start_position == 0 || series == nullptr)
    return LogRead(2, kNoData, lSerNum, lScope);
  if (pstExpandData == nullptr) return LogRead(3, kBadArgument, lSerNum, lScope);
  ReadStretch(series, lSerNum, lScope, pstExpandData);
  return kOk;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetExpandDataInfo(
    MVRA_EXPAND_INFO_TIME* pstExpandDataInfo_Time, MVRA_EXPAND_INFO_CREW* pstExpandDataInfo_Crew,
    int32_t* plDistance) {
  const ExportCall serialized;
  const ExpandState& x = State().expand;
  if (const Status ready = Ready(x); ready != kOk) return LogInfoNotReady(ready);
  if (pstExpandDataInfo_Time == nullptr || pstExpandDataInfo_Crew == nullptr ||
      plDistance == nullptr) {
    LogF("MVRA_GetExpandDataInfo,MVRA_GetExpandDataInfo(3),rc=%d,NULL,NULL", kBadArgument);
    return kBadArgument;
  }
  MVRA_EXPAND_INFO_TIME* t = pstExpandDataInfo_Time;
  std::memset(t, 0, sizeof *t);
  std::memset(pstExpandDataInfo_Crew, 0, sizeof *pstExpandDataInfo_Crew);
  *plDistance = 0;
  ExpansionExtent(x.expansion, t);

  std::uint32_t first_moving = 0;
  if (const Status rc = fnGetRunStartTime(x, &first_moving); rc != kOk) {
    LogF("MVRA_GetExpandDataInfo,fnGetRunStartTime(1),rc=%d,NULL,"
         "pstExpandDataInfo_Time->lStart=%d:pstExpandDataInfo_Time->lStart_05sec=%d:"
         "pstExpandDataInfo_Time->lEnd=%d:"
         "pstExpandDataInfo_Time->lEnd_05sec=%d:pstExpandDataInfo_Time->lRecTime=%d:"
         "pstExpandDataInfo_Time->lDrvDay=%d",
         rc, t->lStart, t->lStart_05sec, t->lEnd, t->lEnd_05sec, t->lRecTime, t->lDrvDay);
    return rc;
  }
  const FrameState& frame = State().frame;
  DrivingTimes(x, StopThreshold(frame.settings.lStopTime), first_moving, t);
  CrewNames(x, frame.gszIniFile, FieldText(frame.settings.szNoMatchDriver),
            FieldText(frame.settings.szNoMatchCar), pstExpandDataInfo_Crew);
  *plDistance = static_cast<std::int32_t>(x.expansion.running_distance);
  return kOk;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetRunTime(int32_t lSearchStart, int32_t lSearchEnd,
                                                         int32_t* plRunTime) {
  const ExportCall serialized;
  const ExpandState& x = State().expand;
  const Status rc = Ready(x);
  if (rc == kNotOpen) {
    LogF("MVRA_GetRunTime,MVRA_GetRunTime(1),rc=%d,lSearchStart=%d:lSearchEnd=%d,NULL", rc,
         lSearchStart, lSearchEnd);
    return rc;
  }
  if (rc != kOk) {
    LogF("MVRA_GetRunTime,MVRA_GetRunTime(2),rc=%d,lSearchStart=%d:lSearchEnd=%d,NULL", rc,
         lSearchStart, lSearchEnd);
    return rc;
  }
  if (plRunTime == nullptr) {
    LogF("MVRA_GetRunTime,MVRA_GetRunTime(3),rc=%d,lSearchStart=%d:lSearchEnd=%d,NULL",
         kBadArgument, lSearchStart, lSearchEnd);
    return kBadArgument;
  }
  *plRunTime = RunTimeIn(x, SearchWindow(x, lSearchStart, lSearchEnd));
  return kOk;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetMaxSpeed(int32_t lSearchStart, int32_t lSearchEnd,
                                                          MVRA_MAX_SPEED* pstMaxSpeed) {
  const ExportCall serialized;
  const Status rc = MaxSpeed(LibraryOpen(), State().expand, lSearchStart, lSearchEnd, pstMaxSpeed);
  if (rc != kOk) LogMaxSpeedFailure(rc, lSearchStart, lSearchEnd);
  return rc;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetExpandDataSerial(int32_t* plSerial) {
  const ExportCall serialized;
  const ExpandState& x = State().expand;
  if (const Status ready = Ready(x); ready != kOk) return LogInfoNotReady(ready);
  if (plSerial == nullptr) {
    LogF("MVRA_GetExpandDataSerial,MVRA_GetExpandDataSerial(3),rc=%d,NULL,NULL", kBadArgument);
    return kBadArgument;
  }
  *plSerial = static_cast<int32_t>(x.expansion.serial);
  return kOk;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetSpdEngDistData(int32_t lEngNum,
                                                                uint32_t* plDistData) {
  const ExportCall serialized;
  ExpandState& x = State().expand;
  const Status rc = Ready(x);
  if (rc == kNotOpen) {
    LogF("MVRA_GetSpdEngDistData,MVRA_GetSpdEngDistData(1),rc=%d,lEngNum=%d,NULL", rc, lEngNum);
    return rc;
  }
  if (rc != kOk) {
    LogF("MVRA_GetSpdEngDistData,MVRA_GetSpdEngDistData(2),rc=%d,lEngNum=%d,NULL", rc, lEngNum);
    return rc;
  }
  if (lEngNum < 1 || lEngNum > kDistRows || plDistData == nullptr) {
    LogF("MVRA_GetSpdEngDistData,MVRA_GetSpdEngDistData(3),rc=%d,lEngNum=%d,NULL", kBadArgument,
         lEngNum);
    return kBadArgument;
  }
  // The first row read after a decode takes the counts it left.
  std::memcpy(plDistData, x.Distribution().cell[lEngNum - 1], sizeof(std::uint32_t) * kDistColumns);
  return kOk;
}

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetStopTime(int32_t lSearchStart,
                                                          int32_t lSearchStart05sec,
                                                          int32_t lTimeSelect,
                                                          MVRA_STOP_TIME* pstStopTime) {
  const ExportCall serialized;
  const ExpandState& x = State().expand;
  const Status ready = Ready(x);
  if (ready == kNotOpen) {
    LogF("MVRA_GetStopTime,MVRA_GetStopTime(1),rc=%d,lSearchStart=%d:lSearchStart05sec=%d:"
         "lTimeSelect=%d,NULL",
         ready, lSearchStart, lSearchStart05sec, lTimeSelect);
    return ready;
  }
  if (static_cast<std::uint32_t>(lTimeSelect) > 3 || pstStopTime == nullptr) {
    LogF("MVRA_GetStopTime,MVRA_GetStopTime(2),rc=%d,lSearchStart=%d:lSearchStart05sec=%d:"
         "lTimeSelect=%d,NULL",
         kBadArgument, lSearchStart, lSearchStart05sec, lTimeSelect);
    return kBadArgument;
  }
  if (ready != kOk) {
    LogF("MVRA_GetStopTime,MVRA_GetStopTime(3),rc=%d,lSearchStart=%d:lSearchStart05sec=%d:"
         "lTimeSelect=%d,NULL",
         ready, lSearchStart, lSearchStart05sec, lTimeSelect);
    return ready;
  }
  // 7 and 10 are answers, not failures: no log line.
  return FindStop(x, StopThreshold(State().frame.settings.lStopTime), lSearchStart,
                  lSearchStart05sec, static_cast<std::uint32_t>(lTimeSelect), pstStopTime);
}
