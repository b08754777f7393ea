#include "app/session/record_busy.h"

#include "app/session/library.h"
#include "mvra.h"
#include "platform/new_file.h"

namespace mvra::app {

bool RecordFileBusy(const std::string& path, std::int32_t status) {
  if (status != MVRA_E_FILE_OPEN && status != MVRA_E_FILE_WRITE) return false;
  const std::string local = LocalPath(path);
  for (const char* suffix : {"", ".tmp", ".bak", ".bak.tmp"}) {
    if (platform::HeldOpen(local + suffix)) return true;
  }
  return false;
}

}  // namespace mvra::app
