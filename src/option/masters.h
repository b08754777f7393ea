// Crew and car master look-ups in the comma-separated master files named
// by the settings file (read afresh at every call).
#ifndef MVRA_OPTION_MASTERS_H_
#define MVRA_OPTION_MASTERS_H_

#include <cstdint>

#include "base/bytes.h"
#include "base/status.h"

namespace mvra {

struct CrewMasterRec {
  std::int32_t lCrewCode;
  char szCrewName[20];
  char szCrewField3[36];
  char szCrewPostName[36];
  std::int32_t lCrewField6;
};
static_assert(sizeof(CrewMasterRec) == 100);

struct CarMasterRec {
  std::int32_t lCarNumber;
  char szCarName[36];
};
static_assert(sizeof(CarMasterRec) == 40);

// The look-ups the import and the expansion make for each code they meet.
// `ini_file` is the settings file named at open, whose FilePath and master
// file name are read afresh, with the defaults the loaded settings have
// (Crew.csv, Car.csv); null while the library is not open (9020). 0 when found
// (the record filled), else a status; the record is left untouched on
// failure. Unlike the library's other steps, both log their own failures:
// each look-up made during an import or an expansion has its line.
Status MVRA_GetCrewMaster(const char* ini_file, CrewMasterRec* pstCrew, std::int32_t lCrewCode);
Status MVRA_GetCarMaster(const char* ini_file, CarMasterRec* pstCar, std::int32_t lCarNumber);

// The matching of both look-ups over a master file's bytes, without
// settings, files or log lines. Lines end with a line feed (the bytes after
// the last one are no line); a comma or a carriage return ends a field; the
// first line whose field 1 converts to `code` wins. Over-long text fields
// are cut to their record fields. On a match fills *out and returns 0,
// else returns 4050 (crew) or 4051 (car) with *out untouched.
Status FindCrewLine(Bytes master, std::int32_t code, CrewMasterRec* out);
Status FindCarLine(Bytes master, std::int32_t code, CarMasterRec* out);

}  // namespace mvra

#endif  // MVRA_OPTION_MASTERS_H_
