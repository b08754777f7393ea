// Crew and car master look-ups in the comma-separated master files named
// by the settings file (read afresh at every call).
#ifndef MVRA_OPTION_MASTERS_H_
#define MVRA_OPTION_MASTERS_H_

#include <cstdint>

#include "base/master_lines.h"
#include "base/status.h"

namespace mvra {

// The look-ups the import and the expansion make for each code they meet.
// `ini_file` is the settings file named at open, whose FilePath and master
// file name are read afresh, with the defaults the loaded settings have
// (Crew.csv, Car.csv); null while the library is not open (9020). 0 when found
// (the record filled), else a status; the record is left untouched on
// failure. Unlike the library's other steps, both log their own failures:
// each look-up made during an import or an expansion has its line.
Status MVRA_GetCrewMaster(const char* ini_file, CrewMasterRec* pstCrew, std::int32_t lCrewCode);
Status MVRA_GetCarMaster(const char* ini_file, CarMasterRec* pstCar, std::int32_t lCarNumber);

}  // namespace mvra

#endif  // MVRA_OPTION_MASTERS_H_
