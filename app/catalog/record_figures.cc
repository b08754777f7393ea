#include "app/catalog/record_figures.h"

namespace mvra::app {

RecordFigures FiguresOf(const RecordData& data) {
  RecordFigures f;
  f.info = data.info;
  f.kind = data.day24 ? RecordKind::kDay : RecordKind::kOperation;
  f.start = data.start;
  f.end = data.end;
  f.distance = data.distance;
  f.max_speed = data.max.speed;
  f.max_speed_at = data.max.at;
  f.running_time = static_cast<std::int32_t>(data.running_time);
  f.longest_driving = static_cast<std::int32_t>(data.longest.driving);
  f.longest_driving_from = data.longest.start;
  return f;
}

std::int32_t ReadRecordFigures(const std::string& path, RecordFigures* figures,
                               RecordRuleData* rule_data, std::string* what) {
  *figures = RecordFigures{};
  *rule_data = RecordRuleData{};
  RecordData data;
  const MVRA_RANGE_TIME whole{0, 0, 0, 0};
  if (const std::int32_t rc = DecodeRecord(path, whole, DecodeOptions{}, &data, what); rc != 0) {
    return rc;
  }
  *figures = FiguresOf(data);
  *rule_data = RuleDataOf(data, rules::Thresholds{});
  return 0;
}

}  // namespace mvra::app
