// Folder creation along a path, for the record file store, the card
// images and anything else the library writes below the data folder.
#ifndef MVRA_CARD_FOLDERS_H_
#define MVRA_CARD_FOLDERS_H_

#include <string_view>

#include "base/path.h"
#include "base/status.h"

namespace mvra {


// Creates every folder along `path`: the prefix up to each separator and
// the whole path. Both '\' and '/' separate at a character boundary; the
// second byte of a double-byte character (which may be 0x5C) does not.
// Folders that already exist, and roots that cannot be created, do not
// stop the walk. Returns 0, or 3000 when the path is longer than 260
// characters or its last folder could not be created.
[[nodiscard]] Status fnCreateFolders(std::string_view path);

}  // namespace mvra

#endif  // MVRA_CARD_FOLDERS_H_
