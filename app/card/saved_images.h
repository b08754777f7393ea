// The card images a forced initialisation saves: the library does not say
// where it saved one, so a command finds it as the one file that appeared
// below the data folder's Image folder.
#ifndef MVRA_APP_CARD_SAVED_IMAGES_H_
#define MVRA_APP_CARD_SAVED_IMAGES_H_

#include <filesystem>
#include <set>
#include <string>

namespace mvra::app {

// The folder the library saves card images in: "Image" below the data
// folder (a setting, as the library takes it); empty for no data folder.
std::filesystem::path ImageRoot(const std::string& data_folder);

// Every file below `root` (none when it is absent or unreadable).
std::set<std::filesystem::path> FilesBelow(const std::filesystem::path& root);

// A file below `root` that is not in `before`; empty when none appeared.
std::filesystem::path NewFileBelow(const std::filesystem::path& root,
                                   const std::set<std::filesystem::path>& before);

}  // namespace mvra::app

#endif  // MVRA_APP_CARD_SAVED_IMAGES_H_
