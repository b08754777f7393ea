#include "init/card_init.h"

#include <cstring>

#include "base/cleanup.h"
#include "base/memory.h"
#include "base/text.h"
#include "card/layout.h"
#include "card/reader.h"
#include "card/rebuild.h"
#include "frame/reader.h"
#include "init/image_save.h"

namespace mvra {
namespace {

constexpr std::uint8_t kRwTestPatterns[2] = {0x55, 0xAA};

// The reader count and the card, checked before anything is allocated.
StepStatus CheckReaderAndCard(const CardSource& src, std::optional<std::int32_t>* usb) {
  std::int32_t count = 0;
  const std::int32_t counted = src.driver.VexioGetNum(&count);
  const Status readers = MapReaderCount(counted, count);
  if (readers != kOk) {
    *usb = counted;
    return {readers, "Lumox2_GetNum(1)"};
  }
  const Status card_check = fnCardCheck(src.frame, src.lRWNumber, src.lSlot);
  if (card_check != kOk) return {card_check, "MVRA_CardCheck(1)"};
  return {};
}

// The bad-block table check, then the management block read into `block`.
StepStatus ReadBlock(const DriverBinding& driver, MgmtBlock block,
                     std::optional<std::int32_t>* usb) {
  // The bad-block table check reports the driver's own status.
  const std::int32_t bad_blocks = driver.VexioNGBlockTblChk();
  if (bad_blocks != 0) return {bad_blocks, "Lumox2_NGBlockTblChk(1)"};
  std::int32_t raw = 0;
  const Status read = DriverRead(driver, kMgmtAddress, block.data(), kMgmtSize, &raw);
  if (read != kOk) {
    *usb = raw;
    return {read, "Lumox2_ReadData(1)"};
  }
  return {};
}

// Whether the card still holds recorded operations, from its parsed
// directory: ok() to go on, 2021 when it does, else the failing step.
StepStatus CheckRecordedOperations(CardState& card, const CardSource& src) {
  Cleanup release([&card] { (void)fnCardRead_FreeMem(card); });
  const Status mem = fnCardRead_GetMem(card);
  if (mem != kOk) return {mem, "fnCardRead_GetMem(1)"};
  const Status read = fnCardRead_DigiSpd(card, src);
  if (read == kOk) return {kCardHoldsOperations, "fnCardRead_DigiSpd(1)"};
  if (read == kBadMagic) return {};
  if (read == kDataMissing) {
    // A recorder file the directory lists but that cannot be read whole
    // (an area ending before it starts or past the card, a file listed
    // twice) may hold a recording nobody could save: the card is treated
    // as holding operations, so only a forced initialisation erases it.
    if (RecorderFileDamaged(card)) return {kCardHoldsOperations, "fnCardRead_DigiSpd(1)"};
    return {};
  }
  return {read, "fnCardRead_DigiSpd(2)"};
}

// Whether the card may be laid out anew: a card without the recorder's
// layout must pass the storage test; one with it must hold no recorded
// operations unless the initialisation is forced. Leaves the card's parsed
// directory in the card file records (none for a card without layout).
StepStatus CheckCard(const CardInitRequest& r, CardState& card, const CardSource& src,
                     ConstMgmtBlock block) {
  if (!HasMagic(block)) {
    const Status tested = fnCardInit_RWTest(src.driver, r.l24HDataRec);
    if (tested != kOk) return {tested, "fnCardInit_RWTest(1)"};
    // Nothing on such a card is the recorder's: no file is listed.
    fnCardRead_ClearDirectory(card);
    return {};
  }
  if (fnCardRead_Directory(card, block) == kOk && r.lForceInit == 0) {
    return CheckRecordedOperations(card, src);
  }
  return {};
}

// The new layout written: the block for the driver, then the data areas.
StepStatus LayOut(const CardInitRequest& r, CardState& card, const DriverBinding& driver,
                  MgmtBlock block, std::optional<std::int32_t>* usb) {
  const Status managed =
      fnCardInit_Manage(card, static_cast<std::uint32_t>(r.lDriverCode), block, r.l24HDataRec);
  if (managed != kOk) return {managed, "fnCardInit_Manage(1)"};
  std::int32_t raw = 0;
  const Status wrote = fnCardInit_WriteBlock(driver, block, &raw);
  if (wrote != kOk) {
    *usb = raw;
    return {wrote, "Lumox2_WriteData(1)"};
  }
  const Status data = fnCardInit_Data(driver, card, block);
  if (data != kOk) return {data, "fnCardInit_Data(1)"};
  return {};
}

}  // namespace

Status fnCardInit_RWTest(const DriverBinding& driver, std::int32_t l24HDataRec) {
  std::uint32_t position = kFirstAreaAddress;
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    if (k == kFile24H && l24HDataRec == 0) continue;
    const std::uint32_t size = kKnownCardFiles[k].plan;
    if (size == 0) continue;
    ByteBuffer written;
    ByteBuffer read_back;
    if (!written.Allocate(size) || !read_back.Allocate(size)) return kNoMemory;
    for (const std::uint8_t pattern : kRwTestPatterns) {
      std::memset(written.data(), pattern, size);
      // A read that fills nothing must not pass on what the buffer held.
      std::memset(read_back.data(), static_cast<std::uint8_t>(~pattern), size);
      const Status wrote = DriverWrite(driver, position, written.data(), size, nullptr);
      if (wrote != kOk) return wrote;
      const Status read = DriverRead(driver, position, read_back.data(), size, nullptr);
      if (read != kOk) return read;
      if (std::memcmp(written.data(), read_back.data(), size) != 0) return kRwTestMismatch;
    }
    position += size;
  }
  return kOk;
}

CardInitOutcome fnCardInitRun(const CardInitRequest& r, CardState& card, const FrameState& frame,
                              const DriverBinding& driver, const Settings& settings) {
  const CardSource src{frame, driver, r.lRWNumber, r.lSlot, CardReadChunk(settings.lCardReadSize)};
  CardInitOutcome out;
  out.status = CheckReaderAndCard(src, &out.usb);
  if (!out.status.ok()) return out;

  Cleanup release([&card] { (void)fnCardInit_FreeMem(card); });
  const Status mem = fnCardInit_GetMem(card);
  if (mem != kOk) {
    out.status = {mem, "fnCardInit_GetMem(1)"};
    return out;
  }
  const MgmtBlock block = RebuildBlock(card);
  out.status = ReadBlock(driver, block, &out.usb);
  if (!out.status.ok()) return out;
  out.status = CheckCard(r, card, src, block);
  if (!out.status.ok()) return out;

  const std::string_view data_folder = FieldText(settings.szDataFolder);
  const Status install = fnCardInit_MakeWriteFile(card, data_folder, block);
  if (install != kOk) {
    out.status = {install, "fnCardInit_MakeWriteFile(1)"};
    return out;
  }

  // A forced initialisation images the card first. Without an image the
  // card may hold the only copy of its recording: a failed image ends the
  // call with 3009 before anything on the card is written or erased. 2020
  // (no recorded operation) and 2001 (no recorder layout, nothing to
  // image) need no image.
  if (r.lForceInit == 1) {
    const Status image = fnCardImageSave(src, settings.lCardReadSize, data_folder);
    if (image != kOk && image != kDataMissing && image != kBadMagic) {
      out.status = {image, "fnCardImageSave(1)"};
      out.image_not_saved = true;
      return out;
    }
  }

  out.status = LayOut(r, card, driver, block, &out.usb);
  return out;
}

}  // namespace mvra
