// Velto's dialogs on a real X display (Xvfb) under a window manager
// (openbox), answered the way a user answers them: real pointer clicks and
// keys through xdotool. The installed velto starts for a user's first time:
// the welcome box, answered by a click on Done; then boxes raised inside a
// right press on the set window (the missing-entry boxes of its menu check
// marks), one answered by a click, one by Enter, after which the pop-up menu
// opens. After each dialog the set window still opens its menu by a left and
// a right click and takes F8, and in the end the window manager's close
// request ends Velto with code 0. A screenshot of every step stays in the
// build tree's artifacts folder. Skipped without Xvfb, openbox, xdotool,
// xwininfo or wmctrl; every wait polls with room for a loaded machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/integration/velto_harness.h"
#include "tests/support/xvfb_display.h"

namespace velto::testing {
namespace {

constexpr int kDialogWaitMs = 45000;

// An environment variable set for the test's life and restored after it.
class EnvFor {
 public:
  EnvFor(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvFor() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The window manager of the test's display, ended with the test.
class WindowManager {
 public:
  bool Start() {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Up once it has named itself on the root window.
    return VeltoHarness::WaitFor(
        [] { return ShellOutput("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos; },
        30000);
  }
  ~WindowManager() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
};

// The mapped windows of `pid` whose title matches `title` (a regular
// expression) exactly.
std::vector<std::string> Shown(pid_t pid, const std::string& title) {
  std::istringstream ids(ShellOutput("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" +
                                     title + "$' 2>/dev/null"));
  std::vector<std::string> out;
  for (std::string id; std::getline(ids, id);) {
    if (!id.empty()) out.push_back(id);
  }
  return out;
}

std::string WaitShown(pid_t pid, const std::string& title) {
  std::string found;
  VeltoHarness::WaitFor([&] {
    const auto ids = Shown(pid, title);
    if (!ids.empty()) found = ids.front();
    return !found.empty();
  }, kDialogWaitMs);
  return found;
}

bool WaitGone(pid_t pid, const std::string& title) {
  return VeltoHarness::WaitFor([&] { return Shown(pid, title).empty(); }, kDialogWaitMs);
}

// A pop-up menu of Velto's is a mapped override-redirect window of its own.
bool PopupShown(pid_t pid) {
  std::istringstream ids(ShellOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
  for (std::string id; std::getline(ids, id);) {
    if (!id.empty() &&
        ShellOutput("xwininfo -id " + id + " 2>/dev/null").find("Override Redirect State: yes") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Where the window's inside lies on the screen (xwininfo's absolute
// position: xdotool's counts the frame of a reparenting window manager twice).
Geometry GeometryOf(const std::string& window) {
  Geometry g;
  std::istringstream out(ShellOutput("xwininfo -id " + window + " 2>/dev/null"));
  for (std::string line; std::getline(out, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const int value = std::atoi(line.c_str() + colon + 1);
    if (key.find("Absolute upper-left X") != std::string::npos) g.x = value;
    if (key.find("Absolute upper-left Y") != std::string::npos) g.y = value;
    if (key == "  Width") g.w = value;
    if (key == "  Height") g.h = value;
  }
  return g;
}

// A real click of `button` at (dx, dy) from the window's top-left corner; a
// negative offset counts from the right or bottom edge.
void ClickAt(const std::string& window, int dx, int dy, int button = 1) {
  const Geometry g = GeometryOf(window);
  const int x = g.x + (dx >= 0 ? dx : g.w + dx);
  const int y = g.y + (dy >= 0 ? dy : g.h + dy);
  ShellOutput("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click " +
              std::to_string(button) + " 2>&1");
}

void Key(const std::string& key) { ShellOutput("xdotool key " + key + " 2>&1"); }

class Screenshots {
 public:
  Screenshots() : dir_(std::string(VELTO_ARTIFACT_DIR) + "/velto_dialogs_display") {
    std::filesystem::create_directories(dir_);
  }
  void Take(const std::string& name) {
    if (!OnPath("import")) return;
    ShellOutput("import -window root '" + dir_ + "/" + name + ".png' 2>&1");
  }

 private:
  std::string dir_;
};

constexpr char kWelcome[] = "Velto - Internet Explorer Add-In Setup";
constexpr char kSetWindow[] = " Velto - 1/1";
constexpr char kBox[] = "Velto";

// The set window still works: its menu bar opens the menu, a right click
// opens the pop-up menu (answering the boxes it raises: the first by a
// click on OK, the others by Enter), and F8 reaches it, after which its menu
// still opens.
void ExpectWorkingSetWindow(pid_t velto, const std::string& step, Screenshots& shots) {
  SCOPED_TRACE(step);
  const std::string set = WaitShown(velto, kSetWindow);
  ASSERT_FALSE(set.empty());
  // The menu bar's head, left of the window's middle.
  ClickAt(set, 52, 33);
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return PopupShown(velto); }, kDialogWaitMs)) << "menu bar";
  shots.Take(step + "-menu");
  Key("Escape");
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !PopupShown(velto); }, kDialogWaitMs));

  // A right press on the counters.
  ClickAt(set, 80, 75, 3);
  bool clicked = false;
  ASSERT_TRUE(VeltoHarness::WaitFor([&] {
    if (PopupShown(velto)) return true;
    const auto boxes = Shown(velto, kBox);
    if (boxes.empty()) return false;
    shots.Take(step + "-box");
    if (!clicked) {
      // OK, left of the two buttons centred at the bottom.
      const Geometry g = GeometryOf(boxes.front());
      ClickAt(boxes.front(), g.w / 2 - 29, -18);
      clicked = true;
    } else {
      Key("Return");
    }
    VeltoHarness::WaitFor([&] { return Shown(velto, kBox) != boxes; }, 10000);
    return false;
  }, kDialogWaitMs)) << "pop-up menu";
  shots.Take(step + "-popup");
  Key("Escape");
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !PopupShown(velto); }, kDialogWaitMs));

  // F8 on the set window, which keeps answering.
  ClickAt(set, 80, 75);
  Key("F8");
  ClickAt(set, 52, 33);
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return PopupShown(velto); }, kDialogWaitMs)) << "menu after F8";
  Key("Escape");
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !PopupShown(velto); }, kDialogWaitMs));
}

TEST(VeltoDialogsOnDisplay, EveryDialogTakesRealInputAndTheSetWindowWorksAfterIt) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "wmctrl"}) {
    if (!OnPath(tool)) GTEST_SKIP() << "no " << tool;
  }
  VeltoHarness h;
  XvfbDisplay x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  WindowManager wm;
  ASSERT_TRUE(wm.Start()) << "openbox did not start";
  const EnvFor ui("VELTO_UI", "qt");
  const EnvFor qpa("QT_QPA_PLATFORM", "xcb");
  Screenshots shots;

  // 1. A first start: the welcome box, answered by a click on Done (the last
  // button, at the bottom right).
  const pid_t velto = h.Start();
  const std::string welcome = WaitShown(velto, kWelcome);
  ASSERT_FALSE(welcome.empty()) << h.Stderr(velto);
  shots.Take("01-welcome");
  ClickAt(welcome, -130, -18);
  ASSERT_TRUE(WaitGone(velto, kWelcome)) << h.Stderr(velto);
  // The start-up ends once the browser shows the start page (a right press
  // on the counters before then offers to pause the loading instead).
  if (::access("/usr/bin/chromium", X_OK) == 0) {
    ASSERT_TRUE(VeltoHarness::WaitFor([] {
      return !ShellOutput("xdotool search --onlyvisible --name 'getstartpage' 2>/dev/null").empty();
    })) << h.Stderr(velto);
  }
  ExpectWorkingSetWindow(velto, "02-after-welcome", shots);

  // 2. The window manager's close request to the set window ends Velto.
  ShellOutput(std::string("wmctrl -c '") + kSetWindow + "' 2>&1");
  EXPECT_EQ(VeltoHarness::WaitExit(velto, kVeltoWaitMs), 0) << h.Stderr(velto);
  shots.Take("03-closed");
}

}  // namespace
}  // namespace velto::testing
