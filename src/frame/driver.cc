#include "frame/driver.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/path.h"
#include "frame/log.h"
#include "platform/platform.h"
#include "vexio_status.h"

namespace mvra {
namespace {

template <typename Fn>
bool Resolve(platform::Env* env, void* module, const char* name, Fn* out) {
  void* symbol = env->FindSymbol(module, name);
  *out = reinterpret_cast<Fn>(symbol);
  return symbol != nullptr;
}

// A system's text as one field of a log line: no comma, no line end.
std::string LogField(std::string text) {
  for (char& c : text) {
    if (c == ',' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// Loads the driver library by full path from each folder of
// platform::DriverFolders() in turn, then through the system's search
// (never the current folder). When every attempt fails, each is logged
// with the file tried and the system's reason, before the line of the
// open's own step.
void* LoadDriver(platform::Env* env) {
  const std::string name = platform::DriverLibraryName();
  std::vector<std::string> files;
  for (const std::string& folder : platform::DriverFolders()) {
    files.push_back(JoinPath({folder, name}));
  }
  files.push_back(name);
  std::vector<std::string> reasons;
  for (const std::string& file : files) {
    std::string reason;
    if (void* module = env->LoadDynamicLibrary(file, &reason)) return module;
    reasons.push_back(LogField(reason));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    LogF("MVRA_Open,LoadLibrary(%d),rc=%d,file=%.259s,reason=%.400s", static_cast<int>(i + 1),
         kNoDriver, files[i].c_str(), reasons[i].c_str());
  }
  return nullptr;
}

// Loads the driver library and resolves all eight entry points into
// `binding`. On failure `binding` is left empty and false is returned.
bool BindDriver(DriverBinding* binding) {
  *binding = DriverBinding{};
  platform::Env* env = platform::GetEnv();
  void* module = LoadDriver(env);
  if (module == nullptr) return false;
  DriverBinding b;
  b.module = module;
  const bool complete = Resolve(env, module, "VexioOpen", &b.VexioOpen) &&
                        Resolve(env, module, "VexioClose", &b.VexioClose) &&
                        Resolve(env, module, "VexioGetNum", &b.VexioGetNum) &&
                        Resolve(env, module, "VexioCardCheck", &b.VexioCardCheck) &&
                        Resolve(env, module, "VexioReadData", &b.VexioReadData) &&
                        Resolve(env, module, "VexioWriteData", &b.VexioWriteData) &&
                        Resolve(env, module, "VexioEraseData", &b.VexioEraseData) &&
                        Resolve(env, module, "VexioNGBlockTblChk", &b.VexioNGBlockTblChk);
  if (!complete) return false;
  (void)Resolve(env, module, "VexioSelectSlot", &b.VexioSelectSlot);
  *binding = b;
  return true;
}

Status Report(std::int32_t result, std::int32_t* raw) {
  // Stored before the mapping, which loses detail: every raw value outside the range of
  // OtherDriverStatus becomes 10000.
  if (raw != nullptr) *raw = result;
  return MapDriverStatus(result);
}

}  // namespace

Status OtherDriverStatus(std::int32_t raw) {
  // The upper bound is tested by subtraction because raw + 10000 could itself overflow. So 5 gives
  // 10005, while -5 and 2147473648 both give 10000.
  if (raw < 1 || raw > INT32_MAX - kDriverStatusBase) return kDriverStatusOther;
  return raw + kDriverStatusBase;
}

Status MapDriverStatus(std::int32_t raw) {
  switch (raw) {
    case 0:
      return kOk;
    case VEXIO_NO_CARD:
      return kNoCard;
    case VEXIO_IO_ERROR:
      return kCardIoError;
    case VEXIO_NO_READER:
      return kNoReader;
    case VEXIO_DEVICE_ERROR:
      return kDriverStatus1002;
    default:
      return OtherDriverStatus(raw);
  }
}

Status MapReaderCount(std::int32_t raw, std::int32_t count) {
  switch (raw) {
    case 0:
      if (count == 0) return kNoReader;
      // A negative count also ends up as kManyReaders.
      return count == 1 ? kOk : kManyReaders;
    case VEXIO_NOT_OPEN:
      return kNotOpen;
    case VEXIO_NO_READER:
      return kNoReader;
    case VEXIO_NO_CARD:
      return kNoCard;
    default:
      return OtherDriverStatus(raw);
  }
}

Status fnRWDriverInit(DriverBinding& binding, std::int32_t* plRWNumber) {
  if (!BindDriver(&binding)) return kNoDriver;

  const std::int32_t opened = binding.VexioOpen();
  if (opened == VEXIO_NO_READER) return kNoReader;
  if (opened == VEXIO_MANY_READERS) return kManyReaders;
  if (opened != 0) return OtherDriverStatus(opened);

  // A count the driver cannot report still opens the library.
  std::int32_t count = 0;
  if (binding.VexioGetNum(&count) != 0) return kOk;
  if (count >= 2) return kManyReaders;
  // The number handed out is the constant 1, not the count, and it is written only when the count
  // could be read and is below 2.
  if (plRWNumber != nullptr) *plRWNumber = 1;
  return kOk;
}

std::int32_t CloseDriver(const DriverBinding& binding, Status rw_state) {
  if (rw_state != kOk || binding.VexioClose == nullptr) return VEXIO_OK;
  const std::int32_t raw = binding.VexioClose();
  return raw == VEXIO_NOT_OPEN ? VEXIO_OK : raw;
}

Status DriverRead(const DriverBinding& b, std::uint32_t address, void* buffer,
                  std::uint32_t length, std::int32_t* raw) {
  if (raw != nullptr) *raw = 0;
  if (b.VexioReadData == nullptr) return kNoDriver;
  return Report(b.VexioReadData(address, buffer, length), raw);
}

Status DriverWrite(const DriverBinding& b, std::uint32_t address, const void* buffer,
                   std::uint32_t length, std::int32_t* raw) {
  if (raw != nullptr) *raw = 0;
  if (b.VexioWriteData == nullptr) return kNoDriver;
  return Report(b.VexioWriteData(address, buffer, length), raw);
}

Status DriverErase(const DriverBinding& b, std::uint32_t address, std::uint32_t blocks,
                   std::int32_t* raw) {
  if (raw != nullptr) *raw = 0;
  if (b.VexioEraseData == nullptr) return kNoDriver;
  return Report(b.VexioEraseData(address, blocks), raw);
}

}  // namespace mvra
