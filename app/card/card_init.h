// Preparing the card in a slot for one driver. A card that still holds
// recorded operations is refused unless forced; then the library saves an
// image of the card in the data folder before wiping it, and leaves the
// card as it was when that image cannot be saved. The library does not say
// where it saved an image; it is found as the one file that appeared below
// the data folder's Image folder (app/card/saved_images.h).
#ifndef MVRA_APP_CARD_CARD_INIT_H_
#define MVRA_APP_CARD_CARD_INIT_H_

#include <cstdint>

#include "app/output/io.h"

namespace mvra::app {

// The card's 24-hour setting as init-card is told it.
enum class Day24 { kKeep, kOn, kOff };

struct CardInit {
  std::int32_t slot = 1;
  std::int32_t driver_code = 0;
  Day24 day24 = Day24::kKeep;  // kKeep: as the card has it now (off for a card without one)
  bool force = false;          // even a card holding a recording, imaged first
};

// The 24-hour setting of the card in `slot`: on when its directory lists
// the 24-hour data with an area; off too when the block cannot be read or
// carries no recorder layout.
bool CardRecords24h(std::int32_t slot);

// With the library open (reader `rw`): initialises the card, says on out
// what was done (and where the image went) and on err what failed and what
// to do. Returns the exit code.
int InitialiseCard(const Output& io, const char* command, std::int32_t rw, const CardInit& init);

}  // namespace mvra::app

#endif  // MVRA_APP_CARD_CARD_INIT_H_
