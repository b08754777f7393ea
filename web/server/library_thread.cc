#include "web/server/library_thread.h"

#include <exception>
#include <vector>

#include "app/options/args.h"
#include "app/session/library.h"

namespace mvra::web {

LibraryThread::~LibraryThread() { Stop(); }

bool LibraryThread::Start(const std::string& ini, const app::Output& io) {
  thread_ = std::thread([this, ini, io] {
    app::ParsedArgs parsed;
    parsed.options[app::kIniOption] = ini;
    const int rc = app::WithLibrary("serve", parsed, io, [this](std::int32_t rw) {
      {
        std::lock_guard lock(mu_);
        open_ = true;
        started_ = true;
      }
      cv_.notify_all();
      Loop(rw);
      return app::kExitOk;
    });
    std::lock_guard lock(mu_);
    exit_ = rc;
    open_ = false;
    started_ = true;
    stopping_ = true;
    cv_.notify_all();
  });
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return started_; });
  return open_;
}

void LibraryThread::Loop(std::int32_t rw) {
  std::unique_lock lock(mu_);
  while (true) {
    cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and every job posted has run
    const Job* job = queue_.front();
    queue_.pop_front();
    lock.unlock();
    // A job that throws has failed; the thread and the library go on.
    try {
      (*job)(rw);
    } catch (const std::exception&) {
    }
    lock.lock();
    ++finished_;
    cv_.notify_all();
  }
}

bool LibraryThread::Run(const Job& job) {
  std::unique_lock lock(mu_);
  if (stopping_ || !open_) return false;
  queue_.push_back(&job);
  const std::size_t ticket = ++posted_;
  cv_.notify_all();
  cv_.wait(lock, [&] { return finished_ >= ticket; });
  return true;
}

int LibraryThread::Stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mu_);
  return exit_;
}

}  // namespace mvra::web
