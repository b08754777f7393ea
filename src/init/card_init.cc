// MVRA_CardInit: checks the reader and the card, tests the storage of a
// card without the recorder's layout, refuses a card that still holds
// recorded operations unless forced (and then images it first), and lays
// the card out anew for one driver.
#include "init/card_init.h"

#include <cstring>

#include "base/cleanup.h"
#include "base/memory.h"
#include "card/layout.h"
#include "card/reader.h"
#include "card/rebuild.h"
#include "frame/driver.h"
#include "frame/lifecycle.h"
#include "frame/log.h"
#include "frame/reader.h"
#include "frame/state.h"
#include "init/image_save.h"
#include "mvra.h"

namespace mvra {

Status fnCardInit_RWTest(std::int32_t l24HDataRec) {
  const CardState& card = State().card;
  std::uint32_t position = kFirstAreaAddress;
  for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
    if (k == kFile24H && l24HDataRec == 0) continue;
    const std::uint32_t size = card.plan[k].size;
    if (size == 0) continue;
    ByteBuffer written;
    ByteBuffer read_back;
    if (!written.Allocate(size) || !read_back.Allocate(size)) return kNoMemory;
    for (const std::uint8_t pattern : kRwTestPatterns) {
      std::memset(written.data(), pattern, size);
      // A read that fills nothing must not pass on what the buffer held.
      std::memset(read_back.data(), static_cast<std::uint8_t>(~pattern), size);
      const Status wrote = DriverWrite(State().frame.driver, position, written.data(), size, nullptr);
      if (wrote != kOk) return wrote;
      const Status read = DriverRead(State().frame.driver, position, read_back.data(), size, nullptr);
      if (read != kOk) return read;
      if (std::memcmp(written.data(), read_back.data(), size) != 0) return kRwTestMismatch;
    }
    position += size;
  }
  return kOk;
}

}  // namespace mvra

using namespace mvra;

namespace {

constexpr std::uint32_t kMaxDriverCode = 99999999;

struct InitArgs {
  std::int32_t lRWNumber;
  std::int32_t lSlot;
  std::int32_t lDriverCode;
  std::int32_t l24HDataRec;
  std::int32_t lForceInit;
};

// The usual line: the step, the status and the five arguments in order.
Status Fail(const InitArgs& a, const char* step, Status rc) {
  LogF("MVRA_CardInit,%s,rc=%d,lRWNumber=%d:lSlot=%d:lDriverCode=%08d:l24HDataRec=%d:"
       "lForceInit=%d,NULL",
       step, rc, a.lRWNumber, a.lSlot, a.lDriverCode, a.l24HDataRec, a.lForceInit);
  return rc;
}

// A driver step's line: the mapped status, then the driver's own.
Status FailDriver(const InitArgs& a, const char* step, Status rc, std::int32_t raw) {
  LogF("MVRA_CardInit,%s,rc=%d:usb=%d,lRWNumber=%d:lSlot=%d:lDriverCode=%08d:l24HDataRec=%d:"
       "lForceInit=%d,NULL",
       step, rc, raw, a.lRWNumber, a.lSlot, a.lDriverCode, a.l24HDataRec, a.lForceInit);
  return rc;
}

bool IsFlag(std::int32_t v) { return v == 0 || v == 1; }

// Argument checks, in the order of their log steps; the failing argument
// leads the line.
Status CheckArguments(const InitArgs& a) {
  if (a.lSlot != 1 && a.lSlot != 2) {
    LogF("MVRA_CardInit,MVRA_CardInit(2),rc=%d,lSlot=%d:lRWNumber=%d:lDriverCode=%08d:"
         "l24HDataRec=%d:lForceInit=%d,NULL",
         kBadArgument, a.lSlot, a.lRWNumber, a.lDriverCode, a.l24HDataRec, a.lForceInit);
    return kBadArgument;
  }
  // Compared unsigned: a negative code is out of range too.
  if (static_cast<std::uint32_t>(a.lDriverCode) > kMaxDriverCode) {
    LogF("MVRA_CardInit,MVRA_CardInit(3),rc=%d,lDriverCode=%08d:lRWNumber=%d:lSlot=%d:"
         "l24HDataRec=%d:lForceInit=%d,NULL",
         kBadArgument, a.lDriverCode, a.lRWNumber, a.lSlot, a.l24HDataRec, a.lForceInit);
    return kBadArgument;
  }
  if (!IsFlag(a.l24HDataRec)) {
    LogF("MVRA_CardInit,MVRA_CardInit(4),rc=%d,l24HDataRec=%d:lRWNumber=%d:lSlot=%d:"
         "lDriverCode=%08d:lForceInit=%d,NULL",
         kBadArgument, a.l24HDataRec, a.lRWNumber, a.lSlot, a.lDriverCode, a.lForceInit);
    return kBadArgument;
  }
  if (!IsFlag(a.lForceInit)) {
    LogF("MVRA_CardInit,MVRA_CardInit(5),rc=%d,lForceInit=%d:lSlot=%d:lRWNumber=%d:"
         "lDriverCode=%08d:l24HDataRec=%d,NULL",
         kBadArgument, a.lForceInit, a.lSlot, a.lRWNumber, a.lDriverCode, a.l24HDataRec);
    return kBadArgument;
  }
  return kOk;
}

// Whether the card still holds recorded operations, from its parsed
// directory: 0 to go on, else the status that ends the call (2021 when it
// does), with its log step in *step.
Status CheckRecordedOperations(const InitArgs& a, const char** step) {
  Cleanup release([] { (void)fnCardRead_FreeMem(); });
  const Status mem = fnCardRead_GetMem();
  if (mem != kOk) {
    *step = "fnCardRead_GetMem(1)";
    return mem;
  }
  const Status read = fnCardRead_DigiSpd(a.lRWNumber, a.lSlot);
  if (read == kOk) {
    *step = "fnCardRead_DigiSpd(1)";
    return kCardHoldsOperations;
  }
  if (read == kBadMagic) return kOk;
  if (read == kDataMissing) {
    // A recorder file the directory lists but that cannot be read whole
    // (an area ending before it starts or past the card, a file listed
    // twice) may hold a recording nobody could save: the card is treated
    // as holding operations, so only a forced initialisation erases it.
    for (int k = kFileSpdDat; k <= kFileEveReco; ++k) {
      if (State().card.files[k].damaged) {
        *step = "fnCardRead_DigiSpd(1)";
        return kCardHoldsOperations;
      }
    }
    return kOk;
  }
  *step = "fnCardRead_DigiSpd(2)";
  return read;
}

}  // namespace

extern "C" MVRA_EXPORT int32_t MVRA_CALL MVRA_CardInit(int32_t lRWNumber, int32_t lSlot,
                                                       int32_t lDriverCode, int32_t l24HDataRec,
                                                       int32_t lForceInit) {
  const InitArgs a{lRWNumber, lSlot, lDriverCode, l24HDataRec, lForceInit};
  if (!LibraryOpen()) return Fail(a, "MVRA_CardInit(1)", kNotOpen);
  const Status args = CheckArguments(a);
  if (args != kOk) return args;
  LibraryState& st = State();
  if (st.frame.glRWState != kOk) return Fail(a, "MVRA_CardInit(6)", st.frame.glRWState);
  if (st.frame.driver.VexioGetNum == nullptr || st.frame.driver.VexioNGBlockTblChk == nullptr) {
    return Fail(a, "MVRA_CardInit(6)", kNoDriver);
  }

  std::int32_t count = 0;
  const std::int32_t counted = st.frame.driver.VexioGetNum(&count);
  const Status readers = MapReaderCount(counted, count);
  if (readers != kOk) return FailDriver(a, "Lumox2_GetNum(1)", readers, counted);

  const Status card_check = fnCardCheck(State().frame, lRWNumber, lSlot);
  if (card_check != kOk) return Fail(a, "MVRA_CardCheck(1)", card_check);

  Cleanup release([] { (void)fnCardInit_FreeMem(); });
  const Status mem = fnCardInit_GetMem();
  if (mem != kOk) return Fail(a, "fnCardInit_GetMem(1)", mem);
  const MgmtBlock block(st.card.init_block.data(), kMgmtSize);

  // The bad-block table check reports the driver's own status.
  const std::int32_t bad_blocks = st.frame.driver.VexioNGBlockTblChk();
  if (bad_blocks != 0) return Fail(a, "Lumox2_NGBlockTblChk(1)", bad_blocks);

  std::int32_t raw = 0;
  const Status read = DriverRead(State().frame.driver, kMgmtAddress, block.data(), kMgmtSize, &raw);
  if (read != kOk) return FailDriver(a, "Lumox2_ReadData(1)", read, raw);

  const bool formatted = HasMagic(block);
  if (!formatted) {
    const Status tested = fnCardInit_RWTest(l24HDataRec);
    if (tested != kOk) return Fail(a, "fnCardInit_RWTest(1)", tested);
  }

  std::memset(st.card.files, 0, sizeof(st.card.files));
  if (formatted && ParseDirectory(block, st.card.files) == kOk && lForceInit == 0) {
    const char* step = nullptr;
    const Status recorded = CheckRecordedOperations(a, &step);
    if (recorded != kOk) return Fail(a, step, recorded);
  }

  const Status install = fnCardInit_MakeWriteFile(block);
  if (install != kOk) return Fail(a, "fnCardInit_MakeWriteFile(1)", install);

  // A forced initialisation images the card first. Without an image the
  // card may hold the only copy of its recording: a failed image ends the
  // call with 3009 before anything on the card is written or erased. 2020
  // (no recorded operation) and 2001 (no recorder layout, nothing to
  // image) need no image.
  if (lForceInit == 1) {
    const Status image = fnCardImageSave(lRWNumber, lSlot);
    if (image != kOk && image != kDataMissing && image != kBadMagic) {
      (void)Fail(a, "fnCardImageSave(1)", image);
      return kImageNotSaved;
    }
  }

  const Status managed =
      fnCardInit_Manage(static_cast<std::uint32_t>(lDriverCode), block, l24HDataRec);
  if (managed != kOk) return Fail(a, "fnCardInit_Manage(1)", managed);

  const Status wrote = fnCardInit_WriteBlock(block, &raw);
  if (wrote != kOk) return FailDriver(a, "Lumox2_WriteData(1)", wrote, raw);

  const Status data = fnCardInit_Data(block);
  if (data != kOk) return Fail(a, "fnCardInit_Data(1)", data);

  return kOk;
}
