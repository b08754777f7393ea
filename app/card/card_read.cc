#include "app/card/card_read.h"

#include <string>
#include <vector>

#include "app/card/card_access.h"
#include "app/session/library.h"
#include "mvra.h"

namespace mvra::app {

int ReadCard(const Output& io, const char* command, std::int32_t rw, std::int32_t slot,
             std::int32_t* code, CardDirectory* dir) {
  const std::int32_t check = MVRA_CardCheck(rw, slot);
  if (check != 0) return CardFailure(io, command, slot, "no usable card", check);
  if (const std::int32_t rc = MVRA_GetDriverCode(rw, slot, code); rc != 0) {
    return CardFailure(io, command, slot, "the card's driver code cannot be read", rc);
  }
  std::vector<std::uint8_t> block;
  if (const std::int32_t rc = ReadManagementBlock(slot, &block); rc != 0) {
    return Failure(io, command,
                   "the management block of the card in slot " + std::to_string(slot) +
                       " cannot be read (driver status " + std::to_string(rc) +
                       "): take the card out, put it back and try again");
  }
  ParseCardDirectory(block, dir);
  return kExitOk;
}

}  // namespace mvra::app
