// Heap byte buffers. Every allocation of the library goes through
// ByteBuffer::Allocate so that running out of memory is a status (9030),
// never an exception, and so that tests can make the n-th allocation fail.
#ifndef MVRA_BASE_MEMORY_H_
#define MVRA_BASE_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

namespace mvra {

namespace memory_internal {
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// Returns false when the allocation is to fail (fault injection).
bool AllocationAllowed();
}  // namespace memory_internal

// A move-only, heap-allocated, fixed-size run of bytes.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&&) noexcept = default;
  ByteBuffer& operator=(ByteBuffer&&) noexcept = default;

  // Replaces the contents with `size` bytes of `fill`. On failure returns
  // false and leaves the buffer empty. A size of 0 gives an empty buffer
  // and succeeds.
  [[nodiscard]] bool Allocate(std::size_t size, std::uint8_t fill = 0) {
    Reset();
    if (size == 0) return true;
    if (!memory_internal::AllocationAllowed()) return false;
    // A zero fill comes from calloc, which hands a large block over as
    // fresh pages that are zero without being written.
    void* p = fill == 0 ? std::calloc(1, size) : std::malloc(size);
    if (p == nullptr) return false;
    if (fill != 0) std::memset(p, fill, size);
    data_.reset(static_cast<std::uint8_t*>(p));
    size_ = size;
    return true;
  }

  // Replaces the contents with `size` bytes left as the heap gives them,
  // for a caller that writes every byte before it reads one (a read from
  // a file that fails or comes short is no contents). Otherwise as
  // Allocate.
  [[nodiscard]] bool AllocateToWrite(std::size_t size) {
    Reset();
    if (size == 0) return true;
    if (!memory_internal::AllocationAllowed()) return false;
    void* p = std::malloc(size);
    if (p == nullptr) return false;
    data_.reset(static_cast<std::uint8_t*>(p));
    size_ = size;
    return true;
  }

  void Reset() {
    data_.reset();
    size_ = 0;
  }

  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  explicit operator bool() const { return data_ != nullptr; }
  std::span<std::uint8_t> span() { return {data_.get(), size_}; }
  std::span<const std::uint8_t> span() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<std::uint8_t, memory_internal::FreeDeleter> data_;
  std::size_t size_ = 0;
};

// Allocates one zero-filled object of an implicit-lifetime type T (a
// record or table of the library state). Null on failure.
template <typename T>
std::unique_ptr<T, memory_internal::FreeDeleter> AllocateZeroed() {
  if (!memory_internal::AllocationAllowed()) return nullptr;
  void* p = std::calloc(1, sizeof(T));
  return std::unique_ptr<T, memory_internal::FreeDeleter>(static_cast<T*>(p));
}

template <typename T>
using HeapPtr = std::unique_ptr<T, memory_internal::FreeDeleter>;

// Fault injection for tests: the next `delay` allocations succeed, then
// `repeat` fail (repeat < 0: all further ones fail). FailAllocations(0, 0)
// turns injection off. AllocationCount() counts allocations attempted
// since the last call to FailAllocations.
void FailAllocations(int delay, int repeat);
int AllocationCount();

}  // namespace mvra

#endif  // MVRA_BASE_MEMORY_H_
