#include "card/layout.h"

#include <cstring>

#include "base/bytes.h"
#include "base/memory.h"
#include "frame/driver.h"
#include "frame/log.h"
#include "frame/reader.h"
#include "frame/state.h"
#include "mvra.h"

namespace mvra {

namespace {

// The first known file whose name the slot's name begins with, over the
// row's compare length; -1 for none.
int MatchKnownFile(const std::uint8_t* slot_name) {
  for (int row = 0; row < kKnownFileCount; ++row) {
    const KnownCardFile& f = kKnownCardFiles[row];
    if (std::memcmp(slot_name, f.name, f.compare) == 0) return row;
  }
  return -1;
}

}  // namespace

Status ParseDirectory(std::span<const std::uint8_t, kMgmtSize> block, CardFileRecords& records) {
  int listed_data_files = 0;
  for (int k = 0; k < kDirSlotsParsed; ++k) {
    const std::uint8_t* slot = block.data() + kDirOffset + kDirSlotSize * k;
    if (slot[0] == 0x00 || slot[0] == 0xFF) continue;  // empty or erased
    const int row = MatchKnownFile(slot);
    if (row < 0) continue;
    const std::uint32_t start = LoadBe32(slot + kSlotStartOffset);
    const std::uint32_t end = LoadBe32(slot + kSlotEndOffset);
    CardFileRecord& r = records[row];
    // Two slots of one file leave it open which area holds the file.
    if (r.present || r.damaged) r.damaged = 1;
    // An area ending before it starts would give a wrapped size: the slot
    // is damaged and names no file.
    if (end < start) {
      r.damaged = 1;
      continue;
    }
    if (end >= kCardAreaEnd) r.damaged = 1;
    r.present = 1;
    r.start = start;
    r.end = end;
    r.size = end - start + 1;
    std::memcpy(&r.stamp, slot + kSlotStampOffset, sizeof(r.stamp));
    if (row <= kFileDat001) ++listed_data_files;
  }
  return listed_data_files == 0 ? kDataMissing : kOk;
}

std::uint32_t BlockDriverCode(std::span<const std::uint8_t, kMgmtSize> block) {
  // Digits are read up to the first byte that is not one, so a damaged
  // field gives the number of its leading digits.
  std::uint32_t code = 0;
  for (std::uint32_t i = 0; i < 8; ++i) {
    const std::uint8_t c = block[kMgmtDriverCodeOffset + i];
    if (c < '0' || c > '9') break;
    code = code * 10 + (c - '0');
  }
  return code;
}

}  // namespace mvra

using namespace mvra;

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_GetDriverCode(int32_t lRWNumber, int32_t lSlot,
                                                            int32_t* plDriverCode) {
  const Status checked = fnCardCheck(State().frame, lRWNumber, lSlot);
  if (checked != kOk) {
    LogF("MVRA_GetDriverCode,MVRA_CardCheck(1),rc=%d,lRWNumber=%d:lSlot=%d,NULL", checked,
         lRWNumber, lSlot);
    return checked;
  }
  if (plDriverCode == nullptr) {
    LogF("MVRA_GetDriverCode,MVRA_GetDriverCode(1),rc=%d,lRWNumber=%d:lSlot=%d,plDriverCode=NULL",
         kBadArgument, lRWNumber, lSlot);
    return kBadArgument;
  }
  ByteBuffer block;
  if (!block.Allocate(kMgmtSize, 0)) {
    LogF("MVRA_GetDriverCode,malloc(1),rc=%d,lRWNumber=%d:lSlot=%d,NULL", kNoMemory, lRWNumber,
         lSlot);
    return kNoMemory;
  }
  std::int32_t raw = 0;
  const Status read = DriverRead(State().frame.driver, kMgmtAddress, block.data(), kMgmtSize, &raw);
  if (read != kOk) {
    LogF("MVRA_GetDriverCode,Lumox2_ReadData(1),rc=%d:usb=%d,lRWNumber=%d:lSlot=%d,NULL", read,
         raw, lRWNumber, lSlot);
    return read;
  }
  const std::span<const std::uint8_t, kMgmtSize> view(block.data(), kMgmtSize);
  if (!HasMagic(view)) {
    LogF("MVRA_GetDriverCode,MVRA_GetDriverCode(2),rc=%d,lRWNumber=%d:lSlot=%d,NULL", kBadMagic,
         lRWNumber, lSlot);
    return kBadMagic;
  }
  *plDriverCode = static_cast<std::int32_t>(BlockDriverCode(view));
  return kOk;
}
