// The import runs: a card in a reader slot, or a saved data file, made
// into record files.
#ifndef MVRA_IMPORT_CARD_READ_H_
#define MVRA_IMPORT_CARD_READ_H_

#include <cstdint>

#include "base/status.h"

namespace mvra {

// Card variant: loads the card's recording, stores the record files and
// rebuilds the card for a fresh recording period. The card is rebuilt only
// when every operation and every day the card holds has its record file:
// when a data file could not be read whole (ImportState::unsaved_files)
// the files that could be made are saved and reported, the card is left as
// it was and 2020 returned. When the rebuild fails the recorded data is
// erased anyway (it is saved) and 9050 or 9051 returned.
Status fnCardReadRun(std::int32_t lRWNumber, std::int32_t lSlot, std::int32_t* plSaveFileNum,
                     char* pszDataPath);

// File variant: a saved data file (256-byte header, speed and engine
// streams). The file is only read. Returns 2020 after saving what it could
// when the speed data holds more blocks than can be told apart.
Status fnCardReadRun(const char* pszReadDataPath, std::int32_t* plSaveFileNum, char* pszDataPath);

}  // namespace mvra

#endif  // MVRA_IMPORT_CARD_READ_H_
