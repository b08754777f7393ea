// What card shows of the card in a slot: the card checked by the library,
// its driver code, and its directory read from the management block
// through the reader driver (the library has no call that lists it).
#ifndef MVRA_APP_CARD_CARD_READ_H_
#define MVRA_APP_CARD_CARD_READ_H_

#include <cstdint>

#include "app/card/card_directory.h"
#include "app/output/io.h"

namespace mvra::app {

// With the library open (reader `rw`): kExitOk, or kExitFailure having
// said on err what failed and what to do.
int ReadCard(const Output& io, const char* command, std::int32_t rw, std::int32_t slot,
             std::int32_t* code, CardDirectory* dir);

}  // namespace mvra::app

#endif  // MVRA_APP_CARD_CARD_READ_H_
