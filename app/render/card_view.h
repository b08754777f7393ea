// What card prints: the slot, the card's driver code and its directory,
// as an aligned table or as one JSON object.
#ifndef MVRA_APP_RENDER_CARD_VIEW_H_
#define MVRA_APP_RENDER_CARD_VIEW_H_

#include <cstdint>
#include <cstdio>

#include "app/card/card_directory.h"

namespace mvra::app {

void PrintCardDirectory(std::FILE* out, std::int32_t slot, std::int32_t code,
                        const CardDirectory& dir);
void PrintCardDirectoryJson(std::FILE* out, std::int32_t slot, std::int32_t code,
                            const CardDirectory& dir);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_CARD_VIEW_H_
