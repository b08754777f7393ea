/*
 * Fills an OptData_BasicInfo in steps that pass values on through the record itself and the shared
 * State(). FillTimesFromRecords must run before FillMaxSpeed, which takes its decode range from
 * the start and end times found there. FillMaxSpeed decodes into State().expand, and
 * FillMaxSpeedOf then queries that expansion. FillNames needs no times, but with crew extras it
 * reads lShareCode, which must already be set.
 */
#include "import/import_basic_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "card/layout.h"
#include "expand/codec.h"
#include "expand/queries.h"
#include "frame/state.h"
#include "import/operations.h"
#include "option/masters.h"

namespace mvra {
namespace {

// "%s(%08d)" with a no-match text, cut to the field.
void NoMatchText(char* field, std::size_t width, const char* text, std::uint32_t code) {
  char buf[96];
  // Capping the text at 40 bytes keeps the result inside buf, since the brackets, a signed 32-bit
  // number and the terminator add at most 14. Code 123 gives the text followed by "(00000123)".
  std::snprintf(buf, sizeof buf, "%.40s(%08d)", text, static_cast<std::int32_t>(code));
  CopyField(field, width, buf);
}

Bytes LoadedEngineData() {
  const ByteBuffer& eng = State().card.engine_data;
  const CardFileRecord& rec = State().card.files[kFileEngDat];
  if (!rec.present) return {};
  // The smaller of the two sizes is used, so the view stays inside both the buffer and the
  // recorded file.
  return {eng.data(), std::min<std::size_t>(eng.size(), rec.size)};
}

}  // namespace

void FillTimesFromRecords(const OperationEntry& op, OptData_BasicInfo* info) {
  const ByteBuffer& events = State().import.event_records;
  const std::size_t size =
      std::min<std::size_t>(events.size(), State().card.files[kFileEveReco].size);
  // The start is rounded down to a record boundary, so 35 becomes 32. A record beginning exactly
  // at lEventEnd is still read, while one cut off by the end of the data is not: with 40 bytes,
  // offset 32 is skipped.
  for (std::size_t off = op.lEventStart & ~std::size_t{15};
       off <= op.lEventEnd && off + kEventRecordSize <= size; off += kEventRecordSize) {
    const std::uint8_t* rec = events.data() + off;
    if (rec[15] != EventCheckByte(rec)) continue;
    std::uint32_t time, value;
    if (rec[0] == kEventStart) {
      ReadTimeAndValue(rec, &time, &value);
      info->lRecStartTime = static_cast<std::int32_t>(time);
      info->lRecStartDistance = static_cast<std::int32_t>(value);
    } else if (rec[0] == kEventEnd) {
      ReadTimeAndValue(rec, &time, &value);
      info->lRecEndTime = static_cast<std::int32_t>(time);
      info->lRecEndDistance = static_cast<std::int32_t>(value);
      // Uses the start time already in the record, so the start record has to come before the end
      // record. An end earlier than the start counts as no working time.
      info->lWorkTime = info->lRecEndTime >= info->lRecStartTime
                            ? info->lRecEndTime - info->lRecStartTime
                            : 0;
      // Counts started 24-hour spans, not calendar dates: 86399 seconds give 1 and 86400 give 2.
      info->lWorkDayNum = info->lWorkTime / 86400 + 1;
      return;
    }
  }
}

Status FillMaxSpeedOf(std::int32_t search_start, std::int32_t search_end,
                      OptData_BasicInfo* info) {
  // The query fills a local, so a failure leaves the caller's fields untouched.
  MVRA_MAX_SPEED max{};
  const Status st =
      MaxSpeed(State().frame.glOpen == 1, State().expand, search_start, search_end, &max);
  if (st != kOk) {
    LogMaxSpeedFailure(st, search_start, search_end);
    return st;
  }
  info->lMaxSpd = max.lMaxSpd;
  info->lMaxSpdTime = max.lMaxSpdTime;
  info->lMaxSpdTime05sec = max.lMaxSpdTime05sec;
  return kOk;
}

Status FillMaxSpeed(const OperationEntry& op, OptData_BasicInfo* info) {
  const auto start = static_cast<std::uint32_t>(info->lRecStartTime);
  const auto end = static_cast<std::uint32_t>(info->lRecEndTime);
  MVRA_RANGE_TIME range{info->lRecStartTime, 0, info->lRecEndTime, 0};
  const std::uint32_t option[2] = {op.lCarCode, op.lBlockTag};
  Status st = fnDataExpand(State().expand, LoadedSpeedData(), LoadedEngineData(), start, end, range,
                           option);
  if (st != kOk) return st;
  const ExpansionState& ex = State().expand.expansion;
  // A failure leaves the three fields 0.
  (void)FillMaxSpeedOf(static_cast<std::int32_t>(ex.start_position / 2),
                       static_cast<std::int32_t>(ex.end_position / 2), info);
  return kOk;
}

void FillNames(std::uint32_t driver_code, std::uint32_t car_code, bool with_crew_extras,
               OptData_BasicInfo* info) {
  const Settings& s = State().frame.settings;
  info->lReadTime = State().import.lReadTime;
  info->lDriverCode = static_cast<std::int32_t>(driver_code);
  CrewMasterRec crew{};
  if (MVRA_GetCrewMaster(State().frame.gszIniFile, &crew, static_cast<std::int32_t>(driver_code)) == kOk) {
    std::memcpy(info->szDriverName, crew.szCrewName, 16);
  } else {
    NoMatchText(info->szDriverName, sizeof info->szDriverName, s.szNoMatchDriver, driver_code);
  }
  // The post name comes from the crew record looked up above. If the share code is not found,
  // szShareName keeps its old contents and gets no no-match text.
  if (with_crew_extras) {
    std::memcpy(info->szDriverPostName, crew.szCrewPostName, 32);
    CrewMasterRec share{};
    if (MVRA_GetCrewMaster(State().frame.gszIniFile, &share, info->lShareCode) == kOk) {
      std::memcpy(info->szShareName, share.szCrewName, 16);
    }
  }
  info->lCarCode = static_cast<std::int32_t>(car_code);
  CarMasterRec car{};
  if (MVRA_GetCarMaster(State().frame.gszIniFile, &car, static_cast<std::int32_t>(car_code)) == kOk) {
    std::memcpy(info->szCarName, car.szCarName, 32);
  } else {
    NoMatchText(info->szCarName, sizeof info->szCarName, s.szNoMatchCar, car_code);
  }
}

}  // namespace mvra
