#include "platform/file_stamp.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace mvra::platform {

#if defined(_WIN32)

namespace {

// 100-nanosecond ticks since 1601 to nanoseconds since 1970.
constexpr std::int64_t kTicksTo1970 = 116444736000000000LL;

std::int64_t Nanoseconds(std::int64_t ticks) { return (ticks - kTicksTo1970) * 100; }

std::int64_t Ticks(const FILETIME& t) {
  return static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

}  // namespace

bool StatRegularFile(const std::string& path, FileStatus* status) {
  // FILE_READ_ATTRIBUTES alone: the library's own opens without sharing
  // neither refuse this one nor are refused by it.
  HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0 &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                  GetFileType(h) == FILE_TYPE_DISK;
  FILE_BASIC_INFO basic;
  const bool has_change =
      ok && GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) != 0;
  CloseHandle(h);
  if (!ok) return false;
  status->size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) |
                                           info.nFileSizeLow);
  status->write_time = Nanoseconds(Ticks(info.ftLastWriteTime));
  status->change_time = has_change ? Nanoseconds(basic.ChangeTime.QuadPart) : 0;
  status->identity.volume = info.dwVolumeSerialNumber;
  status->identity.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

#else

namespace {

constexpr std::int64_t kNano = 1000000000;

}  // namespace

bool StatRegularFile(const std::string& path, FileStatus* status) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  status->size = static_cast<std::int64_t>(st.st_size);
#if defined(__APPLE__)
  status->write_time = std::int64_t{st.st_mtimespec.tv_sec} * kNano + st.st_mtimespec.tv_nsec;
  status->change_time = std::int64_t{st.st_ctimespec.tv_sec} * kNano + st.st_ctimespec.tv_nsec;
#else
  status->write_time = std::int64_t{st.st_mtim.tv_sec} * kNano + st.st_mtim.tv_nsec;
  status->change_time = std::int64_t{st.st_ctim.tv_sec} * kNano + st.st_ctim.tv_nsec;
#endif
  status->identity.volume = static_cast<std::uint64_t>(st.st_dev);
  status->identity.file = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

#endif

}  // namespace mvra::platform
