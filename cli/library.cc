#include "library.h"

#include <cstdio>

#include "mvra.h"

namespace mvra::cli {
namespace {

// Pairs a status with its meaning; DescribeStatus puts the text after "status N: ", so the texts
// begin in lower case and carry no full stop.
struct StatusRow {
  std::int32_t status;
  const char* text;
};

constexpr StatusRow kStatusTexts[] = {
    {1, "the list of saved files is full (128); further record files were written but not listed"},
    {1000, "no usable card in the reader"},
    {1003, "the card could not be read or written"},
    {2001, "the card does not carry the recorder's layout"},
    {2002, "the card failed its read/write test"},
    {2020, "the expected data is missing"},
    {2021,
     "the card still holds recorded operations; import them first (mvra import) or "
     "initialise with --force, which saves an image of the card first"},
    {2500, "the 24-hour data is malformed"},
    {3000, "a folder could not be created or a path is too long"},
    {3001, "a file could not be created"},
    {3002, "a file could not be written"},
    {3003, "a file could not be read"},
    {3004, "a file could not be opened"},
    {3007, "an install file could not be opened"},
    {3008, "an install file is damaged"},
    {3009,
     "the card was initialised, but the image of its former contents could not be saved "
     "in the data folder; that recording is lost unless it was imported before"},
    {3501, "no data to work on"},
    {3600, "the record file's basic info is empty"},
    {3700, "no option data is held"},
    {3701, "the record file has no option data"},
    {4000, "the crew master could not be read"},
    {4001, "the car master could not be read"},
    {4004, "the crew master could not be opened"},
    {4005, "the car master could not be opened"},
    {4050, "the crew code is not in the crew master"},
    {4051, "the car number is not in the car master"},
    {4100, "the settings name no master folder or file"},
    {8000, "an argument is out of range"},
    {9000, "no card reader/writer is connected"},
    {9001, "more than one card reader/writer is connected"},
    {9010, "the card reader driver could not be loaded"},
    {9020, "the library is not open"},
    {9030, "out of memory"},
    {9040, "the card reader reported a device error"},
    {9050, "the recording was saved, but the card could not be prepared for the next period"},
    {9051, "the recording was saved, but the card's new layout does not fit"},
};

}  // namespace

std::string StatusText(std::int32_t status) {
  for (const StatusRow& row : kStatusTexts) {
    if (row.status == status) return row.text;
  }
  if (status > 10000) return "the card reader driver reported status " + std::to_string(status - 10000);
  return "";
}

std::string DescribeStatus(std::int32_t status) {
  const std::string text = StatusText(status);
  std::string out = "status " + std::to_string(status);
  return text.empty() ? out : out + ": " + text;
}

int LibraryFailure(const Output& io, const char* command, const std::string& what,
                   std::int32_t status) {
  std::fprintf(io.err, "mvra %s: %s (%s)\n", command, what.c_str(),
               DescribeStatus(status).c_str());
  return kExitFailure;
}

int WithLibrary(const char* command, const ParsedArgs& parsed, const Output& io,
                const std::function<int(std::int32_t rw)>& body) {
  const std::string ini = parsed.Get(kIniOption, "");
  const std::string log = parsed.Get(kLogOption, "mvra");
  std::int32_t rw = 0;
  const std::int32_t open = MVRA_Open(nullptr, &rw, ini.c_str(), log.c_str());
  if (open != 0 && open != 9000 && open != 9010) {
    return LibraryFailure(io, command, "the library did not open", open);
  }
  int result = body(rw);
  if (const std::int32_t rc = MVRA_Close(nullptr); rc != 0) {
    LibraryFailure(io, command, "closing the library failed", rc);
    result = kExitFailure;
  }
  if (std::fflush(io.out) != 0) result = kExitFailure;
  return result;
}

}  // namespace mvra::cli
