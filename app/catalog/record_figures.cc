#include "app/catalog/record_figures.h"

#include "app/session/expansion.h"

namespace mvra::app {

bool DecodedHasEngine(std::uint32_t first_index, std::uint32_t samples) {
  if (samples == 0) return false;
  MVRA_EXPAND_DATA d{};
  if (MVRA_ExpandDataRead(static_cast<std::int32_t>(first_index),
                          static_cast<std::int32_t>(samples), &d) != 0) {
    return false;
  }
  return d.lEngMax != 0;
}

std::int32_t ReadRecordFigures(const std::string& path, RecordFigures* figures,
                               std::string* what) {
  *figures = RecordFigures{};
  if (path.size() >= 260) {
    *what = "the path is longer than 259 bytes";
    return 8000;
  }
  if (const std::int32_t rc = MVRA_OptionDataRead(path.c_str()); rc != 0) {
    *what = "the basic info cannot be read";
    return rc;
  }
  if (const std::int32_t rc = MVRA_GetOpt_BasicInfo(&figures->info); rc != 0) {
    *what = "the basic info cannot be read";
    return rc;
  }
  const MVRA_RANGE_TIME whole{0, 0, 0, 0};
  if (const std::int32_t rc = MVRA_DataExpand(path.c_str(), &whole); rc != 0) {
    *what = "the record file cannot be decoded";
    return rc;
  }
  MVRA_EXPAND_INFO_TIME time{};
  MVRA_EXPAND_INFO_CREW crew{};
  std::int32_t distance = 0;
  if (const std::int32_t rc = MVRA_GetExpandDataInfo(&time, &crew, &distance); rc != 0) {
    *what = "the decoded data cannot be summed up";
    return rc;
  }
  MVRA_MAX_SPEED max{};
  if (const std::int32_t rc = MVRA_GetMaxSpeed(0, 0, &max); rc != 0) {
    *what = "the maximum speed cannot be found";
    return rc;
  }
  std::int32_t serial = 0;
  if (const std::int32_t rc = MVRA_GetExpandDataSerial(&serial); rc != 0) {
    *what = "the decoded data cannot be summed up";
    return rc;
  }
  const SeriesExtent extent = ExtentOf(time);
  figures->start = extent.start;
  figures->end = extent.end;
  figures->distance = distance;
  figures->max_speed = max.lMaxSpd;
  figures->max_speed_at =
      static_cast<std::uint32_t>(max.lMaxSpdTime) * 2 + (max.lMaxSpdTime05sec != 0 ? 1 : 0);
  figures->running_time = time.lRunTime;
  figures->longest_driving = time.lContRunTime;
  figures->longest_driving_from = static_cast<std::uint32_t>(time.lContRunStart) * 2 +
                                  (time.lContRunStart_05sec != 0 ? 1 : 0);
  // The library gives no kind: a decode without a block serial and without
  // any engine revolutions is a day of the 24-hour recording.
  const bool engine = DecodedHasEngine(extent.Index(extent.start), extent.end - extent.start);
  figures->kind = serial == 0 && !engine ? RecordKind::kDay : RecordKind::kOperation;
  return 0;
}

}  // namespace mvra::app
