// The one thread that owns the library in the server: it opens the
// library with the settings file once, runs the calls posted to it one at
// a time in the order posted, and closes the library when stopped.
#ifndef MVRA_WEB_SERVER_LIBRARY_THREAD_H_
#define MVRA_WEB_SERVER_LIBRARY_THREAD_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/output/io.h"

namespace mvra::web {

class LibraryThread {
 public:
  using Job = std::function<void(std::int32_t rw)>;

  LibraryThread() = default;
  ~LibraryThread();  // Stop()
  LibraryThread(const LibraryThread&) = delete;
  LibraryThread& operator=(const LibraryThread&) = delete;

  // Opens the library with the settings file `ini` on the new thread, as
  // a command does (WithLibrary), messages on `io.err`. True once it is
  // open; false, having said why, when it did not open.
  bool Start(const std::string& ini, const app::Output& io);

  // Runs `job` on the library thread and waits for it to end. False (the
  // job not run) once Stop has begun.
  bool Run(const Job& job);

  // Refuses new jobs, lets those posted finish, closes the library and
  // joins the thread. The close's result is the thread's exit code.
  int Stop();

 private:
  void Loop(std::int32_t rw);

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<const Job*> queue_;
  std::size_t finished_ = 0;  // jobs run so far
  std::size_t posted_ = 0;
  bool open_ = false;
  bool started_ = false;  // the open has returned, one way or the other
  bool stopping_ = false;
  int exit_ = app::kExitOk;
  std::thread thread_;
};

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_LIBRARY_THREAD_H_
