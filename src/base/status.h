// Status codes returned by every exported function (0 on success) and by
// the internal steps. Codes below 1000 report outcomes, not faults.
#ifndef MVRA_BASE_STATUS_H_
#define MVRA_BASE_STATUS_H_

#include <cstdint>

namespace mvra {

using Status = std::int32_t;

inline constexpr Status kOk = 0;
inline constexpr Status kSavedListFull = 1;        // record file written but not listed
inline constexpr Status kStopRunsToEnd = 7;        // MVRA_GetStopTime: stop reaches the end
inline constexpr Status kNothingFound = 10;        // no stop found / no path saved
inline constexpr Status kMorePaths = 11;           // a path returned, more follow
inline constexpr Status kNoCard = 1000;
inline constexpr Status kCardIoError = 1003;       // driver reported 1007
inline constexpr Status kBadMagic = 2001;
inline constexpr Status kRwTestMismatch = 2002;
inline constexpr Status kDataMissing = 2020;
inline constexpr Status kCardHoldsOperations = 2021;
inline constexpr Status kBad24HData = 2500;
inline constexpr Status kFolderCreate = 3000;
inline constexpr Status kFileCreate = 3001;
inline constexpr Status kFileWrite = 3002;
inline constexpr Status kFileRead = 3003;
inline constexpr Status kFileOpen = 3004;
inline constexpr Status kInstallOpen = 3007;
inline constexpr Status kInstallRead = 3008;
inline constexpr Status kImageNotSaved = 3009;
inline constexpr Status kNoData = 3501;
inline constexpr Status kNoBasicInfo = 3600;
inline constexpr Status kNoOptionHeld = 3700;
inline constexpr Status kNoOptionPart = 3701;
inline constexpr Status kCrewMasterRead = 4000;
inline constexpr Status kCarMasterRead = 4001;
inline constexpr Status kCrewMasterOpen = 4004;
inline constexpr Status kCarMasterOpen = 4005;
inline constexpr Status kCrewNotFound = 4050;
inline constexpr Status kCarNotFound = 4051;
inline constexpr Status kMasterSetting = 4100;
inline constexpr Status kBadArgument = 8000;
inline constexpr Status kNoReader = 9000;
inline constexpr Status kManyReaders = 9001;
inline constexpr Status kNoDriver = 9010;
inline constexpr Status kNotOpen = 9020;
inline constexpr Status kNoMemory = 9030;
inline constexpr Status kDriverStatus1002 = 9040;
inline constexpr Status kCardRebuild = 9050;
inline constexpr Status kLayoutTooLarge = 9051;
inline constexpr Status kDriverStatusBase = 10000;  // + raw driver status
// A driver status that has no n + 10000 form: negative (it would read as one
// of the codes above) or too large to add to. No n + 10000 is 10000 itself.
inline constexpr Status kDriverStatusOther = kDriverStatusBase;

}  // namespace mvra

#endif  // MVRA_BASE_STATUS_H_
