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
  // false when none came up. Another test (or another person's) may take
  // the same number in the same moment: a server of ours that ends at once
  // lost it, and the next free number is tried.
  bool Start() {
    if (const char* d = std::getenv("DISPLAY")) saved_ = d;
    had_display_ = std::getenv("DISPLAY") != nullptr;
    // VELTO_TEST_XVFB_FIRST gives the first number to try (several people
    // testing on one machine keep to their own numbers).
    const char* first = std::getenv("VELTO_TEST_XVFB_FIRST");
    int n = first ? std::atoi(first) : 90 + (getpid() % 50);
    for (int attempt = 0; attempt < 10; ++attempt, ++n) {
      n = FreeNumber(n);
      if (n < 0) return false;
      name_ = ":" + std::to_string(n);
      pid_ = fork();
      if (pid_ == 0) {
        execlp("Xvfb", "Xvfb", name_.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      if (Answers()) {
        setenv("DISPLAY", name_.c_str(), 1);
        return true;
      }
      if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
      }
      pid_ = -1;
    }
    return false;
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
  // The first number from `n` with neither a socket nor a lock; -1 for none.
  static int FreeNumber(int n) {
    for (; n < 200; ++n) {
      if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
          !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
        return n;
      }
    }
    return -1;
  }
  // True once the server started last answers on its display (within 15 s);
  // false when it ended first (pid_ is then -1) or never answered.
  bool Answers() {
    auto ended = [this] {
      if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
      pid_ = -1;
      return true;
    };
    for (int i = 0; i < 300; ++i) {
      if (ended()) return false;
      if (std::filesystem::exists("/tmp/.X11-unix/X" + name_.substr(1)) &&
          ShellOutput("xprop -display " + name_ + " -root _NET_SUPPORTED 2>&1").find("_NET_SUPPORTED") !=
              std::string::npos) {
        // The server that answered is ours only if ours still runs: one that
        // found the number taken ends a moment after it started.
        usleep(200000);
        return !ended();
      }
      usleep(50000);
    }
    return false;
  }

  std::string name_;
  std::string saved_;
  bool had_display_ = false;
  pid_t pid_ = -1;
};

}  // namespace velto::testing
