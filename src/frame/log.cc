#include "frame/log.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/path.h"
#include "base/text.h"
#include "frame/frame_state.h"
#include "platform/platform.h"

namespace mvra {
namespace {

// A message and its whole line must each stay below this many bytes.
constexpr std::size_t kLogLimit = 2048;
constexpr std::int64_t kSecondsPerDay = 86400;

// "<folder>/<stem>_<YYYYMM>.log" (with the platform's separator) for the
// month of `t`; empty when the folder is not known (before the first
// open). An empty stem, as a caller may give it, still names a file:
// "<folder>/_<YYYYMM>.log".
std::string LogFileName(std::string_view folder, std::string_view stem,
                        const platform::CivilTime& t) {
  if (folder.empty()) return {};
  char month[16];
  std::snprintf(month, sizeof(month), "_%04d%02d.log", t.year % 10000, t.month % 100);
  std::string name;
  name.reserve(folder.size() + stem.size() + 16);
  // The caller's stem may name a subfolder the Windows way.
  name.append(folder).append(1, kPathSeparator).append(NativeSeparators(stem)).append(month);
  return name;
}

}  // namespace

Status LogWrite(std::string_view message) {
  if (message.size() >= kLogLimit) return kBadArgument;
  platform::Env* env = platform::GetEnv();
  const platform::CivilTime now = env->LocalNow();

  char line[kLogLimit];
  const int head = std::snprintf(line, sizeof(line), "%04d/%02d/%02d,%02d:%02d:%02d,",
                                 now.year % 10000, now.month % 100, now.day % 100,
                                 now.hour % 100, now.minute % 100, now.second % 100);
  if (head < 0) return kBadArgument;
  const std::size_t length = static_cast<std::size_t>(head) + message.size() + 2;
  if (length >= kLogLimit) return kBadArgument;
  std::memcpy(line + head, message.data(), message.size());
  line[head + message.size()] = '\r';
  line[head + message.size() + 1] = '\n';

  const FrameState& frame = LibraryFrame();
  const std::string path =
      LogFileName(FieldText(frame.settings.szFilePath), FieldText(frame.gszLogFile), now);
  if (path.empty()) return kFileCreate;

  std::unique_ptr<platform::File> file;
  if (env->OpenFile(path, platform::Access::kWrite, platform::Share::kNone,
                    platform::Disposition::kOpenAlways, &file) != platform::IoError::kOk ||
      file == nullptr) {
    return kFileCreate;
  }
  if (file->SeekEnd() != platform::IoError::kOk) return kFileWrite;
  std::size_t put = 0;
  const auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(line),
                                                   length);
  if (file->Write(bytes, &put) != platform::IoError::kOk || put != length) return kFileWrite;
  return kOk;
}

Status LogF(const char* format, ...) {
  if (format == nullptr) return kBadArgument;
  char message[kLogLimit];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  // vsnprintf returns the length the full text needs, even when the buffer was too small, so this
  // test catches a truncated message.
  if (n < 0 || static_cast<std::size_t>(n) >= kLogLimit) return kBadArgument;
  return LogWrite(std::string_view(message, static_cast<std::size_t>(n)));
}

void LogRetention(const char* stem, std::int32_t period_days) {
  if (stem == nullptr) return;
  platform::Env* env = platform::GetEnv();
  const std::int64_t day = env->UtcSeconds() / kSecondsPerDay;
  const platform::CivilTime expired = env->ToLocal((day - period_days) * kSecondsPerDay);
  const std::string path =
      LogFileName(FieldText(LibraryFrame().settings.szFilePath), stem, expired);
  if (path.empty()) return;
  (void)env->RemoveFile(path);  // a missing file is no error
}

std::int32_t LogHandle(const void* p) {
  // Where pointers have 64 bits only the low 32 are kept, so two different handles can print the
  // same number.
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace mvra
