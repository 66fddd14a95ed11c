// Velto's dialogs on a real X display (Xvfb) under a window manager
// (openbox), answered the way a user answers them: real pointer clicks and
// keys through xdotool. Every test has its own display, set up by the
// fixture, and runs the installed velto. The first starts Velto for a user's
// first time: the welcome box, answered by a click on Done, after which the
// browser shows the start page as its only tab, the set window opens its
// menu by a left and a right click, and the window manager's close request
// ends Velto with code 0. The second takes the browser road with Velto's own
// Chromium and a loopback site: addresses typed into new tabs, short taps of
// the grab key (also after Ctrl+Tab back to the first tab) and Show Next in
// the browser, each checked by the page it took and the text Velto's notice
// showed, and no prompt of the browser's own raised by the key; a box of
// Velto's that the browser covers comes forward on the grab key, which runs
// once after the box is answered. The third opens the dialogs of
// the set window's menu by real clicks: Grab URL with a typed address, Save
// Page into a typed folder, the set's new name through the list of sets, the
// box of an empty list and a saved set opened as a second set; after each of
// them the set window still opens its menu by a left and a right click (and,
// but for the last, shows the next page on F8); F8 in the browser while the
// empty list's box is open ends the box as cancelled and shows the next
// page. Another presses the keys a new user meets in the browser:
// Ctrl+Shift+N, Velto's, opens no private window; a key bound through Define
// Keys works there at once; and " List All " under the counters opens the
// set's index page. Another saves the set into folders typed as Linux paths
// ("/..." and "~/..."), sees a folder no file can be made in refused with its
// reason, and opens saved sets typed the same way. A screenshot of every step
// stays in the build tree's artifacts folder.
// Skipped without Xvfb, openbox, xdotool, xprop, xwininfo or wmctrl (and the
// browser tests without Chromium); every wait polls with room for a loaded
// machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/process_cpu.h"
#include "tests/browse/loopback_server.h"
#include "tests/integration/velto_harness.h"
#include "tests/support/scoped_env.h"
#include "tests/support/xvfb_display.h"

namespace velto::testing {
namespace {

constexpr int kDialogWaitMs = 45000;
// The title of the start page a first start shows in the browser.
constexpr char kStartPageTitle[] = "Welcome to Velto";

constexpr char kWelcome[] = "Velto - Internet Explorer Add-In Setup";
// A first start shows the welcome box after 2 to 3.5 s of Velto's own CPU
// time (this build, with its sanitizers); the wall time that takes grows
// with the machine's load (15 to 30 s were measured for three first starts
// at once at loads of 25 to 45 on 8 cores). The wait is therefore measured
// in Velto's CPU time, several times what it needs, within a wall-time cap
// that only a start stuck waiting reaches.
constexpr double kWelcomeCpuSecs = 20;
constexpr int kWelcomeWallMs = 300000;
constexpr char kSetWindow[] = " Velto - 1/1";
constexpr char kBox[] = "Velto";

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

std::string WaitShown(pid_t pid, const std::string& title, int timeout_ms = kDialogWaitMs) {
  std::string found;
  VeltoHarness::WaitFor([&] {
    const auto ids = Shown(pid, title);
    if (!ids.empty()) found = ids.front();
    return !found.empty();
  }, timeout_ms);
  return found;
}

bool WaitGone(pid_t pid, const std::string& title) {
  return VeltoHarness::WaitFor([&] { return Shown(pid, title).empty(); }, kDialogWaitMs);
}

// The titles of the mapped windows of `pid`, one a line.
std::string ShownTitles(pid_t pid) {
  std::istringstream ids(ShellOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
  std::string out;
  for (std::string id; std::getline(ids, id);) {
    if (!id.empty()) out += ShellOutput("xdotool getwindowname " + id + " 2>/dev/null");
  }
  return out;
}

// The pop-up menus Velto shows: mapped override-redirect windows of its own.
std::vector<std::string> Popups(pid_t pid) {
  std::istringstream ids(ShellOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
  std::vector<std::string> out;
  for (std::string id; std::getline(ids, id);) {
    if (!id.empty() &&
        ShellOutput("xwininfo -id " + id + " 2>/dev/null").find("Override Redirect State: yes") != std::string::npos) {
      out.push_back(id);
    }
  }
  return out;
}

bool PopupShown(pid_t pid) { return !Popups(pid).empty(); }

// The window the window manager has made active, as xdotool names windows.
std::string ActiveWindow() {
  std::string id = ShellOutput("xdotool getactivewindow 2>/dev/null");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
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

// A click at (dx, dy) from the top middle of the window, where a dialog's
// centred buttons and fields lie at fixed distances.
void ClickFromMiddle(const std::string& window, int dx, int dy) { ClickAt(window, GeometryOf(window).w / 2 + dx, dy); }

void Key(const std::string& key) { ShellOutput("xdotool key " + key + " 2>&1"); }

// Text typed key by key into the field that has the focus (no quote in it).
void Type(const std::string& text) { ShellOutput("xdotool type --delay 20 '" + text + "' 2>&1"); }

// A key tapped: pressed and let go by one command, with no pause between.
// A key still held at Velto's next key poll runs its action again (held
// keys repeat by design); a pause inside the tap could stretch past a poll
// when the machine is loaded and turn one tap into two grabs.
void Tap(const std::string& key) { ShellOutput("xdotool keydown " + key + " keyup " + key + " 2>&1"); }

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

// The texts Velto's notice showed, each kept in a screenshot when first
// seen. The notice stays a few seconds only and may come while the test
// waits for something else, so the display is looked at all the time, from
// a thread of its own.
class Notices {
 public:
  explicit Notices(Screenshots& shots) : shots_(shots), watcher_([this] { Watch(); }) {}
  ~Notices() {
    stop_ = true;
    watcher_.join();
  }
  Notices(const Notices&) = delete;
  Notices& operator=(const Notices&) = delete;

  // A text beginning with `start` was shown, waited for.
  bool Saw(const std::string& start, int timeout_ms = kDialogWaitMs) {
    return VeltoHarness::WaitFor([&] { return Count(start) > 0; }, timeout_ms);
  }
  // How many different texts beginning with `start` were seen.
  std::size_t Count(const std::string& start) const {
    std::lock_guard<std::mutex> lock(mu_);
    return std::count_if(seen_.begin(), seen_.end(), [&](const std::string& t) { return t.starts_with(start); });
  }
  std::string All() const {
    std::lock_guard<std::mutex> lock(mu_);
    std::string out;
    for (const auto& t : seen_) out += t + "\n";
    return out;
  }

 private:
  void Watch() {
    while (!stop_) {
      std::istringstream ids(ShellOutput("xdotool search --onlyvisible --classname velto-notice 2>/dev/null"));
      for (std::string id; std::getline(ids, id);) {
        if (id.empty()) continue;
        std::string text = ShellOutput("xdotool getwindowname " + id + " 2>/dev/null");
        while (!text.empty() && text.back() == '\n') text.pop_back();
        std::size_t number = 0;
        {
          std::lock_guard<std::mutex> lock(mu_);
          if (text.empty() || std::find(seen_.begin(), seen_.end(), text) != seen_.end()) continue;
          seen_.push_back(text);
          number = seen_.size();
        }
        shots_.Take("notice-" + std::to_string(number));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  Screenshots& shots_;
  mutable std::mutex mu_;
  std::vector<std::string> seen_;
  std::atomic<bool> stop_{false};
  std::thread watcher_;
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

// Every test runs the installed velto (`h`) on a display of its own: Xvfb
// with openbox as its window manager, and Velto told to show its Qt windows
// there. Without the tools that drive the display the test is skipped.
std::string BrowserWindow(const std::string& title);

class VeltoDialogsOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "wmctrl"}) {
      if (!OnPath(tool)) GTEST_SKIP() << "no " << tool;
    }
    ASSERT_TRUE(x_.Start()) << "Xvfb did not start";
    ASSERT_TRUE(wm_.Start()) << "openbox did not start";
    // The browser extension beside the programs, as a full installation
    // has it: Velto loads it into its browser, whose own actions for the
    // keys Velto owns it keeps from running (F7's caret-browsing prompt).
    std::filesystem::create_symlink(std::string(VELTO_SOURCE_DIR) + "/toolbar/extension",
                                    h.prefix().drive_c() + "/Program Files/Velto/extension");
  }

  // Velto started for a user's first time, its welcome box answered by a
  // click on Done (the last button, at the bottom right); -1 when the box
  // did not come or did not go (the failure is recorded).
  // The first start, answered by Done, until Velto's browser shows its start
  // page: Velto's process (-1 without the welcome box) and the browser's
  // window in browser_OUT ("" when the start page never showed).
  pid_t StartAtStartPage(std::string& browser_OUT, Screenshots& shots) {
    const pid_t velto = StartPastWelcome();
    if (velto <= 0) return velto;
    VeltoHarness::WaitFor([&] { return !(browser_OUT = BrowserWindow(kStartPageTitle)).empty(); });
    shots.Take("01-start-page");
    return velto;
  }
  pid_t StartPastWelcome(Screenshots* shots = nullptr) {
    const pid_t velto = h.Start();
    // The first start lays out the data folder, starts the fetcher and the
    // localiser and shows the set window before the box: slow on a busy
    // machine (see kWelcomeCpuSecs).
    const auto start = std::chrono::steady_clock::now();
    std::string welcome;
    double cpu = 0;
    VeltoHarness::WaitFor([&] {
      const auto ids = Shown(velto, kWelcome);
      if (!ids.empty()) welcome = ids.front();
      cpu = bench::CpuSeconds(velto);
      return !welcome.empty() || cpu > kWelcomeCpuSecs || !VeltoHarness::Running(velto);
    }, kWelcomeWallMs);
    EXPECT_FALSE(welcome.empty())
        << "no welcome box after "
        << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count()
        << " s, " << cpu << " s of Velto's CPU time; its windows:\n"
        << ShownTitles(velto) << h.Stderr(velto);
    if (welcome.empty()) {
      Screenshots("velto_start_failure").Take(::testing::UnitTest::GetInstance()->current_test_info()->name());
      return -1;
    }
    if (shots != nullptr) shots->Take("01-welcome");
    ClickAt(welcome, -130, -18);
    EXPECT_TRUE(WaitGone(velto, kWelcome)) << h.Stderr(velto);
    return Shown(velto, kWelcome).empty() ? velto : -1;
  }

  VeltoHarness h;

 private:
  XvfbDisplay x_;
  WindowManager wm_;
  const ScopedEnv ui_{"VELTO_UI", "qt"};
  const ScopedEnv qpa_{"QT_QPA_PLATFORM", "xcb"};
};

// The rows of the set window's menu (the same under its menu bar and on a
// right click) and of its "Info. Link Lists. Sets" submenu, as shown, "-"
// for a separator.
const std::vector<std::string> kMenuRows = {
    "Hoardix and SavePage menu items", "Basics", "-",
    "Hoardix - Grab Links - Z  [F7]", "Enter URL to Grab and Save", "V Save Page [F2]", "V Save Page As ...  [Ctrl+F2]", "-",
    "Selected Only", "Get Only Links Containing ...", "-",
    "Show Images", "Enable Scripts", "Enable Plug Ins (media player, flash, etc.)",
    "Apply changes to Show Images/Scripts/Plug Ins when display page", "-",
    "New set of links", "Show Set Name", "Open Saved Set", "Save Set", "-",
    "Cycle - Show Next IE window   [F9]", "Fill screen   [Ctrl+Shift+N]", "-",
    "Options", "Offline Browsing", "Show Next", "Info. Link Lists. Sets", "-",
    "Help", "Close Set", "Exit & Keep all Sets"};
const std::vector<std::string> kInfoRows = {
    "Cycle - show next Set of Links   [Ctrl+Shift+Y]", "Select from List of Sets", "-",
    "Blue (requested) URL-File List", "Red (rejected) URL-File List", "Amber (partial) URL-File List",
    "Green (complete) URL-File List", "Purple (viewed) URL-File List", "-",
    "Define Keys", "Options"};
// A separator's height in pixels; the rows share the rest of the menu.
constexpr int kSeparatorHeight = 2;

// A real click on the row `label` of the pop-up menu `menu` whose rows are
// `rows`. The menu's height must be made of those rows, so a menu laid out
// otherwise fails here rather than a click landing on another item.
void ClickMenuRow(const std::string& menu, const std::vector<std::string>& rows, const std::string& label) {
  const auto separators = static_cast<int>(std::count(rows.begin(), rows.end(), "-"));
  const auto items = static_cast<int>(rows.size()) - separators;
  const Geometry g = GeometryOf(menu);
  const int rest = g.h - separators * kSeparatorHeight;
  ASSERT_EQ(rest % items, 0) << "the menu (" << g.h << " pixels high) does not hold the rows listed";
  const int row_height = rest / items;
  int y = 0;
  for (const std::string& row : rows) {
    if (row == label) {
      ClickAt(menu, 60, y + row_height / 2);
      return;
    }
    y += row == "-" ? kSeparatorHeight : row_height;
  }
  FAIL() << "no row " << label;
}

// The pop-up menu `menu` once it stays where it is: on a busy machine a menu
// may be mapped before it has its final place.
bool Settled(const std::string& menu) {
  return VeltoHarness::WaitFor([&] {
    const Geometry before = GeometryOf(menu);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Geometry after = GeometryOf(menu);
    return before.w > 0 && before.x == after.x && before.y == after.y && before.w == after.w && before.h == after.h;
  }, kDialogWaitMs);
}

// The one new pop-up menu of Velto's beside those in `open`, settled.
std::string WaitNewPopup(pid_t velto, const std::vector<std::string>& open) {
  std::string found;
  VeltoHarness::WaitFor([&] {
    for (const std::string& p : Popups(velto)) {
      if (std::find(open.begin(), open.end(), p) == open.end()) found = p;
    }
    return !found.empty();
  }, kDialogWaitMs);
  return !found.empty() && Settled(found) ? found : std::string();
}

// The window titled `title` that a row of the set window's menu opens, by
// real clicks: the menu opened by one click on its menu bar's head, then the
// row `label` clicked, or, with a `submenu` row, that row clicked first and
// `label` in the submenu it opens. Every click must count; "" when the
// window did not come (the step that failed is recorded).
std::string OpenFromMenu(pid_t velto, const std::string& set, const std::string& submenu, const std::string& label,
                         const std::string& title) {
  ClickAt(set, 52, 33);
  const std::string menu = WaitNewPopup(velto, {});
  EXPECT_FALSE(menu.empty()) << "the click on the menu bar opened no menu";
  if (menu.empty()) return {};
  if (submenu.empty()) {
    ClickMenuRow(menu, kMenuRows, label);
  } else {
    ClickMenuRow(menu, kMenuRows, submenu);
    const std::string sub = WaitNewPopup(velto, {menu});
    EXPECT_FALSE(sub.empty()) << "the click on " << submenu << " opened no submenu";
    if (sub.empty()) return {};
    ClickMenuRow(sub, kInfoRows, label);
  }
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return !PopupShown(velto); }, kDialogWaitMs))
      << "the click on " << label << " left the menu open";
  return WaitShown(velto, title);
}

// F8 on the set window shows the next page of the marked list in the
// browser, told by a new "Done. " text in the notice. While the list has no
// page to show yet (its pages still being fetched and localised) Velto says
// so in a box, which is answered and F8 pressed again.
bool ShowNextFromSetWindow(pid_t velto, const std::string& set, Notices& notices) {
  const std::size_t shown = notices.Count("Done. ");
  return VeltoHarness::WaitFor([&] {
    for (const std::string& box : Shown(velto, kBox)) {
      ShellOutput("xdotool windowactivate --sync " + box + " key Return 2>&1");
    }
    ShellOutput("xdotool windowactivate --sync " + set + " 2>&1");
    Key("F8");
    return VeltoHarness::WaitFor([&] { return notices.Count("Done. ") > shown; }, 8000);
  }, kVeltoWaitMs);
}

// The set window titled `title` still works: its menu bar opens the menu, a
// right click opens the pop-up menu (answering the boxes it raises: the
// first by a click on OK, the others by Enter), and, given `f8_notices`, F8
// on it shows the next page, after which its menu still opens.
void ExpectWorkingSetWindow(pid_t velto, const std::string& step, Screenshots& shots, Notices* f8_notices,
                            const std::string& title = kSetWindow) {
  SCOPED_TRACE(step);
  const std::string set = WaitShown(velto, title);
  ASSERT_FALSE(set.empty());
  // The menu bar's head, left of the window's middle: one click, made as
  // soon as the dialog has gone from the screen, opens the menu, and the
  // menu stays open although Velto brings the browser forward meanwhile.
  ClickAt(set, 52, 33);
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return PopupShown(velto); }, kDialogWaitMs)) << "menu bar";
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return PopupShown(velto); }, 5000)) << "the menu closed by itself";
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
      ClickFromMiddle(boxes.front(), -29, -18);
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

  if (f8_notices == nullptr) return;
  // The window takes the focus from the window manager: a click on a
  // counter would open its list.
  ASSERT_TRUE(ShowNextFromSetWindow(velto, set, *f8_notices)) << "F8\n" << f8_notices->All();
  shots.Take(step + "-f8");
  // One click on the menu head; a Velto still busy showing the page takes
  // it when it gets to it.
  ClickAt(set, 52, 33);
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return PopupShown(velto); }, kDialogWaitMs)) << "menu after F8";
  Key("Escape");
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !PopupShown(velto); }, kDialogWaitMs));
}

// Waits for `done`, answering each box of Velto's that shows meanwhile (a
// missing-entry box the action raises) by a click on its OK button, and
// keeping a screenshot of the first.
bool WaitAnsweringBoxes(pid_t velto, const std::function<bool()>& done, Screenshots& shots,
                        const std::string& step) {
  bool shot = false;
  return VeltoHarness::WaitFor([&] {
    if (done()) return true;
    const auto boxes = Shown(velto, kBox);
    if (!boxes.empty()) {
      if (!shot) shots.Take(step + "-box");
      shot = true;
      ClickFromMiddle(boxes.front(), -29, -18);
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

// Whether a prompt of the browser's own stands over its page. The browser
// draws such a prompt ("Turn on caret browsing?" for F7) inside its window,
// not as a window of its own, and darkens the whole page behind it: a point
// in the lower right of the white test page turns grey. Looked at a few
// times over two seconds, as the prompt may come a moment after the key.
// False without ImageMagick's import (the look cannot be made).
bool BrowserPromptShown(const std::string& browser, Screenshots& shots, const std::string& step) {
  if (!OnPath("import")) return false;
  for (int look = 0; look < 5; ++look) {
    if (look > 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Geometry g = GeometryOf(browser);
    const std::string pixel =
        ShellOutput("import -window root -crop 1x1+" + std::to_string(g.x + g.w * 3 / 4) + "+" +
                    std::to_string(g.y + g.h * 3 / 4) + " -depth 8 txt:- 2>/dev/null");
    // "0,0: (255,255,255)  #FFFFFF  white"
    const auto open = pixel.find("0,0: (");
    if (open == std::string::npos) continue;
    int r = 0, gr = 0, b = 0;
    if (std::sscanf(pixel.c_str() + open + 6, "%d,%d,%d", &r, &gr, &b) != 3) continue;
    if (std::max({r, gr, b}) < 160) {
      shots.Take(step + "-browser-prompt");
      return true;
    }
  }
  return false;
}

// The user opens a tab in the browser window `browser` and types `address`
// there; true once the tab shows the page titled `title`, which the user
// then clicks into. No prompt of the browser's is cancelled first: a key of
// Velto's must never have raised one.
//
// The click is the user's answer to a race of the browser's own: on a busy
// machine the new tab's own first page may commit after the typed address's
// navigation has begun, and the browser then leaves the focus in its address
// bar, where no page sees a key and F7 is the browser's.
bool OpenTab(const std::string& browser, const std::string& address, const std::string& title, Screenshots& shots) {
  // A browser just started on a loaded machine can miss the first Ctrl+T:
  // the user presses it again.
  const bool new_tab = VeltoHarness::WaitFor([&] {
    ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
    Key("ctrl+t");
    return VeltoHarness::WaitFor([&] { return !BrowserWindow("New Tab").empty(); }, kDialogWaitMs / 3);
  }, kDialogWaitMs * 2);
  if (!new_tab) return false;
  // The address typed into the address bar (again should the bar have lost
  // the first keys to a bubble of the browser's), then Enter.
  for (int attempt = 0; attempt < 4; ++attempt) {
    ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
    Key("ctrl+l");
    Type(address);
    shots.Take("typed-" + title);
    Key("Return");
    if (VeltoHarness::WaitFor([&] { return !BrowserWindow("^" + title + " ").empty(); }, 15000)) {
      // Below the page's links and right of Velto's notice.
      ClickAt(browser, GeometryOf(browser).w / 2, -60);
      return true;
    }
  }
  return false;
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

TEST_F(VeltoDialogsOnDisplay, EveryDialogTakesRealInputAndTheSetWindowWorksAfterIt) {
  Screenshots shots;

  // 1. A first start: the welcome box, answered by a click on Done.
  const pid_t velto = StartPastWelcome(&shots);
  ASSERT_GT(velto, 0);
  // The start-up ends once the browser shows the start page (a right press
  // on the counters before then offers to pause the loading instead).
  if (::access("/usr/bin/chromium", X_OK) == 0) {
    std::string browser;
    ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !(browser = BrowserWindow(kStartPageTitle)).empty(); }))
        << h.Stderr(velto);
    // The start page is the browser's only tab: its first tab (Ctrl+1) and
    // its last (Ctrl+9) both show it; no empty tab stands beside it.
    shots.Take("01-start-page");
    for (const char* tab : {"ctrl+1", "ctrl+9", "ctrl+1"}) {
      ShellOutput("xdotool windowactivate --sync " + browser + " key " + tab + " 2>&1");
      std::string title;
      EXPECT_FALSE(VeltoHarness::WaitFor([&] {
        title = ShellOutput("xdotool getwindowname " + browser + " 2>/dev/null");
        return title.find(kStartPageTitle) == std::string::npos;
      }, 3000)) << tab << " showed another tab: " << title;
    }
  }
  // (F8 is pressed on the set window in the walks, where the lists hold pages.)
  ExpectWorkingSetWindow(velto, "02-after-welcome", shots, nullptr);

  // 2. The window manager's close request to the set window ends Velto.
  ShellOutput(std::string("wmctrl -c '") + kSetWindow + "' 2>&1");
  EXPECT_EQ(VeltoHarness::WaitExit(velto, kVeltoWaitMs), 0) << h.Stderr(velto);
  shots.Take("03-closed");
}

// The user's main road through the browser: a first start answered by Done;
// a loopback page typed into a new tab of Velto's Chromium and grabbed by a
// short tap of F7; a second tab with a page of another site, grabbed the same
// way; Ctrl+Tab back to the first tab and F7 again; F8 in the browser shows
// the next fetched page of the set. Each grab takes the links of the page in
// front (the set's request files and the fetches the server saw), and each
// result shows in Velto's notice beside the browser.
TEST_F(VeltoDialogsOnDisplay, GrabKeysInTheBrowserTakeTheTabInFront) {
  if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "no chromium";
  LoopbackServer server;
  server.Add(0, "/a.htm", {"<html><head><title>Walk Page A</title></head><body>"
                           "<a href='/a1.htm'>First of A</a> <a href='/a2.htm'>Second of A</a></body></html>"});
  server.Add(0, "/a1.htm", {"<html><head><title>Walk Page A1</title></head><body>A one</body></html>"});
  server.Add(0, "/a2.htm", {"<html><head><title>Walk Page A2</title></head><body>A two</body></html>"});
  server.Add(1, "/b.htm", {"<html><head><title>Walk Page B</title></head><body>"
                           "<a href='/b1.htm'>Only of B</a></body></html>"});
  server.Add(1, "/b1.htm", {"<html><head><title>Walk Page B1</title></head><body>B one</body></html>"});
  Screenshots shots("velto_walk_display");
  Notices notices(shots);
  // Links already in the set are grabbed again ("Never add same Page more
  // than once" off), so that a second grab of a page writes a request of its
  // own.
  INI_PutV("Main", "AddToSet_NoDupes", IniValue("False"), VeltoHarness::Param("Hoardix.ini"), 0);

  // 1. The first start, answered by Done; Velto's browser shows its start page.
  std::string browser;
  const pid_t velto = StartAtStartPage(browser, shots);
  ASSERT_GT(velto, 0);
  ASSERT_FALSE(browser.empty()) << h.Stderr(velto);

  // 2. The first site's page in a new tab; a 50 ms tap of F7 grabs its links.
  ASSERT_TRUE(OpenTab(browser, server.Origin(0) + "/a.htm", "Walk Page A", shots));
  Tap("F7");
  std::vector<std::string> requests;
  const bool grabbed =
      WaitAnsweringBoxes(velto, [&] { return (requests = SetRequests(h)).size() == 1; }, shots, "02-grab-a");
  shots.Take("02-grab-a");
  ASSERT_TRUE(grabbed) << h.Stderr(velto) << h.prefix().ReadFile(VeltoHarness::Param("HoardSets.ini"));
  // F7 is Velto's: the browser did not ask to turn on caret browsing.
  EXPECT_FALSE(BrowserPromptShown(browser, shots, "02-grab-a"));
  EXPECT_NE(requests[0].find(server.Origin(0) + "/a1.htm"), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find(server.Origin(0) + "/a2.htm"), std::string::npos) << requests[0];
  EXPECT_TRUE(notices.Saw("Added: 2 blue")) << notices.All();
  shots.Take("02-grab-a");
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return Requested(server, 0, "/a1.htm") && Requested(server, 0, "/a2.htm"); }))
      << "the grabbed pages are fetched";

  // 3. The second site's page in another tab, grabbed the same way: the grab
  // takes this tab's page, not the first's.
  ASSERT_TRUE(OpenTab(browser, server.Origin(1) + "/b.htm", "Walk Page B", shots));
  Tap("F7");
  ASSERT_TRUE(WaitAnsweringBoxes(velto, [&] { return (requests = SetRequests(h)).size() == 2; }, shots, "03-grab-b"))
      << h.Stderr(velto);
  EXPECT_FALSE(BrowserPromptShown(browser, shots, "03-grab-b"));
  EXPECT_NE(requests[1].find(server.Origin(1) + "/b1.htm"), std::string::npos) << requests[1];
  EXPECT_EQ(requests[1].find(server.Origin(0)), std::string::npos) << requests[1];
  EXPECT_TRUE(notices.Saw("Added: 1 blue")) << notices.All();
  shots.Take("03-grab-b");
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return Requested(server, 1, "/b1.htm"); })) << "the grabbed page is fetched";

  // 4. Ctrl+Tab, pressed until the first site's tab is in front again, and a
  // tap of F7 there: the new request holds that tab's links only.
  ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
  bool back = false;
  for (int press = 0; press < 10 && !back; ++press) {
    Key("ctrl+Tab");
    back = VeltoHarness::WaitFor([] { return !BrowserWindow("^Walk Page A - ").empty(); }, 3000);
  }
  ASSERT_TRUE(back) << "the first site's tab is not in front";
  shots.Take("04-back-to-a");
  Tap("F7");
  ASSERT_TRUE(WaitAnsweringBoxes(velto, [&] { return (requests = SetRequests(h)).size() == 3; }, shots, "04-grab-a-again"))
      << h.Stderr(velto) << h.prefix().ReadFile(VeltoHarness::Param("HoardSets.ini"));
  EXPECT_FALSE(BrowserPromptShown(browser, shots, "04-grab-a-again"));
  EXPECT_NE(requests[2].find(server.Origin(0) + "/a1.htm"), std::string::npos) << requests[2];
  EXPECT_NE(requests[2].find(server.Origin(0) + "/a2.htm"), std::string::npos) << requests[2];
  EXPECT_EQ(requests[2].find(server.Origin(1)), std::string::npos) << requests[2];
  shots.Take("04-grab-a-again");

  // 5. F8 in the browser shows the next fetched page of the set there.
  // Until a page is fetched and localised the set has none to show and says
  // so in a box, which the user answers and tries again.
  EXPECT_TRUE(VeltoHarness::WaitFor([&] {
    for (const std::string& box : Shown(velto, kBox)) {
      ShellOutput("xdotool windowactivate --sync " + box + " key Return 2>&1");
    }
    ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
    Tap("F8");
    return notices.Saw("Done. 1/", 5000);
  })) << notices.All();
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return !BrowserWindow("^Walk Page [AB][12] ").empty(); }, kDialogWaitMs));
  shots.Take("05-show-next");
  // The page shown is Velto's own copy, a file, where the extension's
  // scripts do not run: F7 there is Velto's alone as well. The page has no
  // links, which Velto says in its box, answered by a click on OK.
  constexpr char kNoLinks[] = "Velto - Add All Links. No Links found.";
  ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
  Tap("F7");
  const std::string no_links = WaitShown(velto, kNoLinks);
  EXPECT_FALSE(no_links.empty()) << "F7 on the shown page\n" << ShownTitles(velto);
  EXPECT_FALSE(BrowserPromptShown(browser, shots, "05-f7-on-file"));
  if (!no_links.empty()) {
    shots.Take("05-f7-on-file");
    // The user clicks the browser, which now covers the box, and taps F7
    // there: the box comes back to the front with the focus, and no second
    // box opens inside it. Answered, it lets the held press run once: the
    // page still has no links, and a new box says so again.
    ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
    ASSERT_TRUE(VeltoHarness::WaitFor([&] { return ActiveWindow() == browser; }, kDialogWaitMs));
    Tap("F7");
    EXPECT_TRUE(VeltoHarness::WaitFor([&] { return ActiveWindow() == no_links; }, kDialogWaitMs))
        << "the box stayed behind the browser; active: " << ActiveWindow();
    shots.Take("05-box-in-front");
    EXPECT_EQ(Shown(velto, kNoLinks).size(), 1u) << ShownTitles(velto);
    ClickFromMiddle(no_links, -29, -18);  // OK, left of the two buttons
    std::string again;
    EXPECT_TRUE(VeltoHarness::WaitFor([&] {
      const auto ids = Shown(velto, kNoLinks);
      if (!ids.empty() && ids.front() != no_links) again = ids.front();
      return !again.empty();
    }, kDialogWaitMs)) << "the held F7 did not run after the answer\n" << ShownTitles(velto);
    if (!again.empty()) ClickFromMiddle(again, -29, -18);
    EXPECT_TRUE(WaitGone(velto, kNoLinks));
    // The press was held once, not once per poll: no further box comes.
    EXPECT_FALSE(VeltoHarness::WaitFor([&] { return !Shown(velto, kNoLinks).empty(); }, 3000)) << "F7 ran twice";
  }

  // 6. The set window still opens its menus and shows the next page on F8,
  // and the window manager's close request to it ends Velto.
  ExpectWorkingSetWindow(velto, "06-set-window", shots, &notices);
  ShellOutput(std::string("wmctrl -c '") + kSetWindow + "' 2>&1");
  EXPECT_EQ(VeltoHarness::WaitExit(velto, kVeltoWaitMs), 0) << h.Stderr(velto);
}

// The set window's menu as the user works it, by real clicks: Grab URL with
// an address typed there, Save Page into a folder typed there, a new name
// for the set through the list of sets, and the box of an empty list; after
// each of them the set window still opens its menu on a left and a right
// click and shows the next page on F8. F8 tapped in the browser while the
// box of the empty list is open ends the box as cancelled and shows the next
// page, and the set window works after it as well. Then a saved set opened from the
// pop-up menu comes up as a second set whose window works the same, and the
// window manager's close request ends Velto. The pages F8 shows come from a
// grab of a page of links by F7 in the browser first.
TEST_F(VeltoDialogsOnDisplay, MenuDialogsTakeRealClicksAndLeaveTheSetWindowWorking) {
  if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "no chromium";
  LoopbackServer server;
  std::string links;
  for (int n = 1; n <= 5; ++n) {
    const std::string page = "/p" + std::to_string(n) + ".htm";
    links += "<a href='" + page + "'>Link " + std::to_string(n) + "</a> ";
    server.Add(0, page, {"<html><head><title>Walk Linked " + std::to_string(n) + "</title></head><body>Linked page " +
                         std::to_string(n) + "</body></html>"});
  }
  server.Add(0, "/links.htm", {"<html><head><title>Walk Links</title></head><body>" + links + "</body></html>"});
  server.Add(1, "/typed.htm", {"<html><head><title>Walk Typed</title></head><body>Typed into Grab URL</body></html>"});
  Screenshots shots("velto_menu_dialogs_display");
  Notices notices(shots);

  // 1. The first start, answered by Done; a page of links typed into a new
  // tab and grabbed by F7, its five pages fetched.
  const pid_t velto = StartPastWelcome();
  ASSERT_GT(velto, 0);
  std::string browser;
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !(browser = BrowserWindow(kStartPageTitle)).empty(); }))
      << h.Stderr(velto);
  ASSERT_TRUE(OpenTab(browser, server.Origin(0) + "/links.htm", "Walk Links", shots));
  Tap("F7");
  std::vector<std::string> requests;
  ASSERT_TRUE(WaitAnsweringBoxes(velto, [&] { return (requests = SetRequests(h)).size() == 1; }, shots, "01-grab"))
      << h.Stderr(velto);
  EXPECT_FALSE(BrowserPromptShown(browser, shots, "01-grab"));
  ASSERT_TRUE(VeltoHarness::WaitFor([&] {
    for (int n = 1; n <= 5; ++n) {
      if (!Requested(server, 0, "/p" + std::to_string(n) + ".htm")) return false;
    }
    return true;
  })) << "the grabbed pages are fetched";
  const std::string set = WaitShown(velto, kSetWindow);
  ASSERT_FALSE(set.empty());
  shots.Take("01-grabbed");

  // 2. Grab URL: an address of the second site typed into the dialog and
  // confirmed by OK; the set requests it and the server is asked for it.
  {
    const std::string dialog = OpenFromMenu(velto, set, "", "Enter URL to Grab and Save", "Velto - Grab URL");
    ASSERT_FALSE(dialog.empty()) << "Grab URL dialog";
    ClickFromMiddle(dialog, 58, 71);  // the URL field
    Type(server.Origin(1) + "/typed.htm");
    shots.Take("02-grab-url");
    ClickFromMiddle(dialog, -103, -18);  // OK, first of the three buttons
    ASSERT_TRUE(WaitGone(velto, "Velto - Grab URL"));
    // The status text of the grab shows in the notice.
    EXPECT_TRUE(notices.Saw("Page requested & added to current set [")) << notices.All();
    ASSERT_TRUE(VeltoHarness::WaitFor([&] { return (requests = SetRequests(h)).size() == 2; }))
        << h.prefix().ReadFile(VeltoHarness::Param("HoardSets.ini"));
    EXPECT_NE(requests[1].find(server.Origin(1) + "/typed.htm"), std::string::npos) << requests[1];
    EXPECT_TRUE(VeltoHarness::WaitFor([&] { return Requested(server, 1, "/typed.htm"); })) << "the typed page is fetched";
  }
  ExpectWorkingSetWindow(velto, "02-after-grab-url", shots, &notices);

  // 3. Save Page: the page in front of the browser saved into a folder the
  // user has and types into the dialog.
  {
    h.prefix().MakeDir("C:\\Saved Walk");
    std::string front = ShellOutput("xdotool getwindowname " + browser + " 2>/dev/null");
    front = front.substr(0, front.rfind(" - Chromium"));
    ASSERT_FALSE(front.empty());
    const std::string dialog = OpenFromMenu(velto, set, "", "V Save Page [F2]", "Velto - Save Page Options");
    ASSERT_FALSE(dialog.empty()) << "Save Page Options dialog";
    ClickFromMiddle(dialog, 58, 71);  // the folder field
    Key("ctrl+a");
    Type("C:\\Saved Walk\\");
    shots.Take("03-save-page");
    ClickFromMiddle(dialog, -173, -46);  // OK, first of the upper row of buttons
    ASSERT_TRUE(WaitGone(velto, "Velto - Save Page Options"));
    EXPECT_TRUE(notices.Saw("Page saved & added to set: ")) << notices.All();
    std::vector<std::filesystem::path> pages;
    ASSERT_TRUE(VeltoHarness::WaitFor([&] {
      pages.clear();
      for (const auto& e : std::filesystem::directory_iterator(h.prefix().NativeExact("C:\\Saved Walk"))) {
        if (e.path().extension() == ".htm") pages.push_back(e.path());
      }
      return !pages.empty();
    })) << "no page saved";
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].filename().string().find(front), std::string::npos) << pages[0];
    const std::string saved = h.prefix().ReadFile("C:\\Saved Walk\\" + pages[0].filename().string());
    EXPECT_NE(saved.find("<title>" + front), std::string::npos) << saved;
    // The request file of the saved page lies in the folder's "~data".
    EXPECT_TRUE(std::filesystem::is_directory(h.prefix().NativeExact("C:\\Saved Walk\\~data")));
  }
  ExpectWorkingSetWindow(velto, "03-after-save-page", shots, &notices);

  // 4. Edit Set Name: the list of sets opened from the menu, its button
  // "Edit Set Name [F2]" clicked, the new name typed into the input box and
  // confirmed; the sets file and the list show it.
  {
    const std::string sets = OpenFromMenu(velto, set, "Info. Link Lists. Sets", "Select from List of Sets", "Show set");
    ASSERT_FALSE(sets.empty()) << "list of sets";
    ClickFromMiddle(sets, -226, -46);  // first of the middle row of buttons
    const std::string input = WaitShown(velto, kBox);
    ASSERT_FALSE(input.empty()) << "input box";
    ClickFromMiddle(input, 0, 34);  // the text field
    Type("Walked Set");
    shots.Take("04-new-name");
    ClickFromMiddle(input, -29, -18);  // OK
    ASSERT_TRUE(WaitGone(velto, kBox));
    EXPECT_TRUE(VeltoHarness::WaitFor([] {
      platform::ProfileClearCache();
      return INI_GetV("1", "UserName4Set", VeltoHarness::Param("HoardSets.ini"), INI_MissingMode::kEmpty) ==
             "Walked Set";
    }));
    // The list is shown again with the new name; its OK (first of the top
    // row) ends it.
    const std::string again = WaitShown(velto, "Show set");
    ASSERT_FALSE(again.empty()) << "list of sets again";
    shots.Take("04-renamed");
    // Shown afresh, not stacked on the window of the pass before.
    EXPECT_EQ(Shown(velto, "Show set").size(), 1u) << ShownTitles(velto);
    ClickFromMiddle(again, -226, -74);
    ASSERT_TRUE(WaitGone(velto, "Show set"));
  }
  ExpectWorkingSetWindow(velto, "04-after-set-name", shots, &notices);

  // 5. The list of the Red list, which is empty: a box says so and is
  // answered by a click on its OK.
  {
    const std::string box = OpenFromMenu(velto, set, "Info. Link Lists. Sets", "Red (rejected) URL-File List", kBox);
    ASSERT_FALSE(box.empty()) << "empty-list box";
    shots.Take("05-empty-list");
    ClickFromMiddle(box, 0, -18);  // OK, the only button
    ASSERT_TRUE(WaitGone(velto, kBox));
  }
  ExpectWorkingSetWindow(velto, "05-after-empty-list", shots, &notices);

  // 5b. The same box open again; the user clicks the browser, which covers
  // it, and taps F8 there: the box ends as cancelled, the next page of the
  // set shows in the browser, and the set window takes clicks and keys as
  // before.
  {
    const std::string box = OpenFromMenu(velto, set, "Info. Link Lists. Sets", "Red (rejected) URL-File List", kBox);
    ASSERT_FALSE(box.empty()) << "empty-list box";
    ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
    ASSERT_TRUE(VeltoHarness::WaitFor([&] { return ActiveWindow() == browser; }, kDialogWaitMs));
    const std::string before = ShellOutput("xdotool getwindowname " + browser + " 2>/dev/null");
    Tap("F8");
    EXPECT_TRUE(WaitGone(velto, kBox)) << "the box waited for its answer\n" << ShownTitles(velto);
    shots.Take("05-f8-over-box");
    std::string after;
    EXPECT_TRUE(VeltoHarness::WaitFor([&] {
      after = ShellOutput("xdotool getwindowname " + browser + " 2>/dev/null");
      return after != before && after.starts_with("Walk Linked ");
    }, kDialogWaitMs)) << "before: " << before << "after: " << after << notices.All();
    shots.Take("05-f8-shown");
  }
  ExpectWorkingSetWindow(velto, "05-after-f8-over-box", shots, &notices);

  // 6. Open Saved Set from the pop-up menu of a right click: a saved set of
  // the grabbed page's links, picked from the list of recent saved sets and
  // confirmed by OK, opens as a second set in a window of its own, which
  // then works as the first did (its windows of the load are gone).
  constexpr char kSecondSet[] = " Velto - 2/2";
  {
    const std::string saved = "C:\\Saved Walk\\walk.velts";
    const std::string copy = "C:\\Saved Walk\\~data\\walk.INI";
    h.prefix().WriteFile(copy, requests[0]);
    // The keys a Save Set writes.
    h.prefix().WriteFile(saved,
                         "[Main]\r\nCDSSelInx=2|3\r\nDisplayInx=0|0|0|0|0\r\nDirNm=\r\nFileNm=\r\nOhtml=\r\nOtxt=\r\n"
                         "Ocompl=\r\nComment=\r\nSvDflt=\r\nMaxReqNo=1\r\nUserName4Set=Opened Walk\r\n"
                         "SrcPAFNs4Hoardix=" + copy + "\r\n[[eof\r\n");
    h.prefix().WriteFile(VeltoHarness::Param("HoardSvdSets.ini"), "[Main]\r\nLastSvDir=" + saved + "\r\n");
    ClickAt(set, 80, 75, 3);
    const std::string menu = WaitNewPopup(velto, {});
    ASSERT_FALSE(menu.empty()) << "the right click opened no menu";
    ClickMenuRow(menu, kMenuRows, "Open Saved Set");
    const std::string dialog = WaitShown(velto, "Velto - Select saved set");
    ASSERT_FALSE(dialog.empty()) << "Select saved set dialog";
    ClickAt(dialog, 97, 45);  // the first (only) saved set of the list
    shots.Take("06-open-saved-set");
    ClickFromMiddle(dialog, -135, -46);  // OK, first of the upper row of buttons
    ASSERT_TRUE(WaitGone(velto, "Velto - Select saved set"));
    if (WaitShown(velto, kSecondSet).empty()) {
      shots.Take("06-no-second-set");
      FAIL() << "no second set window; shown:\n" << ShownTitles(velto) << h.Stderr(velto);
    }
    EXPECT_TRUE(VeltoHarness::WaitFor([&] {
      platform::ProfileClearCache();
      const std::string sets = VeltoHarness::Param("HoardSets.ini");
      return INI_GetV("2", "UserName4Set", sets, INI_MissingMode::kEmpty) == "Opened Walk" &&
             INI_GetV("2", "Pafn", sets, INI_MissingMode::kEmpty) == saved;
    }));
    shots.Take("06-opened");
  }
  ExpectWorkingSetWindow(velto, "06-after-open-saved-set", shots, nullptr, kSecondSet);
  ASSERT_TRUE(VeltoHarness::Running(velto)) << h.Stderr(velto);

  // 7. The window manager's close request ends Velto.
  ShellOutput(std::string("wmctrl -c '") + kSecondSet + "' 2>&1");
  EXPECT_EQ(VeltoHarness::WaitExit(velto, kVeltoWaitMs), 0) << h.Stderr(velto);
  shots.Take("07-closed");
}

// Any window of Velto's Chromium, "" when none shows.
std::string AnyBrowserWindow() { return BrowserWindow(" - Chromium$"); }

// The page the user types into, a field that fills it: every key that
// reaches the page shows in its title.
constexpr char kTypingTitle[] = "Walk Typing";
constexpr char kTypingPage[] =
    "<html><head><title>Walk Typing</title></head><body>"
    "<textarea autofocus style='width:100%;height:90vh' "
    "oninput=\"document.title='Walk Typing got '+this.value\"></textarea></body></html>";

// The user turns to `window`: activated until it is the active one (a
// window that comes up meanwhile, as the browser at the start, may take it
// away once).
bool ActivateByUser(const std::string& window) {
  return VeltoHarness::WaitFor([&] {
    ShellOutput("xdotool windowactivate --sync " + window + " 2>&1");
    return VeltoHarness::WaitFor([&] { return ActiveWindow() == window; }, 2000);
  }, kDialogWaitMs);
}

// The user's way back to the browser's page: the window activated and a
// click into the page's field, which fills the page.
void IntoPage(const std::string& browser) {
  ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
  ClickAt(browser, GeometryOf(browser).w / 2, GeometryOf(browser).h / 2);
}

// A restart as the user meets it, and the dialogs of keys pressed in the
// browser. A first start answered by Done and ended by the close box; the
// next start leaves a browser window beside the set window, which F9 on the
// set window brings to the front; with that window closed, F9 opens a new
// one. In a page of that window (a field that shows every key it gets in
// the page's title), Ctrl+F2 opens the Save Page options in front with the
// keyboard: Alt+B there opens the folder picker, in front as well, which
// takes a typed file name; the page is saved into that file's folder. A key
// of the user's (F4) for Save Set opens its folder box in front twice: the
// first is cancelled by Esc, the second takes a typed folder. The page's
// title shows that none of the typed keys reached the page.
TEST_F(VeltoDialogsOnDisplay, ARestartLeavesABrowserAndDialogsOfBrowserKeysComeToTheFront) {
  if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "no chromium";
  LoopbackServer server;
  server.Add(0, "/typing.htm", {kTypingPage});
  Screenshots shots("velto_restart_display");

  // 1. A first start, answered by Done; the close box ends Velto and its
  // browser with it.
  const pid_t first = StartPastWelcome();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !BrowserWindow(kStartPageTitle).empty(); })) << h.Stderr(first);
  shots.Take("01-first-start");
  ShellOutput(std::string("wmctrl -c '") + kSetWindow + "' 2>&1");
  ASSERT_EQ(VeltoHarness::WaitExit(first, kVeltoWaitMs), 0) << h.Stderr(first);
  ASSERT_TRUE(VeltoHarness::WaitFor([] { return AnyBrowserWindow().empty(); })) << "the browser stayed";
  // The user's own key for Save Set in the browser: F4.
  INI_PutV("Keys", "KC115", "[EA|True];[ 4];[ 0]", VeltoHarness::Param("keydef.ini"), 0);

  // 2. The next start: a browser window stands beside the set window.
  const pid_t velto = h.Start();
  ASSERT_TRUE(h.WaitUp()) << h.Stderr(velto);
  const std::string set = WaitShown(velto, kSetWindow);
  ASSERT_FALSE(set.empty()) << ShownTitles(velto) << h.Stderr(velto);
  std::string browser;
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !(browser = AnyBrowserWindow()).empty(); }))
      << "no browser after the restart\n" << h.Stderr(velto);
  shots.Take("02-restart");

  // 3. F9 on the set window brings the browser to the front.
  ASSERT_TRUE(ActivateByUser(set));
  Key("F9");
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return ActiveWindow() == browser; }, kDialogWaitMs))
      << "F9 left the browser behind; active: " << ActiveWindow();
  shots.Take("03-f9-cycles");

  // 4. The browser window closed by the user: F9 on the set window opens one.
  ShellOutput("wmctrl -i -c " + browser + " 2>&1");
  ASSERT_TRUE(VeltoHarness::WaitFor([] { return AnyBrowserWindow().empty(); })) << "the browser did not close";
  ASSERT_TRUE(ActivateByUser(set));
  Key("F9");
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !(browser = AnyBrowserWindow()).empty(); }))
      << "F9 opened no browser\n" << h.Stderr(velto);
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return ActiveWindow() == browser; }, kDialogWaitMs));
  shots.Take("04-f9-opens");

  // 5. The typing page in a tab of that window, the keyboard in its field.
  ASSERT_TRUE(OpenTab(browser, server.Origin(0) + "/typing.htm", kTypingTitle, shots))
      << ShellOutput("xdotool getwindowname " + browser + " 2>/dev/null");
  // A key that reached the page shows in its title.
  const auto page_untouched = [] { return BrowserWindow(std::string(kTypingTitle) + " got").empty(); };

  // 6. Ctrl+F2 in the page: the Save Page options in front with the
  // keyboard; Alt+B opens the folder picker, in front with the keyboard,
  // which takes the typed name of a file in the folder wanted.
  h.prefix().MakeDir("C:\\Saved Walk");
  h.prefix().WriteFile("C:\\Saved Walk\\pick.txt", "picked");
  IntoPage(browser);
  Key("ctrl+F2");
  const std::string options = WaitShown(velto, "Velto - Save Page Options");
  ASSERT_FALSE(options.empty()) << ShownTitles(velto);
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return ActiveWindow() == options; }, kDialogWaitMs))
      << "the options stayed behind the browser; active: " << ActiveWindow();
  shots.Take("06-save-page-options");
  Key("alt+b");
  const std::string picker = WaitShown(velto, "Select Folder and press Open");
  ASSERT_FALSE(picker.empty()) << "Alt+B opened no picker\n" << ShownTitles(velto);
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return ActiveWindow() == picker; }, kDialogWaitMs))
      << "the picker stayed behind; active: " << ActiveWindow();
  Type(h.prefix().NativeExact("C:\\Saved Walk\\pick.txt"));
  shots.Take("06-picker-typed");
  Key("Return");
  ASSERT_TRUE(WaitGone(velto, "Select Folder and press Open")) << "the picker did not take the typed name";
  // Back in the options, which still have the keyboard: Enter is OK.
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return ActiveWindow() == WaitShown(velto, "Velto - Save Page Options"); },
                                    kDialogWaitMs));
  shots.Take("06-folder-picked");
  Key("Return");
  ASSERT_TRUE(WaitGone(velto, "Velto - Save Page Options"));
  EXPECT_TRUE(VeltoHarness::WaitFor([&] {
    for (const auto& e : std::filesystem::directory_iterator(h.prefix().NativeExact("C:\\Saved Walk"))) {
      if (e.path().extension() == ".htm") return true;
    }
    return false;
  })) << "the page was not saved into the folder picked";
  EXPECT_TRUE(page_untouched()) << "keys typed into the dialogs reached the page";

  // 7. F4 in the page, twice: Save Set's folder box comes up in front with
  // the keyboard each time. The first is left by Esc; the second takes a
  // typed folder, kept as the next default.
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE("Save Set " + std::to_string(time));
    IntoPage(browser);
    Key("F4");
    const std::string box = WaitShown(velto, kBox);
    ASSERT_FALSE(box.empty()) << ShownTitles(velto);
    EXPECT_TRUE(VeltoHarness::WaitFor([&] { return ActiveWindow() == box; }, kDialogWaitMs))
        << "the folder box stayed behind the browser; active: " << ActiveWindow();
    Key("ctrl+a");
    Type(time == 1 ? "C:\\Not This" : "C:\\Saved Walk");
    shots.Take("07-save-set-" + std::to_string(time));
    Key(time == 1 ? "Escape" : "Return");
    if (time == 1) ASSERT_TRUE(WaitGone(velto, kBox));
  }
  EXPECT_TRUE(VeltoHarness::WaitFor([] {
    platform::ProfileClearCache();
    return INI_GetV("Main", "LastSvDir", VeltoHarness::Param("Hoardix.ini"), INI_MissingMode::kEmpty) ==
           "C:\\Saved Walk";
  })) << "the typed folder did not reach the box";
  EXPECT_TRUE(page_untouched()) << "keys typed into the dialogs reached the page";
  shots.Take("07-saved-set");

  // The save's further questions are not this walk's: the harness ends
  // Velto.
}

// The keys and the buttons as a new user meets them: Ctrl+Shift+N, a key
// Velto owns in the browser ("Fill screen"), opens no private window of the
// browser's own; a key bound through Define Keys (F4 on the browser windows
// for "Show Velto Menu") works there at once; with the buttons shown above
// the counters, " List All " opens the set's index page in the browser.
TEST_F(VeltoDialogsOnDisplay, OwnedAndDefinedKeysWorkInTheBrowserAndListAllShowsTheIndex) {
  if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "no chromium";
  Screenshots shots("velto_keys_display");
  // View: "Show the buttons above the counters".
  INI_PutV("Main", "Showbu", IniValue("True"), VeltoHarness::Param("Hoardix.ini"), 0);

  // 1. The first start; the browser shows the start page.
  std::string browser;
  const pid_t velto = StartAtStartPage(browser, shots);
  ASSERT_GT(velto, 0);
  ASSERT_FALSE(browser.empty()) << h.Stderr(velto);

  // 2. Ctrl+Shift+N in the browser runs Velto's "Fill screen" alone: no
  // private window of the browser's opens.
  const auto browser_windows = [] { return ShellOutput("xdotool search --onlyvisible --class chromium 2>/dev/null"); };
  const std::string windows = browser_windows();
  ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
  Key("ctrl+shift+n");
  // A window that is new counts; the browser's own window may leave the
  // visible list for a moment while "Fill screen" moves it.
  const auto new_window = [&] {
    std::istringstream now(browser_windows());
    for (std::string id; std::getline(now, id);)
      if (!id.empty() && ("\n" + windows).find("\n" + id + "\n") == std::string::npos) return true;
    return false;
  };
  EXPECT_FALSE(VeltoHarness::WaitFor(new_window, 5000))
      << "Ctrl+Shift+N opened a window of the browser's:\n" << ShellOutput("wmctrl -l 2>&1");
  EXPECT_TRUE(BrowserWindow("Incognito").empty()) << ShellOutput("wmctrl -l 2>&1");
  shots.Take("02-ctrl-shift-n");

  // 3. Define Keys from the menu: F4 pressed at the key prompt, the browser
  // windows' screen picked and New; "Show Velto Menu" with no shift key, OK.
  const std::string set = WaitShown(velto, kSetWindow);
  ASSERT_FALSE(set.empty());
  const std::string prompt = OpenFromMenu(velto, set, "Info. Link Lists. Sets", "Define Keys", kBox);
  ASSERT_FALSE(prompt.empty()) << "key prompt";
  shots.Take("03-key-prompt");
  const auto next_box = [&](const std::string& old) {
    std::string found;
    VeltoHarness::WaitFor([&] {
      const auto ids = Shown(velto, kBox);
      found = ids.size() == 1 && ids.front() != old ? ids.front() : std::string();
      return !found.empty();
    }, kDialogWaitMs);
    return found;
  };
  Key("F4");
  const std::string defs = next_box(prompt);
  ASSERT_FALSE(defs.empty()) << "definitions dialog\n" << ShownTitles(velto);
  ClickAt(defs, 60, 113);  // "Browser Windows", the fifth screen of the list
  shots.Take("03-screens");
  ClickFromMiddle(defs, -29, 156);  // New
  const std::string items = next_box(defs);
  ASSERT_FALSE(items.empty()) << "menu-item dialog\n" << ShownTitles(velto);
  ClickAt(items, 59, 127);  // "Show Velto Menu", the sixth row of the menu items
  ClickAt(items, 15, 268);  // "No Shift"
  shots.Take("03-menu-item");
  ClickFromMiddle(items, -151, 341);  // OK
  ASSERT_TRUE(WaitGone(velto, kBox)) << ShownTitles(velto);
  EXPECT_TRUE(VeltoHarness::WaitFor([&] {
    return h.prefix().ReadFile(VeltoHarness::Param("keydef.ini")).find("KC115=[RClick|True];[ 4];[ 0]") !=
           std::string::npos;
  })) << h.prefix().ReadFile(VeltoHarness::Param("keydef.ini"));
  // F4 in the browser opens Velto's menu, with no restart. The new key map
  // reaches the key server at the server's next run, which a loaded machine
  // delays: a tap that comes before it does nothing, and the user taps again.
  EXPECT_TRUE(VeltoHarness::WaitFor([&] {
    ShellOutput("xdotool windowactivate --sync " + browser + " 2>&1");
    Tap("F4");
    return VeltoHarness::WaitFor([&] { return PopupShown(velto); }, 8000);
  })) << "F4 in the browser";
  shots.Take("03-f4-in-browser");
  Key("Escape");
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !PopupShown(velto); }, kDialogWaitMs));

  // 4. " List All ", the first button below the counters: the set's index
  // page in the browser.
  ClickAt(set, 29, 111);
  EXPECT_TRUE(VeltoHarness::WaitFor([] { return !BrowserWindow("^Velto - Index of a set").empty(); }, kDialogWaitMs))
      << ShellOutput("wmctrl -l 2>&1") << h.Stderr(velto);
  shots.Take("04-list-all");

  // 5. The window manager's close request ends Velto.
  ShellOutput(std::string("wmctrl -c '") + kSetWindow + "' 2>&1");
  EXPECT_EQ(VeltoHarness::WaitExit(velto, kVeltoWaitMs), 0) << h.Stderr(velto);
}

// The saved set files as a user on Linux names their folders and files, by
// real keys in the set window's dialogs: Save Set into a folder typed as
// "/..." and, answering No to replacing that file, into one typed as "~/...";
// a folder no file can be made in refused with a box that names the folder
// and the reason, after which the question comes back; Open Saved Set of a
// file typed as "/..." and of one typed as "~/...". The folders stay in the
// drive form Velto stores (HoardSets.ini, Hoardix.ini) and the question shows
// them as Linux paths.
TEST_F(VeltoDialogsOnDisplay, SavedSetFoldersTypedAsLinuxPaths) {
  const std::string home = h.prefix().root() + "/home";
  std::filesystem::create_directories(home + "/walk home");
  const ScopedEnv home_env{"HOME", home};
  const std::string typed = h.prefix().root() + "/typed saves";
  std::filesystem::create_directories(typed);
  Screenshots shots("velto_saved_set_paths_display");

  const pid_t velto = StartPastWelcome();
  ASSERT_GT(velto, 0);
  // The start-up ends once the browser shows the start page.
  std::string browser;
  if (::access("/usr/bin/chromium", X_OK) == 0) {
    ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !(browser = BrowserWindow(kStartPageTitle)).empty(); }))
        << h.Stderr(velto);
  }
  const std::string set = WaitShown(velto, kSetWindow);
  ASSERT_FALSE(set.empty());
  const auto saved_in = [](const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      if (e.path().extension() == ".velts") out.push_back(e.path().string());
    }
    return out;
  };
  const auto sets_value = [](const std::string& key) {
    platform::ProfileClearCache();
    return INI_GetV("1", key, VeltoHarness::Param("HoardSets.ini"), INI_MissingMode::kEmpty);
  };
  // The folder question of Save Set answered with `folder`, typed over what
  // it shows, and Enter; `question` keeps the question's window.
  std::string question;
  const auto answer_folder = [&](const std::string& folder, const std::string& step) {
    const std::string box = question = WaitShown(velto, kBox);
    ASSERT_FALSE(box.empty()) << "folder question";
    shots.Take(step + "-box");
    ClickFromMiddle(box, 0, 34);  // the text field
    Key("ctrl+a");
    Type(folder);
    shots.Take(step);
    Key("Return");
  };

  // 1. Save Set into a folder typed as a native path.
  {
    ASSERT_FALSE(OpenFromMenu(velto, set, "", "Save Set", kBox).empty()) << "Save Set";
    answer_folder(typed, "01-save-set-typed");
    std::vector<std::string> files;
    ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !(files = saved_in(typed)).empty(); })) << h.Stderr(velto);
    ASSERT_EQ(files.size(), 1u);
    // Stored in its drive form.
    EXPECT_TRUE(VeltoHarness::WaitFor([&] { return sets_value("Pafn").rfind("Z:\\", 0) == 0; })) << sets_value("Pafn");
    // A folder given drops the status text the closed box queued: the
    // browser stays behind.
    if (!browser.empty()) {
      for (int i = 0; i < 12; ++i) {
        ASSERT_NE(ActiveWindow(), browser) << "the browser came forward after a save";
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    }
  }

  // 2. Save Set again: the question names the saved set file as a Linux
  // path; No, then a folder typed as "~/...".
  {
    ASSERT_FALSE(OpenFromMenu(velto, set, "", "Save Set", kBox).empty()) << "Save Set again";
    shots.Take("02-replace-question");
    Key("alt+n");
    ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !Shown(velto, kBox).empty(); }, kDialogWaitMs));
    answer_folder("~/walk home", "02-save-set-home");
    std::vector<std::string> files;
    ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !(files = saved_in(home + "/walk home")).empty(); }))
        << h.Stderr(velto);
    EXPECT_TRUE(VeltoHarness::WaitFor([&] { return sets_value("Pafn").find("\\home\\walk home\\") != std::string::npos; }))
        << sets_value("Pafn");
  }

  // 3. A folder no file can be made in: the box names it and says why; the
  // question comes back and is cancelled by Esc.
  {
    ASSERT_FALSE(OpenFromMenu(velto, set, "", "Save Set", kBox).empty()) << "Save Set a third time";
    Key("alt+n");
    ASSERT_TRUE(VeltoHarness::WaitFor([&] { return !Shown(velto, kBox).empty(); }, kDialogWaitMs));
    answer_folder("/proc/velto-walk", "03-save-set-refused-typed");
    // Each key waits until its box has the keyboard: on a loaded machine a
    // key sent before would reach the box underneath.
    const auto active_box_other_than = [&](const std::string& other) {
      std::string found;
      VeltoHarness::WaitFor([&] {
        const std::string active = ActiveWindow();
        for (const std::string& b : Shown(velto, kBox)) {
          if (b != other && b == active) found = b;
        }
        return !found.empty();
      }, kDialogWaitMs);
      return found;
    };
    const std::string refusal = active_box_other_than(question);
    ASSERT_FALSE(refusal.empty()) << "the refusal\n" << ShownTitles(velto);
    shots.Take("03-save-set-refused");
    Key("Return");  // OK of the refusal
    const std::string again = active_box_other_than(refusal);
    shots.Take("03-question-again");
    ASSERT_FALSE(again.empty()) << "the question came back";
    Key("Escape");
    ASSERT_TRUE(WaitGone(velto, kBox));
    EXPECT_TRUE(saved_in(home + "/walk home").size() == 1u);
    // Every closed box queues the empty status text for the browser, which
    // hands it the focus once Velto is idle; a folder given drops that text,
    // a cancelled question leaves it. So the browser comes forward now (with
    // the set window's "Always on top", on by default); the next click waits
    // for it, or the menu it opens would close under it.
    if (!browser.empty()) {
      EXPECT_TRUE(VeltoHarness::WaitFor([&] { return ActiveWindow() == browser; }, kDialogWaitMs))
          << "in front: " << ShellOutput("xdotool getwindowname " + ActiveWindow() + " 2>/dev/null");
      shots.Take("03-browser-in-front");
    }
  }

  // 4. Open Saved Set of files typed as "/..." and "~/...": the set is empty,
  // so each loads into it.
  const auto open_typed = [&](const std::string& file, const std::string& step) {
    // A box closed by the step before queued the focus hand-back to the
    // browser, which comes once Velto is idle and closes a menu opened
    // meanwhile: the click waits until the window in front has stayed the
    // same for a second.
    std::string front = ActiveWindow();
    VeltoHarness::WaitFor([&] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const std::string now = ActiveWindow();
      const bool same = now == front;
      front = now;
      return same;
    }, kDialogWaitMs);
    const std::string dialog = OpenFromMenu(velto, set, "", "Open Saved Set", "Velto - Select saved set");
    ASSERT_FALSE(dialog.empty()) << "Select saved set dialog";
    Key("alt+b");  // Enter or Browse for File ...
    const std::string box = WaitShown(velto, kBox);
    ASSERT_FALSE(box.empty()) << "file name question";
    ClickFromMiddle(box, 0, 34);
    Key("ctrl+a");
    Type(file);
    shots.Take(step);
    Key("Return");
  };
  h.prefix().WriteFile("C:\\typed.velts", "[Main]\r\nUserName4Set=Typed Open\r\n");
  open_typed(h.prefix().drive_c() + "/typed.velts", "04-open-typed");
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return sets_value("UserName4Set") == "Typed Open"; })) << h.Stderr(velto);
  // The set window works after the load (its status window gone).
  ExpectWorkingSetWindow(velto, "04-set-window", shots, nullptr);
  std::filesystem::create_directories(home + "/sets");
  {
    std::ofstream(home + "/sets/home.velts") << "[Main]\r\nUserName4Set=Home Open\r\n";
  }
  open_typed("~/sets/home.velts", "05-open-home");
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return sets_value("UserName4Set") == "Home Open"; })) << h.Stderr(velto);
  shots.Take("05-opened");
  ExpectWorkingSetWindow(velto, "06-set-window", shots, nullptr);

  ShellOutput(std::string("wmctrl -c '") + kSetWindow + "' 2>&1");
  EXPECT_EQ(VeltoHarness::WaitExit(velto, kVeltoWaitMs), 0) << h.Stderr(velto);
}

}  // namespace
}  // namespace velto::testing
