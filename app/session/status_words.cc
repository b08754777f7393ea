#include "app/session/status_words.h"

#include <string>

#include "mvra.h"

namespace mvra::app {
namespace {

// The words for one library status, keyed by its name in mvra.h: what it
// means, and what the user can do about it where there is something to
// say.
struct StatusWords {
  std::int32_t status;
  const char* name;
  const char* text;
  const char* advice;  // null: nothing to add
};

#define MVRA_STATUS(name) name, #name

constexpr StatusWords kStatusWords[] = {
    {MVRA_STATUS(MVRA_SAVED_LIST_FULL),
     "the list of saved files is full (128); further record files were written but not listed",
     nullptr},
    {MVRA_STATUS(MVRA_STOP_RUNS_TO_END), "the stop found runs to the end of the data", nullptr},
    {MVRA_STATUS(MVRA_NOTHING_FOUND), "nothing was found: no stop, or no further saved path", nullptr},
    {MVRA_STATUS(MVRA_MORE_PATHS), "more saved paths follow", nullptr},
    {MVRA_STATUS(MVRA_E_NO_CARD), "no usable card in the reader", nullptr},
    {MVRA_STATUS(MVRA_E_CARD_IO), "the card could not be read or written", nullptr},
    {MVRA_STATUS(MVRA_E_BAD_MAGIC), "the card does not carry the recorder's layout",
     "this card was never laid out by a recorder; prepare it with mvra init-card"},
    {MVRA_STATUS(MVRA_E_RW_TEST), "the card failed its read/write test", nullptr},
    {MVRA_STATUS(MVRA_E_DATA_MISSING), "the expected data is missing",
     "the card keeps its recording; check the card in a recorder, then import it again "
     "(the library's log names what is missing)"},
    {MVRA_STATUS(MVRA_E_CARD_HOLDS_OPERATIONS),
     "the card still holds recorded operations; import them first (mvra import) or "
     "initialise with --force, which saves an image of the card first",
     nullptr},
    {MVRA_STATUS(MVRA_E_BAD_24H_DATA), "the 24-hour data is malformed", nullptr},
    {MVRA_STATUS(MVRA_E_FOLDER_CREATE), "a folder could not be created or a path is too long",
     "check that the data folder (DataFolder in the settings file) can be created and "
     "that the disk has room"},
    {MVRA_STATUS(MVRA_E_FILE_CREATE), "a file could not be created",
     "check that the data folder can be written and that the disk has room"},
    {MVRA_STATUS(MVRA_E_FILE_WRITE), "a file could not be written", "check that the disk has room"},
    {MVRA_STATUS(MVRA_E_FILE_READ), "a file could not be read",
     "check the file: it is not a record file of this system, or it is damaged"},
    {MVRA_STATUS(MVRA_E_FILE_OPEN), "a file could not be opened",
     "check the path and the file's permissions"},
    {MVRA_STATUS(MVRA_E_INSTALL_OPEN), "an install file could not be opened", nullptr},
    {MVRA_STATUS(MVRA_E_INSTALL_READ), "an install file is damaged", nullptr},
    {MVRA_STATUS(MVRA_E_IMAGE_NOT_SAVED),
     "the image of the card could not be saved in the data folder; the card was left as it "
     "was, its recording still on it",
     nullptr},
    {MVRA_STATUS(MVRA_E_NO_DATA), "no data to work on", "the file holds no data to decode"},
    {MVRA_STATUS(MVRA_E_NO_BASIC_INFO), "the record file's basic info is empty", nullptr},
    {MVRA_STATUS(MVRA_E_NO_OPTION_HELD), "no option data is held", nullptr},
    {MVRA_STATUS(MVRA_E_NO_OPTION_PART), "the record file has no option data",
     "the file is not a record file with basic info (a day record of 24-hour data has none)"},
    {MVRA_STATUS(MVRA_E_CREW_MASTER_READ), "the crew master could not be read", nullptr},
    {MVRA_STATUS(MVRA_E_CAR_MASTER_READ), "the car master could not be read", nullptr},
    {MVRA_STATUS(MVRA_E_CREW_MASTER_OPEN), "the crew master could not be opened", nullptr},
    {MVRA_STATUS(MVRA_E_CAR_MASTER_OPEN), "the car master could not be opened", nullptr},
    {MVRA_STATUS(MVRA_E_CREW_NOT_FOUND), "the crew code is not in the crew master", nullptr},
    {MVRA_STATUS(MVRA_E_CAR_NOT_FOUND), "the car number is not in the car master", nullptr},
    {MVRA_STATUS(MVRA_E_MASTER_SETTING), "the settings name no master folder or file", nullptr},
    {MVRA_STATUS(MVRA_E_BAD_ARGUMENT), "an argument is out of range", nullptr},
    {MVRA_STATUS(MVRA_E_NO_READER), "no card reader/writer is connected", nullptr},
    {MVRA_STATUS(MVRA_E_MANY_READERS), "more than one card reader/writer is connected", nullptr},
    {MVRA_STATUS(MVRA_E_NO_DRIVER), "the card reader driver could not be loaded",
     "install the card reader driver library (libVexio.so) beside the mvra library"},
    {MVRA_STATUS(MVRA_E_NOT_OPEN), "the library is not open", nullptr},
    {MVRA_STATUS(MVRA_E_NO_MEMORY), "out of memory", nullptr},
    {MVRA_STATUS(MVRA_E_DEVICE), "the card reader reported a device error",
     "take the card out, put it back and try again"},
    {MVRA_STATUS(MVRA_E_CARD_REBUILD),
     "the recording was saved, but the card could not be prepared for the next period", nullptr},
    {MVRA_STATUS(MVRA_E_LAYOUT_TOO_LARGE),
     "the recording was saved, but the card's new layout does not fit", nullptr},
    // A driver status the library cannot carry as MVRA_E_DRIVER_BASE + n
    // (negative, or too large); the others are worded below.
    {MVRA_STATUS(MVRA_E_DRIVER_BASE), "the card reader driver reported an unexpected status",
     nullptr},
};

#undef MVRA_STATUS

const StatusWords* FindStatus(std::int32_t status) {
  for (const StatusWords& row : kStatusWords) {
    if (row.status == status) return &row;
  }
  return nullptr;
}

}  // namespace

std::string StatusText(std::int32_t status) {
  if (const StatusWords* row = FindStatus(status)) return row->text;
  if (status > MVRA_E_DRIVER_BASE) {
    return "the card reader driver reported status " + std::to_string(status - MVRA_E_DRIVER_BASE);
  }
  return "";
}

std::string StatusName(std::int32_t status) {
  if (const StatusWords* row = FindStatus(status)) return row->name;
  if (status > MVRA_E_DRIVER_BASE) {
    return "MVRA_E_DRIVER_BASE+" + std::to_string(status - MVRA_E_DRIVER_BASE);
  }
  return "";
}

std::string DescribeStatus(std::int32_t status) {
  const std::string text = StatusText(status);
  std::string out = "status " + std::to_string(status);
  return text.empty() ? out : out + ": " + text;
}


std::string StatusAdvice(std::int32_t status) {
  if (const StatusWords* row = FindStatus(status); row != nullptr && row->advice != nullptr) {
    return row->advice;
  }
  if (status >= MVRA_E_DRIVER_BASE) {
    return "take the card out, put it back and try again; if it fails again, try the card in "
           "another reader";
  }
  return "";
}

}  // namespace mvra::app
