// What the catalog keeps of a record file: its stored basic info and the
// figures of one decode of it through the library, so that listing a
// fleet's year needs no decode of a file that has not changed.
#ifndef MVRA_APP_CATALOG_RECORD_FIGURES_H_
#define MVRA_APP_CATALOG_RECORD_FIGURES_H_

#include <cstdint>
#include <string>

#include "app/rules/record_check.h"
#include "app/session/expansion.h"
#include "mvra.h"

namespace mvra::app {

enum class RecordKind {
  kOperation,  // one operation: speed and engine data
  kDay,        // one day of the 24-hour recording: speed only
};

struct RecordFigures {
  OptData_BasicInfo info{};  // as stored in the record file
  RecordKind kind = RecordKind::kOperation;
  // Positions (seconds since 1970 * 2 + half-second flag) of the decoded data.
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::int32_t distance = 0;       // units of 10 m driven in the decoded data
  std::int32_t max_speed = 0;      // 0.1 km/h
  std::uint32_t max_speed_at = 0;  // position
  std::int32_t running_time = 0;   // half-seconds, RecordData::running_time
  std::int32_t longest_driving = 0;          // half-seconds, RecordData::longest
  std::uint32_t longest_driving_from = 0;    // position
};

// The figures of a record decoded whole (DecodeRecord without a window).
RecordFigures FiguresOf(const RecordData& data);

// Decodes the record file whole with the library (which must be open):
// its figures, and what the rules need of it with the default limits.
// Returns 0, or the library's status with *what naming the step that
// failed.
std::int32_t ReadRecordFigures(const std::string& path, RecordFigures* figures,
                               RecordRuleData* rule_data, std::string* what);

}  // namespace mvra::app

#endif  // MVRA_APP_CATALOG_RECORD_FIGURES_H_
