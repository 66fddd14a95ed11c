// Velto on a real X display (Xvfb), the way its user meets it: the installed
// velto with two sets, both background programs and its own Chromium (which
// opens the start page at the first start and so stands in front). A menu
// code handed over by a second start ("/FromIEContext/") runs in the running
// program; a window manager's close request (WM_DELETE_WINDOW) to the set
// window ends Velto: the localiser, then the page fetcher, answer their quit
// requests, all three programs end with code 0, the list of loaded sets is
// kept and the next start loads the same sets. Skipped without Xvfb, the X
// client library or Chromium; every wait is bounded with room for a loaded
// machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef VELTO_TEST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include "runtime/filesys.h"
#include "runtime/text.h"
#include "tests/integration/velto_harness.h"
#include "tests/support/scoped_env.h"
#include "tests/support/xvfb_display.h"

namespace velto::testing {
namespace {

#ifdef VELTO_TEST_X11

constexpr char kChromium[] = "/usr/bin/chromium";

// An Xvfb server of the test's own, with a client connection of the test
// (which plays the window manager's part).
class Xvfb {
 public:
  Xvfb() {
    if (!server_.Start("1280x1024x24")) return;
    display_ = XOpenDisplay(server_.Name().c_str());
    // A window may go between listing the tree and reading it (Chromium's
    // come and go): the read then fails instead of Xlib ending the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Xvfb() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool Up() const { return display_ != nullptr; }
  const std::string& Name() const { return server_.Name(); }

  // The mapped top-level window with this exact title, 0 when none.
  Window Shown(const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attrs;
      if (XGetWindowAttributes(display_, children[i], &attrs) == 0 || attrs.map_state != IsViewable) continue;
      char* name = nullptr;
      if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
        if (title == name) found = children[i];
        XFree(name);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // What a window manager sends when the user clicks the close box.
  void RequestClose(Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &e);
    XSync(display_, False);
  }

 private:
  XvfbDisplay server_;
  Display* display_ = nullptr;
};

// The quit requests the background programs answered, in the order of their
// answers in Velto's reply queue: the target letter of each.
std::vector<std::string> QuitAnswers() {
  const std::string queue = VeltoHarness::Param("DC_RsltGetURL.ini");
  platform::ProfileClearCache();
  std::string maxno, section;
  const std::int32_t next = Q_NextNo(queue, 1, maxno, section);
  std::vector<std::string> letters;
  for (std::int32_t n = 1; n < next; ++n) {
    const std::string entry =
        INI_GetV(section, std::to_string(n), Q_SideFileName(n, 1, queue, kQSideFileSize), INI_MissingMode::kEmpty);
    // "<reply mark>|<target>|<asker>|<d>|<reply queue>|<exit flag>|<stamp>|..."
    if (CHUNK_Get(6, entry) == "True") letters.push_back(CHUNK_Get(2, entry));
  }
  return letters;
}

TEST(VeltoOnDisplay, AContextCodeRunsAndTheCloseBoxEndsVeltoKeepingItsSets) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
  if (::access(kChromium, X_OK) != 0) GTEST_SKIP() << "no Chromium at " << kChromium;
  VeltoHarness h;
  h.prefix().WriteFile("C:\\Velto Data\\param\\HoardSets.ini",
                       "[Main]\r\nMaxSetNo=2\r\nSetsLdd=1|2\r\nSetSecName_Save=1\r\n"
                       "[1]\r\nDisplayInx=0|0|0|0|0\r\nCDSSelInx=3\r\n[2]\r\nDisplayInx=0|0|0|0|0\r\nCDSSelInx=3\r\n");
  INI_PutV("Main", "StartupSelSets", "False", VeltoHarness::Param("Hoardix.ini"), 0);
  // This user was welcomed before: a user's first start opens the modal
  // add-in setup, which nobody answers here.
  INI_PutV("Main", "Setupusers", runtime::Trim(runtime::CurrentUserName()), VeltoHarness::Param("Hoardix.ini"), 0);
  Xvfb x;
  ASSERT_TRUE(x.Up()) << "Xvfb did not start";
  const ScopedEnv display("DISPLAY", x.Name());
  const ScopedEnv ui("VELTO_UI", "qt");
  const ScopedEnv qpa("QT_QPA_PLATFORM", "xcb");

  // 1. The last set loaded is the one shown.
  const pid_t velto = h.Start();
  ASSERT_TRUE(h.WaitUp()) << h.Stderr(velto);
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return x.Shown(" Velto - 2/2") != 0; })) << h.Stderr(velto);
  const std::string client = h.ClientId();

  // 2. Cycle Sets from the toolbar's menu: the handing start ends at once,
  // the running Velto shows the other set.
  const pid_t handing = h.Start({"/FromIEContext/EIL"});
  EXPECT_EQ(VeltoHarness::WaitExit(handing), 0) << h.Stderr(handing);
  ASSERT_TRUE(VeltoHarness::WaitFor([&] { return x.Shown(" Velto - 1/2") != 0 && x.Shown(" Velto - 2/2") == 0; }))
      << h.Stderr(velto);

  // 3. The close box of the set window: Exit & Keep all Sets.
  const std::int32_t fetcher = VeltoHarness::WindowPid(std::string(kFetcherCaption));
  const std::int32_t localiser = VeltoHarness::WindowPid(std::string(kLocaliserCaption));
  ASSERT_NE(fetcher, 0);
  ASSERT_NE(localiser, 0);
  x.RequestClose(x.Shown(" Velto - 1/2"));
  EXPECT_EQ(VeltoHarness::WaitExit(velto), 0) << h.Stderr(velto);
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return ::kill(fetcher, 0) != 0 && ::kill(localiser, 0) != 0; }));
  EXPECT_EQ(VeltoHarness::WindowPid(std::string(kFetcherCaption)), 0);
  EXPECT_EQ(VeltoHarness::WindowPid(std::string(kLocaliserCaption)), 0);
  // The localiser answered its quit request before the fetcher was asked.
  EXPECT_EQ(QuitAnswers(), (std::vector<std::string>{std::string(kQLetterLocaliser), std::string(kQLetterFetcher)}));
  // This run's client is declared dead; the sets stay loaded.
  platform::ProfileClearCache();
  EXPECT_EQ(INI_GetV("Dead", client, VeltoHarness::Param("DC_ReqURL.ini"), INI_MissingMode::kEmpty), "True");
  EXPECT_EQ(INI_GetV("Main", "SetsLdd", VeltoHarness::Param("HoardSets.ini"), INI_MissingMode::kEmpty), "1|2");
  EXPECT_EQ(INI_GetV("Main", "MaxSetNo", VeltoHarness::Param("HoardSets.ini"), INI_MissingMode::kEmpty), "2");

  // 4. The next start loads both sets again and shows the last of the two.
  const pid_t next = h.Start();
  ASSERT_TRUE(h.WaitUp()) << h.Stderr(next);
  EXPECT_TRUE(VeltoHarness::WaitFor([&] { return x.Shown(" Velto - 2/2") != 0; })) << h.Stderr(next);
  ::kill(next, SIGTERM);
  EXPECT_EQ(VeltoHarness::WaitExit(next), 0) << h.Stderr(next);
  platform::ProfileClearCache();
  EXPECT_EQ(INI_GetV("Main", "SetsLdd", VeltoHarness::Param("HoardSets.ini"), INI_MissingMode::kEmpty), "1|2");
}

#endif  // VELTO_TEST_X11

}  // namespace
}  // namespace velto::testing
