// A progress bar for long work, drawn on a terminal only: nothing appears
// when the stream is not a terminal or when the work ends within a second,
// so scripts and quick commands see no trace of it.
//
//   Progress progress(io.err, "cataloguing", files.size());
//   for (...) { ...; progress.Step(); }
//   progress.Done();  // also done on destruction
#ifndef MVRA_APP_RENDER_PROGRESS_H_
#define MVRA_APP_RENDER_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace mvra::app {

class Progress {
 public:
  // `total` steps of work described by `what`; a total of 0 draws a
  // counter without a bar.
  Progress(std::FILE* stream, std::string what, std::uint64_t total);
  // Forces drawing (or not) whatever the stream is, for tests.
  Progress(std::FILE* stream, std::string what, std::uint64_t total, bool terminal,
           std::chrono::milliseconds delay);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Step(std::uint64_t steps = 1);
  // Clears the bar's line, if one was drawn.
  void Done();

 private:
  using Clock = std::chrono::steady_clock;
  void Draw();

  std::FILE* stream_;
  std::string what_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  bool terminal_;
  bool drawn_ = false;
  bool finished_ = false;
  Clock::time_point shown_after_;
  Clock::time_point next_draw_;
};

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_PROGRESS_H_
