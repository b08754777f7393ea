// The parts of record_check.h that reach the library or the settings: kept
// apart, so that what only renders or applies the rules links without them.
#include <string>

#include "app/options/record_filter.h"
#include "app/rules/record_check.h"
#include "mvra.h"

namespace mvra::app {

std::int32_t ReadBasicInfo(const std::string& path, OptData_BasicInfo* info) {
  *info = OptData_BasicInfo{};
  if (const std::int32_t rc = MVRA_OptionDataRead(path.c_str()); rc != 0) return rc;
  return MVRA_GetOpt_BasicInfo(info);
}

bool ParseCheckArgs(const ParsedArgs& parsed, RecordFilter* filter, rules::Thresholds* limits,
                    std::string* error) {
  return ParseRecordFilter(parsed, filter, error) && ParseThresholds(parsed, limits, error);
}

}  // namespace mvra::app
