// The card source: the file or block device that holds the card's bytes.
// One implementation per OS (card_device_posix.cc, card_device_win32.cc).
// Each call opens the source afresh, so a card image removed or replaced
// between calls is seen as a card taken out or changed.
#ifndef MVRA_DRIVER_CARD_DEVICE_H_
#define MVRA_DRIVER_CARD_DEVICE_H_

#include <cstdint>
#include <memory>
#include <string>

namespace vexio {

enum class DeviceError { kOk, kAbsent, kIo };

class CardDevice {
 public:
  virtual ~CardDevice() = default;
  // The card's size in bytes.
  virtual std::uint64_t Size() const = 0;
  // Reads or writes exactly `length` bytes at `offset`; the caller has
  // checked the range against Size().
  virtual DeviceError ReadAt(std::uint64_t offset, void* buffer, std::uint32_t length) = 0;
  virtual DeviceError WriteAt(std::uint64_t offset, const void* buffer, std::uint32_t length) = 0;
  // Returns once everything written has reached the file or device.
  virtual DeviceError Flush() = 0;
};

// Opens the card source at `path` for reading, or for reading and writing.
// kAbsent when it does not exist or cannot be opened.
DeviceError OpenCardDevice(const std::string& path, bool writable,
                           std::unique_ptr<CardDevice>* device);

// Reads an environment variable; false when it is unset.
bool ReadEnvironment(const char* name, std::string* value);

}  // namespace vexio

#endif  // MVRA_DRIVER_CARD_DEVICE_H_
