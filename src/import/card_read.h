// The import runs: a card in a reader slot, or a saved data file, made
// into record files. This file holds what the two variants share and the
// saved-file variant; the card variant's run, which drives the card
// reader over the card's state, is its export's.
#ifndef MVRA_IMPORT_CARD_READ_H_
#define MVRA_IMPORT_CARD_READ_H_

#include <cstdint>

#include "base/status.h"
#include "base/step_status.h"
#include "import/import_state.h"
#include "import/recording.h"

namespace mvra {

// The labels of a failed import run, as its export's log line names them:
// a failing step, or data left unsaved (ImportState::unsaved_files).
inline constexpr const char* kStepImportFailed = "fnCardReadRun(1)";
inline constexpr const char* kStepLeftUnsaved = "fnCardReadRun(2)";

// Where an import hands back what it saved: the caller's count and
// first-path buffer, and the status of the copy of the first path into it
// (0 or 11, else the failure fnGetSavedPath gave; 0 when nothing was saved).
struct SavedReport {
  std::int32_t* plSaveFileNum;
  char* pszDataPath;
  Status copied = kOk;
};

// Hands back the count and the first path of the saved-path list, when it
// holds any.
void ReportSaved(const ImportState& im, SavedReport* report);

// The outcome of a run that ended with `st`: labelled as data left unsaved
// when it is 2020 and a data file could not be saved whole, else as a
// failing step.
StepStatus ImportOutcome(Status st, const ImportState& im);

// File variant: a saved data file (256-byte header, speed and engine
// streams). The file is only read. Returns 2020 after saving what it could
// when the speed data holds more blocks than can be told apart.
StepStatus ImportSavedFile(const ImportContext& ctx, const char* pszReadDataPath,
                           SavedReport* report);

}  // namespace mvra

#endif  // MVRA_IMPORT_CARD_READ_H_
