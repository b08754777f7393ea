// Runs a callable when the scope ends, for the rare cleanup that is not
// already a type (releasing the buffers of one import on every path).
#ifndef MVRA_BASE_CLEANUP_H_
#define MVRA_BASE_CLEANUP_H_

#include <utility>

namespace mvra {

template <typename F>
class Cleanup {
 public:
  explicit Cleanup(F f) : f_(std::move(f)) {}
  Cleanup(const Cleanup&) = delete;
  Cleanup& operator=(const Cleanup&) = delete;
  ~Cleanup() {
    if (armed_) f_();
  }
  void Cancel() { armed_ = false; }

 private:
  F f_;
  bool armed_ = true;
};

}  // namespace mvra

#endif  // MVRA_BASE_CLEANUP_H_
