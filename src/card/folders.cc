/*
 * Makes the folders of a path from the outermost inwards, passing over failures on the way, so
 * that the status of the last call alone decides the result unless the path is a root.
 */
#include "card/folders.h"

#include <string>

#include "base/path.h"
#include "base/sjis.h"
#include "platform/platform.h"

namespace mvra {
namespace {

// A root cannot be created and need not be: "", "\", "/", "C:", "C:\".
bool IsRoot(std::string_view path) {
  while (!path.empty() && IsPathSeparator(path.back()) &&
         FindLastSeparator(path) == path.size() - 1) {
    path.remove_suffix(1);
  }
  return path.empty() || (path.size() == 2 && path[1] == ':');
}

}  // namespace

Status fnCreateFolders(std::string_view path) {
  if (path.size() > kMaxPathLength) return kFolderCreate;
  platform::Env* env = platform::GetEnv();
  std::size_t created_to = 0;  // length of the last prefix created
  platform::IoError last = platform::IoError::kOk;
  for (std::size_t i = 0; i < path.size(); i += sjis::CharLength(path, i)) {
    if (sjis::CharLength(path, i) != 1 || !IsPathSeparator(path[i])) continue;
    last = env->MakeFolder(std::string(path.substr(0, i + 1)));
    created_to = i + 1;
  }
  // A path ending in a separator was made whole by the loop: for "a\b\" created_to and the size
  // are both 4, so no second call follows.
  if (created_to < path.size()) last = env->MakeFolder(std::string(path));
  if (last == platform::IoError::kOk || last == platform::IoError::kExists || IsRoot(path)) {
    return kOk;
  }
  return kFolderCreate;
}

}  // namespace mvra
