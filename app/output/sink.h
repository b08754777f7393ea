// Text gathered and written in large pieces, to a stream or to the output
// writer's file: a long export is written as it is made.
#ifndef MVRA_APP_OUTPUT_SINK_H_
#define MVRA_APP_OUTPUT_SINK_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/output/output_writer.h"

namespace mvra::app {

class Sink {
 public:
  static constexpr std::size_t kFlushAt = 1 << 16;

  explicit Sink(std::FILE* out) : out_(out) {}
  explicit Sink(OutputWriter* file) : file_(file) {}
  void Put(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kFlushAt) Flush();
  }
  bool Flush() {
    if (!buffer_.empty() && !failed_) {
      failed_ = file_ != nullptr
                    ? !file_->Write(buffer_)
                    : std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size();
    }
    buffer_.clear();
    if (out_ != nullptr && std::fflush(out_) != 0) failed_ = true;
    return !failed_;
  }

 private:
  std::FILE* out_ = nullptr;
  OutputWriter* file_ = nullptr;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace mvra::app

#endif  // MVRA_APP_OUTPUT_SINK_H_
