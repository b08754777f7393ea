#include "platform/child_process.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;
#endif

namespace mvra::platform {

#if defined(_WIN32)

bool RunChild(const std::string&, const std::vector<std::string>&, std::size_t,
              std::string* output) {
  output->clear();
  return false;
}

bool SelfProgram(std::string*) { return false; }

#else

namespace {

// Closes its descriptor when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A child's file actions, destroyed when they go.
class FileActions {
 public:
  FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

}  // namespace

bool RunChild(const std::string& program, const std::vector<std::string>& args, std::size_t limit,
              std::string* output) {
  output->clear();
  int ends[2];
  // Close-on-exec, so that a child started meanwhile from another thread
  // holds neither end and the end of this child's output is seen.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  Fd read_end(ends[0]);
  Fd write_end(ends[1]);
  FileActions actions;
  if (!actions.ok() ||
      posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0) != 0 ||
      posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0) != 0 ||
      posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), 1) != 0) {
    return false;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ) != 0) {
    return false;
  }
  write_end.Reset();
  bool within = true;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output->size() + static_cast<std::size_t>(n) > limit) {
      within = false;
      break;
    }
    output->append(buffer, static_cast<std::size_t>(n));
  }
  // A child stopped early by the limit gets its pipe closed and ends.
  read_end.Reset();
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return within && waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SelfProgram(std::string* path) {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
  path->assign(buffer, static_cast<std::size_t>(n));
  return true;
}

#endif

}  // namespace mvra::platform
