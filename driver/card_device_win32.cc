// Card source on Windows: a card image file, or a disk opened by its
// device name (\\.\PhysicalDriveN), whose size comes from the disk itself.
// Raw disks accept only sector-aligned transfers; card images take any.
#if defined(_WIN32)

#include <windows.h>
#include <winioctl.h>

#include <vector>

#include "card_device.h"
#include "platform/win32/environment_win32.h"

namespace vexio {
namespace {

// Owns the handle and closes it on destruction, which is why copying is deleted: two owners would
// close it twice. Reads and writes share the handle's one file pointer, so calls on the same
// object must not overlap.
class Win32CardDevice final : public CardDevice {
 public:
  Win32CardDevice(HANDLE handle, std::uint64_t size) : handle_(handle), size_(size) {}
  ~Win32CardDevice() override { CloseHandle(handle_); }
  Win32CardDevice(const Win32CardDevice&) = delete;
  Win32CardDevice& operator=(const Win32CardDevice&) = delete;

  std::uint64_t Size() const override { return size_; }

  DeviceError ReadAt(std::uint64_t offset, void* buffer, std::uint32_t length) override {
    if (!Seek(offset)) return DeviceError::kIo;
    auto* out = static_cast<char*>(buffer);
    while (length > 0) {
      DWORD got = 0;
      // ReadFile advances the file pointer itself, so one Seek serves the whole loop. A read of
      // zero bytes means the end came before length was reached; it is an error, or the loop would
      // never finish.
      if (!ReadFile(handle_, out, length, &got, nullptr) || got == 0) return DeviceError::kIo;
      out += got;
      length -= got;
    }
    return DeviceError::kOk;
  }

  DeviceError WriteAt(std::uint64_t offset, const void* buffer, std::uint32_t length) override {
    if (!Seek(offset)) return DeviceError::kIo;
    const auto* in = static_cast<const char*>(buffer);
    while (length > 0) {
      DWORD put = 0;
      // On failure, earlier rounds of the loop may already have written part of the data.
      if (!WriteFile(handle_, in, length, &put, nullptr) || put == 0) return DeviceError::kIo;
      in += put;
      length -= put;
    }
    return DeviceError::kOk;
  }

  DeviceError Flush() override {
    // FlushFileBuffers needs write access, so a device opened only for reading gets kIo here.
    return FlushFileBuffers(handle_) ? DeviceError::kOk : DeviceError::kIo;
  }

 private:
  bool Seek(std::uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) != 0;
  }

  HANDLE handle_;
  std::uint64_t size_;
};

}  // namespace

DeviceError OpenCardDevice(const std::string& path, bool writable,
                           std::unique_ptr<CardDevice>* device) {
  if (path.empty()) return DeviceError::kAbsent;
  const DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0);
  // OPEN_EXISTING never creates a missing card image, and the share flags let other programs keep
  // the source open for reading and writing.
  HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return DeviceError::kAbsent;
  std::uint64_t size = 0;
  LARGE_INTEGER file_size;
  GET_LENGTH_INFORMATION disk{};
  DWORD returned = 0;
  // Three ways to a size, in order: a file with content gives its own; a disk device, which has no
  // file size, is asked for its length; an empty image, where that request fails, ends in the last
  // branch with size 0.
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &file_size) &&
      file_size.QuadPart > 0) {
    size = static_cast<std::uint64_t>(file_size.QuadPart);
  } else if (DeviceIoControl(h, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &disk, sizeof disk,
                             &returned, nullptr)) {
    size = static_cast<std::uint64_t>(disk.Length.QuadPart);
  } else if (GetFileSizeEx(h, &file_size)) {
    size = static_cast<std::uint64_t>(file_size.QuadPart);
  } else {
    // No CardDevice owns the handle yet, so it must be closed here.
    CloseHandle(h);
    return DeviceError::kIo;
  }
  *device = std::make_unique<Win32CardDevice>(h, size);
  return DeviceError::kOk;
}

bool ReadEnvironment(const char* name, std::string* value) {
  return mvra::platform::ReadAnsiEnvironment(name, value);
}

}  // namespace vexio

#endif  // _WIN32
