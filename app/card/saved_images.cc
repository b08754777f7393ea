#include "app/card/saved_images.h"

#include <system_error>

#include "app/session/library.h"

namespace mvra::app {

std::filesystem::path ImageRoot(const std::string& data_folder) {
  if (data_folder.empty()) return {};
  return std::filesystem::path(LocalPath(data_folder)) / "Image";
}

std::set<std::filesystem::path> FilesBelow(const std::filesystem::path& root) {
  std::set<std::filesystem::path> files;
  std::error_code ec;
  if (root.empty() || !std::filesystem::is_directory(root, ec)) return files;
  std::filesystem::recursive_directory_iterator it(root, ec);
  for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) files.insert(it->path());
  }
  return files;
}

std::filesystem::path NewFileBelow(const std::filesystem::path& root,
                                   const std::set<std::filesystem::path>& before) {
  std::filesystem::path saved;
  for (const std::filesystem::path& f : FilesBelow(root)) {
    if (before.count(f) == 0) saved = f;
  }
  return saved;
}

}  // namespace mvra::app
