// Card source on POSIX systems: a regular file (card image) or a block
// device. A block device's size is found by seeking to its end. Anything
// else named as the card (a FIFO, a socket, a terminal, a folder) is no
// card, and is never opened in a way that could wait.
#if !defined(_WIN32)

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "card_device.h"

namespace vexio {
namespace {

class PosixCardDevice final : public CardDevice {
 public:
  PosixCardDevice(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixCardDevice() override { ::close(fd_); }
  PosixCardDevice(const PosixCardDevice&) = delete;
  PosixCardDevice& operator=(const PosixCardDevice&) = delete;

  std::uint64_t Size() const override { return size_; }

  DeviceError ReadAt(std::uint64_t offset, void* buffer, std::uint32_t length) override {
    auto* out = static_cast<char*>(buffer);
    while (length > 0) {
      const ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return DeviceError::kIo;
      out += got;
      offset += static_cast<std::uint64_t>(got);
      length -= static_cast<std::uint32_t>(got);
    }
    return DeviceError::kOk;
  }

  DeviceError WriteAt(std::uint64_t offset, const void* buffer, std::uint32_t length) override {
    const auto* in = static_cast<const char*>(buffer);
    while (length > 0) {
      const ssize_t put = ::pwrite(fd_, in, length, static_cast<off_t>(offset));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return DeviceError::kIo;
      in += put;
      offset += static_cast<std::uint64_t>(put);
      length -= static_cast<std::uint32_t>(put);
    }
    return DeviceError::kOk;
  }

  DeviceError Flush() override {
    while (::fsync(fd_) != 0) {
      if (errno != EINTR) return DeviceError::kIo;
    }
    return DeviceError::kOk;
  }

 private:
  int fd_;
  std::uint64_t size_;
};

bool IsCardType(mode_t mode) { return S_ISREG(mode) || S_ISBLK(mode); }

}  // namespace

DeviceError OpenCardDevice(const std::string& path, bool writable,
                           std::unique_ptr<CardDevice>* device) {
  if (path.empty()) return DeviceError::kAbsent;
  // The type is checked before the open: opening a FIFO for reading waits
  // until a writer comes, which may be never.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !IsCardType(named.st_mode)) {
    return DeviceError::kAbsent;
  }
  // Nor does the open wait when the name was replaced by a FIFO meanwhile;
  // what was opened must be what was checked.
  const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return DeviceError::kAbsent;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !IsCardType(st.st_mode) || st.st_dev != named.st_dev ||
      st.st_ino != named.st_ino) {
    ::close(fd);
    return DeviceError::kAbsent;
  }
  // Reads and writes wait for the card as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return DeviceError::kIo;
  }
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) {
    ::close(fd);
    return DeviceError::kIo;
  }
  *device = std::make_unique<PosixCardDevice>(fd, static_cast<std::uint64_t>(end));
  return DeviceError::kOk;
}

bool ReadEnvironment(const char* name, std::string* value) {
  const char* v = std::getenv(name);
  if (v == nullptr) return false;
  *value = v;
  return true;
}

}  // namespace vexio

#endif  // !_WIN32
