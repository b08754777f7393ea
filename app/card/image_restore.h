// A card image saved by a forced initialisation, turned back into a card
// image the driver serves.
//
// The saved image holds the card's management block as read, a copy of its
// head whose directory slots give where each file's data lies in the
// image, and the data back to back in slot order. Everything in it is
// checked before one byte is written: the copy against the block, every
// slot's card area against the card layout (from 0x82000, on 8192-byte
// boundaries, below 64 MiB, no two overlapping), every image position
// against where the data before it ended, and the image's end against
// where the last data ends. A damaged image is refused whole.
#ifndef MVRA_APP_CARD_IMAGE_RESTORE_H_
#define MVRA_APP_CARD_IMAGE_RESTORE_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/output/output_writer.h"

namespace mvra::app {

// Where a run of the saved image's bytes goes on the card.
struct RestorePiece {
  std::uint32_t card_address;
  std::uint64_t image_offset;
  std::uint32_t length;
};

struct RestorePlan {
  std::uint64_t card_size = 0;      // bytes of the card image to write
  std::vector<RestorePiece> pieces;  // the management block first
  int files = 0;                     // directory slots in use
  std::string driver_digits;         // the block's eight code bytes, non-digits as 'X'
};

// Plans the restore of a saved image from its head (at least the first
// 11424 bytes, or all of a shorter image) and its size. False with the
// reason (what is wrong, where) when the image is damaged.
bool PlanRestore(std::span<const std::uint8_t> head, std::uint64_t image_size, RestorePlan* plan,
                 std::string* why);

// Reads the head and size of the saved image at `image_path` and plans
// its restore; false with the reason.
bool ReadRestorePlan(const std::string& image_path, RestorePlan* plan, std::string* why);

// Streams the card image of `plan` through `out` (opened by the caller):
// erased bytes, then each piece read from `image_path`; then commits it.
// False with the reason; nothing is left at the target then.
bool WriteRestoredCard(const std::string& image_path, const RestorePlan& plan, OutputWriter& out,
                       std::string* why);

}  // namespace mvra::app

#endif  // MVRA_APP_CARD_IMAGE_RESTORE_H_
