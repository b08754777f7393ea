// The basic-info record of an operation or day entry, as the import fills
// it: times and distances from the operation's records, the maximum speed
// through a decode, names from the masters. Records are in host order.
#ifndef MVRA_IMPORT_IMPORT_BASIC_INFO_H_
#define MVRA_IMPORT_IMPORT_BASIC_INFO_H_

#include <cstdint>

#include "base/bytes.h"
#include "base/status.h"
#include "import/import_state.h"
#include "import/recording.h"
#include "mvra.h"

namespace mvra {

// Walks the operation's valid records (check byte right) of `events` from
// lEventStart through lEventEnd, never past `events`: start and end times
// and distances, working time and days.
void FillTimesFromRecords(Bytes events, const OperationEntry& op, OptData_BasicInfo* info);

// The maximum speed of the series expanded in `ex` within [search_start,
// search_end) (whole seconds) into the three maximum-speed fields. Returns
// 0, or the query's failure (9020 unless `library_open`), logged as
// MVRA_GetMaxSpeed logs it (the import asks the same question for every
// record it writes, and the line is due whichever asked); the fields are
// then left as they were.
[[nodiscard]] Status FillMaxSpeedOf(const ExpandState& ex, bool library_open,
                                    std::int32_t search_start, std::int32_t search_end,
                                    OptData_BasicInfo* info);

// Decodes the operation's time range of the recording and asks for its
// maximum speed. Returns the decode's status (3501: nothing in the range).
[[nodiscard]] Status FillMaxSpeed(const ImportContext& ctx, const LoadedRecording& rec,
                                  const OperationEntry& op, OptData_BasicInfo* info);

// Import time, codes and names from the masters (the settings' no-match
// texts when a code is not found). `with_crew_extras` also fills the post
// name and the share name (operations, not day entries).
void FillNames(const ImportContext& ctx, std::uint32_t driver_code, std::uint32_t car_code,
               bool with_crew_extras, OptData_BasicInfo* info);

}  // namespace mvra

#endif  // MVRA_IMPORT_IMPORT_BASIC_INFO_H_
