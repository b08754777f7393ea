// Card images: before a forced initialisation wipes a card that still holds
// recorded operations, its management block and the contents of every file
// in its directory are copied into one image file below the data folder.
//
// Image file, "<DataFolder>\Image\YYYYMMDD\<code>_YYYYMMDDhhmmss_99999_NNN.img"
// (all numbers big-endian):
//   0      8192  the management block exactly as read from 0x80000
//   8192   3232  its head and 100 directory slots, with "MVR-A   " at bytes
//                20-27 and 0 at 28, and each slot in use pointing at its
//                data in this file (start and end inclusive; 0 and 0 when
//                none was copied)
//   11424  rest  the data of the slots in use, in slot order, back to back
#ifndef MVRA_INIT_IMAGE_SAVE_H_
#define MVRA_INIT_IMAGE_SAVE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/status.h"
#include "card/layout.h"
#include "card/reader.h"
#include "platform/platform.h"

namespace mvra {

inline constexpr std::uint32_t kImageWorkSize = 8216576;  // block + transfer buffer
inline constexpr std::uint32_t kImageTransferSize = kImageWorkSize - kMgmtSize;
inline constexpr std::uint32_t kImageHeadSize =  // 3232: head and 100 slots
    kDirOffset + kDirSlotSize * kDirSlotsParsed;
inline constexpr std::uint32_t kImageDataOffset = kMgmtSize + kImageHeadSize;  // 11424
// The model written into the image's copy of the block head: five
// characters and three spaces at bytes 20-27, a zero at byte 28.
inline constexpr char kImageModelText[8] = {'M', 'V', 'R', '-', 'A', ' ', ' ', ' '};
inline constexpr std::uint32_t kImageModelOffset = 20;
inline constexpr std::uint32_t kImageModelEndOffset = 28;
inline constexpr std::int32_t kImageFixedNumber = 99999;
inline constexpr int kImageMaxSequence = 1000;

// The eight driver-code characters of a management block (offsets 8-15),
// each one that is not a decimal digit replaced by 'X'.
std::string ImageCardCode(Bytes block);

// The dated image folder "<data_folder>\Image\YYYYMMDD" and the file name
// "<code>_YYYYMMDDhhmmss_99999_NNN.img" (NNN: %03d of `sequence`) for the
// local time `now`. The year is carried as two digits and widened with
// the pivot 70, as everywhere in the library.
std::string ImageFolderName(const std::string& data_folder, const platform::CivilTime& now);
std::string ImageFileName(const std::string& code, const platform::CivilTime& now,
                          int sequence);

// Copies the card `src` names into a new image file below `data_folder`,
// reading in transfers of `card_read_size` bytes (the CardReadSize setting
// as loaded; the recording check reads in src.chunk). Returns 0 when an
// image was written and made durable (file and folder entry synced);
// 2020 when the speed data holds no operation (nothing is created); else
// 9030, the card check's status, a mapped driver status, 2001 (no magic),
// the recording check's status, 3000 (folder), 3001 (no free name or the
// file cannot be created), 3002 (a write, seek or sync failed, or the
// image would outgrow 4 GiB) or 8000 (the CardReadSize setting is 0 or
// larger than the transfer buffer, or an install file is longer than the
// transfer buffer: the card cannot be copied as a whole; checked before
// any file is created). A failure once the file exists leaves the part
// written on disk. The card is never written, and no state of the caller
// is touched.
[[nodiscard]] Status fnCardImageSave(const CardSource& src, std::int32_t card_read_size,
                                     std::string_view data_folder);

}  // namespace mvra

#endif  // MVRA_INIT_IMAGE_SAVE_H_
