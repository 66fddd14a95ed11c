// Velto's dialogs on a real X display (Xvfb) under a window manager
// (openbox), answered the way a user answers them: real pointer clicks and
// keys through xdotool. The installed velto starts for a user's first time:
// the welcome box, answered by a click on Done; then boxes raised inside a
// right press on the set window (the missing-entry boxes of its menu check
// marks), one answered by a click, one by Enter, after which the pop-up menu
// opens. After each dialog the set window still opens its menu by a left and
// a right click and takes F8, and in the end the window manager's close
// request ends Velto with code 0. A screenshot of every step stays in the
// build tree's artifacts folder. A second walk takes the browser road with
// Velto's own Chromium and a loopback site: addresses typed into new tabs,
// short taps of the grab key and Show Next in the browser, each checked by
// the page it took and the text Velto's notice showed. Skipped without Xvfb,
// openbox, xdotool, xwininfo or wmctrl (and the second without Chromium);
// every wait polls with room for a loaded machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/browse/loopback_server.h"
#include "tests/integration/velto_harness.h"
#include "tests/support/scoped_env.h"
#include "tests/support/xvfb_display.h"

namespace velto::testing {
namespace {

constexpr int kDialogWaitMs = 45000;
// The title of the start page a first start shows in the browser.
constexpr char kStartPageTitle[] = "Welcome to Velto";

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
  explicit Screenshots(const std::string& folder = "velto_dialogs_display")
      : dir_(std::string(VELTO_ARTIFACT_DIR) + "/" + folder) {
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
// click on OK, the others by Enter), and, `with_f8`, F8 reaches it, after
// which its menu still opens.
void ExpectWorkingSetWindow(pid_t velto, const std::string& step, Screenshots& shots, bool with_f8) {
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

  if (!with_f8) return;
  // F8 on the set window, which keeps answering. The window takes the focus
  // from the window manager: a click on a counter would open its list.
  ShellOutput("xdotool windowactivate --sync " + set + " 2>&1");
  Key("F8");
  shots.Take(step + "-f8");
  // F8 may first show a page in the browser, which takes a while on a busy
  // machine: the menu head is clicked again now and then until it opens.
  ASSERT_TRUE(VeltoHarness::WaitFor([&] {
    ClickAt(set, 52, 33);
    return VeltoHarness::WaitFor([&] { return PopupShown(velto); }, 8000);
  }, kDialogWaitMs)) << "menu after F8";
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
  const ScopedEnv ui("VELTO_UI", "qt");
  const ScopedEnv qpa("QT_QPA_PLATFORM", "xcb");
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
      return !ShellOutput(std::string("xdotool search --onlyvisible --name '") + kStartPageTitle + "' 2>/dev/null").empty();
    })) << h.Stderr(velto);
  }
  // (F8 is pressed on the set window in the walk, where the lists hold pages.)
  ExpectWorkingSetWindow(velto, "02-after-welcome", shots, false);

  // 2. The window manager's close request to the set window ends Velto.
  ShellOutput(std::string("wmctrl -c '") + kSetWindow + "' 2>&1");
  EXPECT_EQ(VeltoHarness::WaitExit(velto, kVeltoWaitMs), 0) << h.Stderr(velto);
  shots.Take("03-closed");
}


// The texts Velto's notice showed while the test looked, each kept in a
// screenshot when first seen.
class Notices {
 public:
  explicit Notices(Screenshots& shots) : shots_(shots) {}
  void Poll() {
    std::istringstream ids(ShellOutput("xdotool search --onlyvisible --classname velto-notice 2>/dev/null"));
    for (std::string id; std::getline(ids, id);) {
      if (id.empty()) continue;
      std::string text = ShellOutput("xdotool getwindowname " + id + " 2>/dev/null");
      while (!text.empty() && text.back() == '\n') text.pop_back();
      if (text.empty() || std::find(seen_.begin(), seen_.end(), text) != seen_.end()) continue;
      seen_.push_back(text);
      shots_.Take("notice-" + std::to_string(seen_.size()));
    }
  }
  // A text beginning with `start` was shown, waited for.
  bool Saw(const std::string& start, int timeout_ms = kDialogWaitMs) {
    return VeltoHarness::WaitFor([&] {
      Poll();
      return std::any_of(seen_.begin(), seen_.end(), [&](const std::string& t) { return t.starts_with(start); });
    }, timeout_ms);
  }
  std::string All() const {
    std::string out;
    for (const auto& t : seen_) out += t + "\n";
    return out;
  }

 private:
  Screenshots& shots_;
  std::vector<std::string> seen_;
};

// Waits for `done`, answering each box of Velto's that shows meanwhile (a
// missing-entry box the action raises) by a click on its OK button, and
// keeping a screenshot of the first.
bool WaitAnsweringBoxes(pid_t velto, const std::function<bool()>& done, Screenshots& shots, Notices& notices,
                        const std::string& step) {
  bool shot = false;
  return VeltoHarness::WaitFor([&] {
    notices.Poll();
    if (done()) return true;
    const auto boxes = Shown(velto, kBox);
    if (!boxes.empty()) {
      if (!shot) shots.Take(step + "-box");
      shot = true;
      const Geometry g = GeometryOf(boxes.front());
      ClickAt(boxes.front(), g.w / 2 - 29, -18);
      VeltoHarness::WaitFor([&] { return Shown(velto, kBox) != boxes; }, 10000);
    }
    return false;
  }, kVeltoWaitMs);
}

// Velto's own Chromium, found by the title of the page it shows.
std::string BrowserWindow(const std::string& title) {
  std::istringstream ids(ShellOutput("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null"));
  std::string id;
  std::getline(ids, id);
  return id;
}

// A key pressed for `ms` milliseconds and let go, the way a quick user taps.
void Tap(const std::string& key, int ms) {
  ShellOutput("xdotool keydown " + key + " sleep " + std::to_string(ms / 1000.0) + " keyup " + key + " 2>&1");
}

// The request files listed with the first set, each one's text.
std::vector<std::string> SetRequests(const VeltoHarness& h) {
  platform::ProfileClearCache();
  std::vector<std::string> out;
  const std::string list =
      INI_GetV("1", "SrcPAFNs4Hoardix", VeltoHarness::Param("HoardSets.ini"), INI_MissingMode::kEmpty);
  for (const std::string& file : CHUNK_NonEmpty(list)) out.push_back(h.prefix().ReadFile(file));
  return out;
}

bool Requested(LoopbackServer& server, int origin, const std::string& path) {
  for (const auto& r : server.Requests()) {
    if (r.origin == origin && r.path == path) return true;
  }
  return false;
}

// The user's main road through the browser: a first start answered by Done;
// a loopback page typed into a new tab of Velto's Chromium and grabbed by a
// short tap of F7; a second tab with a page of another site, grabbed the same
// way; F8 in the browser shows the next fetched page of the set. Each grab
// takes the links of the page in front (the set's request files and the
// fetches the server saw), and each result shows in Velto's notice beside the
// browser.
TEST(VeltoDialogsOnDisplay, GrabKeysInTheBrowserTakeTheTabInFront) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "wmctrl"}) {
    if (!OnPath(tool)) GTEST_SKIP() << "no " << tool;
  }
  if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "no chromium";
  LoopbackServer server;
  server.Add(0, "/a.htm", {"<html><head><title>Walk Page A</title></head><body>"
                           "<a href='/a1.htm'>First of A</a> <a href='/a2.htm'>Second of A</a></body></html>"});
  server.Add(0, "/a1.htm", {"<html><head><title>Walk Page A1</title></head><body>A one</body></html>"});
  server.Add(0, "/a2.htm", {"<html><head><title>Walk Page A2</title></head><body>A two</body></html>"});
  server.Add(1, "/b.htm", {"<html><head><title>Walk Page B</title></head><body>"
                           "<a href='/b1.htm'>Only of B</a></body></html>"});
  server.Add(1, "/b1.htm", {"<html><head><title>Walk Page B1</title></head><body>B one</body></html>"});
  VeltoHarness h;
  XvfbDisplay x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  WindowManager wm;
  ASSERT_TRUE(wm.Start()) << "openbox did not start";
  const ScopedEnv ui("VELTO_UI", "qt");
  const ScopedEnv qpa("QT_QPA_PLATFORM", "xcb");
  Screenshots shots("velto_walk_display");
  Notices notices(shots);

  // 1. The first start, answered by Done; Velto's browser shows its start page.
  const pid_t velto = h.Start();
  const std::string welcome = WaitShown(velto, kWelcome);
  ASSERT_FALSE(welcome.empty()) << h.Stderr(velto);
  ClickAt(welcome, -130, -18);
  ASSERT_TRUE(WaitGone(velto, kWelcome)) << h.Stderr(velto);
  std::string browser;
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !(browser = BrowserWindow(kStartPageTitle)).empty(); }))
      << h.Stderr(velto);
  shots.Take("01-start-page");

  // The user opens a tab and types the address there.
  auto open_tab = [&](const std::string& address, const std::string& title) {
    // F7 is also the browser's caret-browsing key; the prompt it may have
    // raised is cancelled first.
    ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
    Key("Escape");
    Key("ctrl+t");
    if (!VeltoHarness::WaitFor([&] { return !BrowserWindow("New Tab").empty(); }, kDialogWaitMs)) return false;
    // The address typed into the address bar (again should the bar have
    // lost the first keys to a bubble of the browser's), then Enter.
    for (int attempt = 0; attempt < 4; ++attempt) {
      ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
      Key("ctrl+l");
      ShellOutput("xdotool type --delay 20 '" + address + "' 2>&1");
      shots.Take("typed-" + title);
      Key("Return");
      if (VeltoHarness::WaitFor([&] { return !BrowserWindow("^" + title + " ").empty(); }, 15000)) return true;
    }
    return false;
  };

  // 2. The first site's page in a new tab; a 50 ms tap of F7 grabs its links.
  ASSERT_TRUE(open_tab(server.Origin(0) + "/a.htm", "Walk Page A"));
  Tap("F7", 50);
  std::vector<std::string> requests;
  const bool grabbed =
      WaitAnsweringBoxes(velto, [&] { return (requests = SetRequests(h)).size() == 1; }, shots, notices, "02-grab-a");
  shots.Take("02-grab-a");
  ASSERT_TRUE(grabbed) << h.Stderr(velto) << h.prefix().ReadFile(VeltoHarness::Param("HoardSets.ini"));
  EXPECT_NE(requests[0].find(server.Origin(0) + "/a1.htm"), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find(server.Origin(0) + "/a2.htm"), std::string::npos) << requests[0];
  EXPECT_TRUE(notices.Saw("Added: 2 blue")) << notices.All();
  shots.Take("02-grab-a");
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return Requested(server, 0, "/a1.htm") && Requested(server, 0, "/a2.htm"); }))
      << "the grabbed pages are fetched";

  // 3. The second site's page in another tab, grabbed the same way: the grab
  // takes this tab's page, not the first's.
  ASSERT_TRUE(open_tab(server.Origin(1) + "/b.htm", "Walk Page B"));
  Tap("F7", 50);
  ASSERT_TRUE(WaitAnsweringBoxes(velto, [&] { return (requests = SetRequests(h)).size() == 2; }, shots, notices, "03-grab-b"))
      << h.Stderr(velto);
  EXPECT_NE(requests[1].find(server.Origin(1) + "/b1.htm"), std::string::npos) << requests[1];
  EXPECT_EQ(requests[1].find(server.Origin(0)), std::string::npos) << requests[1];
  EXPECT_TRUE(notices.Saw("Added: 1 blue")) << notices.All();
  shots.Take("03-grab-b");
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return Requested(server, 1, "/b1.htm"); })) << "the grabbed page is fetched";

  // 4. F8 in the browser shows the next fetched page of the set there.
  // Until a page is fetched and localised the set has none to show and says
  // so in a box, which the user answers and tries again.
  EXPECT_TRUE(VeltoHarness::WaitFor([&] {
    for (const std::string& box : Shown(velto, kBox)) {
      ShellOutput("xdotool windowactivate --sync " + box + " key Return 2>&1");
    }
    ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
    Tap("F8", 50);
    return notices.Saw("Done. 1/", 5000);
  })) << notices.All();
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return !BrowserWindow("^Walk Page [AB][12] ").empty(); }, kDialogWaitMs));
  shots.Take("04-show-next");

  // 5. The set window still opens its menus and takes F8, and the window
  // manager's close request to it ends Velto.
  ExpectWorkingSetWindow(velto, "05-set-window", shots, true);
  ShellOutput(std::string("wmctrl -c '") + kSetWindow + "' 2>&1");
  EXPECT_EQ(VeltoHarness::WaitExit(velto, kVeltoWaitMs), 0) << h.Stderr(velto);
}

}  // namespace
}  // namespace velto::testing
