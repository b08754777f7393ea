// Master file bytes into the crew and car line matching. The first four
// bytes choose the code looked up; the rest is the master file. A match
// must leave every text field NUL-terminated within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/bytes.h"
#include "option/masters.h"

namespace {

void CheckText(const char* field, std::size_t limit) {
  if (std::memchr(field, 0, limit + 1) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int32_t code = 0;
  if (size >= 4) {
    code = static_cast<std::int32_t>(mvra::LoadBe32(data));
    data += 4;
    size -= 4;
  }
  const mvra::Bytes master(data, size);
  for (const std::int32_t c : {code, 0}) {
    mvra::CrewMasterRec crew;
    std::memset(&crew, 0xAB, sizeof crew);
    if (mvra::FindCrewLine(master, c, &crew) == 0) {
      if (crew.lCrewCode != c) std::abort();
      CheckText(crew.szCrewName, 16);
      CheckText(crew.szCrewField3, 32);
      CheckText(crew.szCrewPostName, 32);
    } else if (crew.lCrewCode != static_cast<std::int32_t>(0xABABABABu)) {
      std::abort();  // a failed look-up leaves the record alone
    }
    mvra::CarMasterRec car;
    if (mvra::FindCarLine(master, c, &car) == 0) {
      if (car.lCarNumber != c) std::abort();
      CheckText(car.szCarName, 35);
    }
  }
  return 0;
}
