#include "app/render/progress.h"

#include <utility>

#include "platform/terminal.h"

namespace mvra::app {
namespace {

constexpr std::chrono::milliseconds kDelay{1000};         // shorter work shows nothing
constexpr std::chrono::milliseconds kRedrawPeriod{100};  // at most ten frames a second
constexpr int kBarWidth = 30;

}  // namespace

Progress::Progress(std::FILE* stream, std::string what, std::uint64_t total)
    : Progress(stream, std::move(what), total, platform::IsTerminal(stream), kDelay) {}

Progress::Progress(std::FILE* stream, std::string what, std::uint64_t total, bool terminal,
                   std::chrono::milliseconds delay)
    : stream_(stream),
      what_(std::move(what)),
      total_(total),
      terminal_(terminal && stream != nullptr),
      shown_after_(Clock::now() + delay),
      next_draw_(shown_after_) {}

Progress::~Progress() { Done(); }

void Progress::Step(std::uint64_t steps) {
  done_ += steps;
  if (!terminal_ || finished_) return;
  const Clock::time_point now = Clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + kRedrawPeriod;
  Draw();
}

void Progress::Draw() {
  std::string line = "\r" + what_ + " ";
  if (total_ > 0) {
    const std::uint64_t done = done_ < total_ ? done_ : total_;
    const int filled = static_cast<int>(done * kBarWidth / total_);
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    line += "] " + std::to_string(done) + "/" + std::to_string(total_);
  } else {
    line += std::to_string(done_);
  }
  std::fputs(line.c_str(), stream_);
  std::fflush(stream_);
  drawn_ = true;
}

void Progress::Done() {
  if (finished_) return;
  finished_ = true;
  if (!drawn_) return;
  // Blank the line so that what follows starts clean.
  std::string blank = "\r";
  blank.append(what_.size() + kBarWidth + 32, ' ');
  blank += '\r';
  std::fputs(blank.c_str(), stream_);
  std::fflush(stream_);
}

}  // namespace mvra::app
