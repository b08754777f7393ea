#include "app/output/output_file.h"

#include <filesystem>
#include <system_error>

namespace mvra::app {

bool MayWrite(const std::string& path, bool force, std::string* why) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::symlink_status(path, ec);
  if (ec || !std::filesystem::exists(st)) return true;
  if (std::filesystem::is_directory(std::filesystem::status(path, ec))) {
    *why = path + " is a folder";
    return false;
  }
  if (force) return true;
  if (std::filesystem::is_regular_file(st)) {
    *why = path + " exists already; give --force to replace it";
  } else {
    *why = path + " is not a regular file (a device, a link or a pipe); give --force to write "
                  "to it anyway";
  }
  return false;
}

}  // namespace mvra::app
