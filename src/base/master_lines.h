// The lines of a crew or car master file as the library matches them,
// over the file's bytes: pure, so that the library's look-ups and the
// application's use of the current masters read a master one way.
#ifndef MVRA_BASE_MASTER_LINES_H_
#define MVRA_BASE_MASTER_LINES_H_

#include <cstdint>
#include <map>
#include <string>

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

// The matching of both look-ups over a master file's bytes, without
// settings, files or log lines. Lines end with a line feed (the bytes after
// the last one are no line); a comma or a carriage return ends a field; the
// first line whose field 1 converts to `code` wins. Over-long text fields
// are cut to their record fields. On a match fills *out and returns 0,
// else returns 4050 (crew) or 4051 (car) with *out untouched.
Status FindCrewLine(Bytes master, std::int32_t code, CrewMasterRec* out);
Status FindCarLine(Bytes master, std::int32_t code, CarMasterRec* out);

// Every code of a master with the name a look-up of it gives (field 2, cut
// as FindCrewLine or FindCarLine cuts it): the first line of a code wins.
// Code page 932, as held.
std::map<std::int32_t, std::string> CrewNames(Bytes master);
std::map<std::int32_t, std::string> CarNames(Bytes master);

}  // namespace mvra

#endif  // MVRA_BASE_MASTER_LINES_H_
