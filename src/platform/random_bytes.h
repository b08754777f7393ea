// Bytes from the OS's cryptographic random source, for secrets such as
// session tokens (std::random_device promises no such source). Stateless,
// in the base the application links; one POSIX and one Win32 form.
#ifndef MVRA_PLATFORM_RANDOM_BYTES_H_
#define MVRA_PLATFORM_RANDOM_BYTES_H_

#include <cstdint>
#include <span>

namespace mvra::platform {

// Fills `out`; false when the source cannot be read (then `out` must not
// be used).
bool RandomBytes(std::span<std::uint8_t> out);

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_RANDOM_BYTES_H_
