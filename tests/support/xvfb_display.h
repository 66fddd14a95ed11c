// An X server of the test's own (Xvfb on a free display number), with
// DISPLAY pointing at it while it runs, and the small shell helpers the
// X tests use: xdotool types and finds windows, xprop plays the window
// manager's part (the active-window property of the root window).
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace velto::testing {

// The standard output of a shell command line (test tools only).
inline std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  return out;
}

inline bool OnPath(const char* program) {
  return !ShellOutput(std::string("command -v ") + program + " 2>/dev/null").empty();
}

class XvfbDisplay {
 public:
  // True when Xvfb, xdotool and xprop are there to use.
  static bool ToolsPresent() { return OnPath("Xvfb") && OnPath("xdotool") && OnPath("xprop"); }

  // Starts the server and points DISPLAY at it; false when none came up.
  // The server picks a free display number itself and writes it on a pipe
  // once it listens (-displayfd), so tests started side by side never
  // share a number: a number guessed from the socket files was taken by
  // two servers at once under load, and one test then ran on the other's
  // display, which went away with the other test.
  bool Start(const char* screen = "1024x768x24") {
    if (const char* d = std::getenv("DISPLAY")) saved_ = d;
    had_display_ = std::getenv("DISPLAY") != nullptr;
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen,
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    const std::string number = ReadNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) {
      if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
      }
      pid_ = -1;
      return false;
    }
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    return true;
  }
  // The display's name (":N"), empty before Start succeeded.
  const std::string& Name() const { return name_; }
  ~XvfbDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (had_display_) {
      setenv("DISPLAY", saved_.c_str(), 1);
    } else if (pid_ > 0) {
      unsetenv("DISPLAY");
    }
  }
  // The first visible top-level window of process `pid`, waiting up to 60 s
  // for it to be mapped; "" when none came.
  static std::string WindowOf(std::int64_t pid) {
    for (int i = 0; i < 600; ++i) {
      const std::string ids = ShellOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
      const std::string first = ids.substr(0, ids.find('\n'));
      if (!first.empty()) return first;
      usleep(100000);
    }
    return {};
  }
  // The window manager's part: `window` becomes the active window.
  static void SetActive(const std::string& window) {
    ShellOutput("xprop -root -f _NET_ACTIVE_WINDOW 32x -set _NET_ACTIVE_WINDOW " + window + " 2>&1");
  }

 private:
  // The display number the server wrote on `fd`, within 60 s (a loaded
  // machine is slow to start it); "" when it ended or stayed silent.
  static std::string ReadNumber(int fd) {
    std::string got;
    for (int waited = 0; waited < 600; ++waited) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) < 0) return {};
      if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
      char buf[16];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return {};
      got.append(buf, static_cast<std::size_t>(n));
      if (got.find('\n') != std::string::npos) {
        got.resize(got.find('\n'));
        return got.find_first_not_of("0123456789") == std::string::npos ? got : std::string();
      }
    }
    return {};
  }

  std::string name_;
  std::string saved_;
  bool had_display_ = false;
  pid_t pid_ = -1;
};

}  // namespace velto::testing
