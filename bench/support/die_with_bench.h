// The programs a benchmark starts end with it, however it ends: a killed
// benchmark (SIGKILL included, when no handler of its own can run) must not
// leave them running and measuring nothing.
//
// A watchdog process, forked first, reads the process ids the benchmark
// hands it over a pipe whose writing end only the benchmark holds (it is
// closed on exec, so no program started inherits it). The end of the pipe
// without the word that all is done means the benchmark died: the watchdog
// then kills every process it was given and whatever else `also` ends (for
// Velto, its two background programs, found by their captions), and exits.
// The watchdog leads a process group of its own, so a Ctrl+C meant for the
// benchmark does not end the watchdog first.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace velto::bench {

class DieWithBench {
 public:
  explicit DieWithBench(std::function<void()> also = {}) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    watchdog_ = ::fork();
    if (watchdog_ == 0) {
      ::close(fds[1]);
      ::setpgid(0, 0);
      Watch(fds[0], also);
    }
    ::close(fds[0]);
    if (watchdog_ < 0) {
      ::close(fds[1]);
      return;
    }
    write_fd_ = fds[1];
  }
  ~DieWithBench() {
    if (write_fd_ < 0) return;
    Send(kAllDone);
    ::close(write_fd_);
    ::waitpid(watchdog_, nullptr, 0);
  }
  DieWithBench(const DieWithBench&) = delete;
  DieWithBench& operator=(const DieWithBench&) = delete;

  // A process started by the benchmark; it is killed if the benchmark dies.
  void Add(pid_t pid) {
    if (pid > 0) Send(pid);
  }

 private:
  static constexpr pid_t kAllDone = 0;

  void Send(pid_t word) {
    if (write_fd_ >= 0) (void)!::write(write_fd_, &word, sizeof word);
  }

  [[noreturn]] static void Watch(int read_fd, const std::function<void()>& also) {
    std::vector<pid_t> started;
    pid_t word = 0;
    bool done = false;
    while (::read(read_fd, &word, sizeof word) == static_cast<ssize_t>(sizeof word)) {
      if (word == kAllDone) {
        done = true;
      } else {
        started.push_back(word);
      }
    }
    if (!done) {
      for (pid_t pid : started) ::kill(pid, SIGKILL);
      if (also) also();
    }
    ::_exit(0);
  }

  pid_t watchdog_ = -1;
  int write_fd_ = -1;
};

}  // namespace velto::bench
