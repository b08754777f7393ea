#include "app/session/current_masters.h"

#include <cstddef>
#include <optional>

#include "app/session/library.h"
#include "app/session/small_file.h"
#include "base/master_lines.h"

namespace mvra::app {
namespace {

// Larger than any master an office keeps; a bigger file is not read.
constexpr std::size_t kMaxMasterSize = 64u << 20;

}  // namespace

CurrentMasters ReadCurrentMasters() {
  CurrentMasters m;
  for (const MasterFile& f : MasterFiles()) {
    const std::optional<std::string> bytes = ReadSmallFile(f.path, kMaxMasterSize);
    if (!bytes) continue;
    const Bytes span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    if (f.master == Master::kCrew) {
      m.crew = CrewNames(span);
    } else {
      m.car = CarNames(span);
    }
  }
  return m;
}

}  // namespace mvra::app
