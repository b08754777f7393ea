// What an import wrote, found by comparing the data folder's record files
// before and after it: the library lists at most 128 saved paths, and
// nothing of what it removes.
#ifndef MVRA_APP_SESSION_IMPORT_OUTCOME_H_
#define MVRA_APP_SESSION_IMPORT_OUTCOME_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace mvra::app {

// A record file as the folder scan sees it.
struct FileState {
  std::string path;  // as this OS names it
  std::uintmax_t size = 0;
  std::filesystem::file_time_type changed{};
};

// Record files by "DATE/NAME": the date folder and the file name, which
// are ASCII whatever the data folder is called, so a path the library
// lists and a path the scan finds meet under one key.
using FolderScan = std::map<std::string, FileState>;

// The record files of the data folder of the current command's settings
// (valid inside WithLibrary).
FolderScan ScanRecordFiles();

struct ImportOutcome {
  std::vector<std::string> saved;     // every record file written: listed ones first
  std::size_t listed = 0;             // how many the library listed
  std::vector<std::string> replaced;  // older copies the import removed
  std::vector<std::string> kept;      // older copies of a saved operation left in place
};

// The library's imports, of the card in `slot` (reader `rw`) or of a saved
// data file: its status. What they wrote is found by CompareScans.
std::int32_t ImportCard(std::int32_t rw, std::int32_t slot);
std::int32_t ImportSavedFile(const std::string& path);

// What the last import wrote, replaced and kept, from the scans before and
// after it and the library's saved-path list.
ImportOutcome CompareScans(const FolderScan& before, const FolderScan& after);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_IMPORT_OUTCOME_H_
