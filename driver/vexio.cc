// The driver's entry points. All state lives in one record; like the
// library that calls it, the driver is used from one thread at a time. The
// card source, the fault plan and the trace file are taken from the
// environment at each VexioOpen.
#include "vexio.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "card_device.h"
#include "fault_plan.h"

namespace vexio {
namespace {

constexpr int kOpCount = 9;
constexpr std::uint64_t kNoField = UINT64_MAX;

struct DriverState {
  bool open = false;
  int slot = 1;
  std::string card_path;   // slot 1
  std::string card2_path;  // slot 2
  std::string trace_path;
  FaultPlan faults;
  std::string fault_text;               // VEXIO_FAULT at the last open
  std::uint64_t open_calls = 0;         // since VEXIO_FAULT last changed
  std::uint64_t calls[kOpCount] = {};   // since the last open
};

DriverState& Driver() {
  static DriverState state;
  return state;
}

// Appends one line "op address size status" to the trace file, "-" for a
// field the call does not have. Addresses are hexadecimal, sizes decimal
// (bytes for reads and writes, blocks for erases, the count for getnum).
// Lines end in LF on every system.
void Trace(const DriverState& d, Op op, std::uint64_t address, std::uint64_t size,
           std::int32_t status) {
  if (d.trace_path.empty()) return;
  std::FILE* f = std::fopen(d.trace_path.c_str(), "ab");
  if (f == nullptr) return;
  char addr[24] = "-";
  char sz[24] = "-";
  if (address != kNoField) std::snprintf(addr, sizeof addr, "0x%08" PRIX64, address);
  if (size != kNoField) std::snprintf(sz, sizeof sz, "%" PRIu64, size);
  std::fprintf(f, "%s %s %s %d\n", OpName(op), addr, sz, static_cast<int>(status));
  std::fclose(f);
}

// Counts a call of `op` made while open and returns the fault for it, if
// the plan has one.
bool Fault(DriverState& d, Op op, std::int32_t* value) {
  const std::uint64_t call = ++d.calls[static_cast<int>(op)];
  return d.faults.Find(op, call, value);
}

std::int32_t FromDevice(DeviceError e) {
  switch (e) {
    case DeviceError::kOk: return VEXIO_OK;
    case DeviceError::kAbsent: return VEXIO_NO_CARD;
    case DeviceError::kIo: return VEXIO_IO_ERROR;
  }
  return VEXIO_IO_ERROR;
}

// The card of the chosen slot; empty when the slot holds none.
const std::string& CardPath(const DriverState& d) {
  return d.slot == 2 ? d.card2_path : d.card_path;
}

DeviceError OpenCard(const DriverState& d, bool write, std::unique_ptr<CardDevice>* device) {
  if (CardPath(d).empty()) return DeviceError::kAbsent;
  return OpenCardDevice(CardPath(d), write, device);
}

bool InRange(std::uint64_t address, std::uint64_t length, std::uint64_t size) {
  return address <= size && length <= size - address;
}

// A call that needs only an inserted card: card check and bad-block check.
std::int32_t CheckCard(DriverState& d, Op op) {
  std::int32_t status = VEXIO_NOT_OPEN;
  if (d.open && !Fault(d, op, &status)) {
    std::unique_ptr<CardDevice> device;
    status = FromDevice(OpenCard(d, false, &device));
  }
  Trace(d, op, kNoField, kNoField, status);
  return status;
}

std::int32_t Read(DriverState& d, std::uint32_t address, void* buffer, std::uint32_t length) {
  std::int32_t status = VEXIO_NOT_OPEN;
  if (!d.open || Fault(d, Op::kRead, &status)) return status;
  if (buffer == nullptr && length > 0) return VEXIO_BAD_ARGUMENT;
  std::unique_ptr<CardDevice> device;
  if (DeviceError e = OpenCard(d, false, &device); e != DeviceError::kOk) {
    return FromDevice(e);
  }
  if (!InRange(address, length, device->Size())) return VEXIO_OUT_OF_RANGE;
  if (length == 0) return VEXIO_OK;
  return FromDevice(device->ReadAt(address, buffer, length));
}

std::int32_t Write(DriverState& d, std::uint32_t address, const void* buffer,
                   std::uint32_t length) {
  std::int32_t status = VEXIO_NOT_OPEN;
  if (!d.open || Fault(d, Op::kWrite, &status)) return status;
  if (buffer == nullptr && length > 0) return VEXIO_BAD_ARGUMENT;
  std::unique_ptr<CardDevice> device;
  if (DeviceError e = OpenCard(d, true, &device); e != DeviceError::kOk) {
    return FromDevice(e);
  }
  if (!InRange(address, length, device->Size())) return VEXIO_OUT_OF_RANGE;
  if (length == 0) return VEXIO_OK;
  if (DeviceError e = device->WriteAt(address, buffer, length); e != DeviceError::kOk) {
    return FromDevice(e);
  }
  return FromDevice(device->Flush());
}

std::int32_t Erase(DriverState& d, std::uint32_t address, std::uint32_t blocks) {
  std::int32_t status = VEXIO_NOT_OPEN;
  if (!d.open || Fault(d, Op::kErase, &status)) return status;
  if (blocks == 0 || blocks > VEXIO_MAX_ERASE_BLOCKS) return VEXIO_BAD_BLOCKS;
  if (address % VEXIO_BLOCK_SIZE != 0) return VEXIO_UNALIGNED;
  std::unique_ptr<CardDevice> device;
  if (DeviceError e = OpenCard(d, true, &device); e != DeviceError::kOk) {
    return FromDevice(e);
  }
  const std::uint64_t length = std::uint64_t{blocks} * VEXIO_BLOCK_SIZE;
  if (!InRange(address, length, device->Size())) return VEXIO_OUT_OF_RANGE;
  // Erased flash reads as all ones.
  static constexpr std::uint32_t kChunkBlocks = 16;
  static unsigned char ones[kChunkBlocks * VEXIO_BLOCK_SIZE];
  std::memset(ones, 0xFF, sizeof ones);
  for (std::uint32_t done = 0; done < blocks;) {
    const std::uint32_t n = blocks - done < kChunkBlocks ? blocks - done : kChunkBlocks;
    const std::uint64_t at = address + std::uint64_t{done} * VEXIO_BLOCK_SIZE;
    if (DeviceError e = device->WriteAt(at, ones, n * VEXIO_BLOCK_SIZE); e != DeviceError::kOk) {
      return FromDevice(e);
    }
    done += n;
  }
  return FromDevice(device->Flush());
}

}  // namespace
}  // namespace vexio

using namespace vexio;

extern "C" {

VEXIO_API int32_t VEXIO_CALL VexioOpen(void) {
  DriverState& d = Driver();
  d.open = false;
  for (std::uint64_t& c : d.calls) c = 0;
  if (!ReadEnvironment("VEXIO_TRACE", &d.trace_path)) d.trace_path.clear();
  std::string fault_text;
  ReadEnvironment("VEXIO_FAULT", &fault_text);
  if (fault_text != d.fault_text) d.open_calls = 0;
  d.fault_text = fault_text;
  ++d.open_calls;
  std::int32_t status = VEXIO_OK;
  if (!d.faults.Parse(fault_text)) status = VEXIO_BAD_FAULT;
  if (status == VEXIO_OK && !d.faults.Find(Op::kOpen, d.open_calls, &status)) {
    d.slot = 1;
    if (!ReadEnvironment("VEXIO_CARD", &d.card_path)) d.card_path.clear();
    if (!ReadEnvironment("VEXIO_CARD2", &d.card2_path)) d.card2_path.clear();
    if (d.card_path.empty() && d.card2_path.empty()) {
      status = VEXIO_NO_READER;
    } else {
      d.open = true;
    }
  }
  Trace(d, Op::kOpen, kNoField, kNoField, status);
  return status;
}

VEXIO_API int32_t VEXIO_CALL VexioClose(void) {
  DriverState& d = Driver();
  std::int32_t status = VEXIO_NOT_OPEN;
  if (d.open && !Fault(d, Op::kClose, &status)) {
    d.open = false;
    status = VEXIO_OK;
  }
  Trace(d, Op::kClose, kNoField, kNoField, status);
  return status;
}

VEXIO_API int32_t VEXIO_CALL VexioGetNum(int32_t* count) {
  DriverState& d = Driver();
  std::int32_t status = VEXIO_NOT_OPEN;
  std::uint64_t reported = kNoField;
  if (d.open) {
    std::int32_t n = 1;
    Fault(d, Op::kGetNum, &n);
    status = VEXIO_OK;
    d.faults.Find(Op::kGetNumStatus, d.calls[static_cast<int>(Op::kGetNum)], &status);
    if (count == nullptr) {
      status = VEXIO_BAD_ARGUMENT;
    } else if (status == VEXIO_OK) {
      *count = n;
      reported = static_cast<std::uint64_t>(n < 0 ? 0 : n);
    }
  }
  Trace(d, Op::kGetNum, kNoField, reported, status);
  return status;
}

VEXIO_API int32_t VEXIO_CALL VexioCardCheck(void) {
  DriverState& d = Driver();
  return CheckCard(d, Op::kCardCheck);
}

VEXIO_API int32_t VEXIO_CALL VexioNGBlockTblChk(void) {
  DriverState& d = Driver();
  return CheckCard(d, Op::kNgBlock);
}

VEXIO_API int32_t VEXIO_CALL VexioReadData(uint32_t address, void* buffer, uint32_t length) {
  DriverState& d = Driver();
  const std::int32_t status = Read(d, address, buffer, length);
  Trace(d, Op::kRead, address, length, status);
  return status;
}

VEXIO_API int32_t VEXIO_CALL VexioWriteData(uint32_t address, const void* buffer,
                                            uint32_t length) {
  DriverState& d = Driver();
  const std::int32_t status = Write(d, address, buffer, length);
  Trace(d, Op::kWrite, address, length, status);
  return status;
}

VEXIO_API int32_t VEXIO_CALL VexioEraseData(uint32_t address, uint32_t blocks) {
  DriverState& d = Driver();
  const std::int32_t status = Erase(d, address, blocks);
  Trace(d, Op::kErase, address, blocks, status);
  return status;
}

VEXIO_API int32_t VEXIO_CALL VexioSelectSlot(int32_t slot) {
  DriverState& d = Driver();
  std::int32_t status = VEXIO_NOT_OPEN;
  if (d.open) {
    status = VEXIO_BAD_ARGUMENT;
    if (slot == 1 || slot == 2) {
      d.slot = slot;
      status = VEXIO_OK;
    }
  }
  // Not traced: the trace lists the calls that reach the card.
  return status;
}

}  // extern "C"
