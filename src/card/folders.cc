#include "card/folders.h"

#include <string>

#include "platform/platform.h"

namespace mvra {
namespace {

bool IsSeparator(unsigned char c) { return c == '\\' || c == '/'; }

// Second bytes of a double-byte character lie in 0x40-0x7E and 0x80-0xFC;
// a '/' (0x2F) after a high byte is therefore a separator, which keeps the
// walk right over UTF-8 names.
bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// A root cannot be created and need not be: "", "\", "/", "C:", "C:\".
bool IsRoot(std::string_view path) {
  while (!path.empty() && IsSeparator(static_cast<unsigned char>(path.back()))) {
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
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c >= 0x80) {
      if (i + 1 < path.size() && IsTrailByte(static_cast<unsigned char>(path[i + 1]))) ++i;
      continue;
    }
    if (!IsSeparator(c)) continue;
    last = env->MakeFolder(std::string(path.substr(0, i + 1)));
    created_to = i + 1;
  }
  if (created_to < path.size()) last = env->MakeFolder(std::string(path));
  if (last == platform::IoError::kOk || last == platform::IoError::kExists || IsRoot(path)) {
    return kOk;
  }
  return kFolderCreate;
}

}  // namespace mvra
