// Status codes returned by every exported function (0 on success) and by
// the internal steps: the public names of mvra.h, under the names the
// library's code uses.
#ifndef MVRA_BASE_STATUS_H_
#define MVRA_BASE_STATUS_H_

#include <cstdint>

#include "mvra.h"

namespace mvra {

using Status = std::int32_t;

inline constexpr Status kOk = MVRA_OK;
inline constexpr Status kSavedListFull = MVRA_SAVED_LIST_FULL;
inline constexpr Status kStopRunsToEnd = MVRA_STOP_RUNS_TO_END;
inline constexpr Status kNothingFound = MVRA_NOTHING_FOUND;
inline constexpr Status kMorePaths = MVRA_MORE_PATHS;
inline constexpr Status kNoCard = MVRA_E_NO_CARD;
inline constexpr Status kCardIoError = MVRA_E_CARD_IO;
inline constexpr Status kBadMagic = MVRA_E_BAD_MAGIC;
inline constexpr Status kRwTestMismatch = MVRA_E_RW_TEST;
inline constexpr Status kDataMissing = MVRA_E_DATA_MISSING;
inline constexpr Status kCardHoldsOperations = MVRA_E_CARD_HOLDS_OPERATIONS;
inline constexpr Status kBad24HData = MVRA_E_BAD_24H_DATA;
inline constexpr Status kFolderCreate = MVRA_E_FOLDER_CREATE;
inline constexpr Status kFileCreate = MVRA_E_FILE_CREATE;
inline constexpr Status kFileWrite = MVRA_E_FILE_WRITE;
inline constexpr Status kFileRead = MVRA_E_FILE_READ;
inline constexpr Status kFileOpen = MVRA_E_FILE_OPEN;
inline constexpr Status kInstallOpen = MVRA_E_INSTALL_OPEN;
inline constexpr Status kInstallRead = MVRA_E_INSTALL_READ;
inline constexpr Status kImageNotSaved = MVRA_E_IMAGE_NOT_SAVED;
inline constexpr Status kNoData = MVRA_E_NO_DATA;
inline constexpr Status kNoBasicInfo = MVRA_E_NO_BASIC_INFO;
inline constexpr Status kNoOptionHeld = MVRA_E_NO_OPTION_HELD;
inline constexpr Status kNoOptionPart = MVRA_E_NO_OPTION_PART;
inline constexpr Status kCrewMasterRead = MVRA_E_CREW_MASTER_READ;
inline constexpr Status kCarMasterRead = MVRA_E_CAR_MASTER_READ;
inline constexpr Status kCrewMasterOpen = MVRA_E_CREW_MASTER_OPEN;
inline constexpr Status kCarMasterOpen = MVRA_E_CAR_MASTER_OPEN;
inline constexpr Status kCrewNotFound = MVRA_E_CREW_NOT_FOUND;
inline constexpr Status kCarNotFound = MVRA_E_CAR_NOT_FOUND;
inline constexpr Status kMasterSetting = MVRA_E_MASTER_SETTING;
inline constexpr Status kBadArgument = MVRA_E_BAD_ARGUMENT;
inline constexpr Status kNoReader = MVRA_E_NO_READER;
inline constexpr Status kManyReaders = MVRA_E_MANY_READERS;
inline constexpr Status kNoDriver = MVRA_E_NO_DRIVER;
inline constexpr Status kNotOpen = MVRA_E_NOT_OPEN;
inline constexpr Status kNoMemory = MVRA_E_NO_MEMORY;
inline constexpr Status kDriverStatus1002 = MVRA_E_DEVICE;
inline constexpr Status kCardRebuild = MVRA_E_CARD_REBUILD;
inline constexpr Status kLayoutTooLarge = MVRA_E_LAYOUT_TOO_LARGE;
inline constexpr Status kDriverStatusBase = MVRA_E_DRIVER_BASE;
// A driver status that has no n + 10000 form: negative (it would read as one
// of the codes above) or too large to add to. No n + 10000 is 10000 itself.
inline constexpr Status kDriverStatusOther = kDriverStatusBase;

}  // namespace mvra

#endif  // MVRA_BASE_STATUS_H_
