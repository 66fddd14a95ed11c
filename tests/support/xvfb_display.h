// An X server of the test's own (Xvfb on a free display number), with
// DISPLAY pointing at it while it runs, and the small shell helpers the
// X tests use: xdotool types and finds windows, xprop plays the window
// manager's part (the active-window property of the root window).
#pragma once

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

  // Starts the server on a free display number and points DISPLAY at it;
  // false when its socket did not appear within 15 s.
  bool Start() {
    // VELTO_TEST_XVFB_FIRST gives the first number to try (several people
    // testing on one machine keep to their own numbers).
    const char* first = std::getenv("VELTO_TEST_XVFB_FIRST");
    for (int n = first ? std::atoi(first) : 90 + (getpid() % 50); n < 200; ++n) {
      if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
          !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
        name_ = ":" + std::to_string(n);
        break;
      }
    }
    pid_ = fork();
    if (pid_ == 0) {
      execlp("Xvfb", "Xvfb", name_.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string socket = "/tmp/.X11-unix/X" + name_.substr(1);
    for (int i = 0; i < 300 && !std::filesystem::exists(socket); ++i) usleep(50000);
    if (const char* d = std::getenv("DISPLAY")) saved_ = d;
    had_display_ = std::getenv("DISPLAY") != nullptr;
    setenv("DISPLAY", name_.c_str(), 1);
    return std::filesystem::exists(socket);
  }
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
  std::string name_;
  std::string saved_;
  bool had_display_ = false;
  pid_t pid_ = -1;
};

}  // namespace velto::testing
