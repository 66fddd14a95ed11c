// The notice beside the browser: the record of what shows, on the virtual
// clock, and the real X window on a display of the test's own (Xvfb), read
// back from the display as a user's screen shows it.
#include "platform/notice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/loop.h"
#include "runtime/clock.h"
#include "tests/support/xvfb_display.h"

namespace velto::testing {
namespace {

// DISPLAY taken away for one test, and given back.
class NoDisplay {
 public:
  NoDisplay() {
    if (const char* d = std::getenv("DISPLAY")) saved_ = d, had_ = true;
    unsetenv("DISPLAY");
  }
  ~NoDisplay() {
    if (had_) setenv("DISPLAY", saved_.c_str(), 1);
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST(NoticeTest, ANoticeShowsItsTimeAndANewOneReplacesIt) {
  NoDisplay no_display;
  platform::ResetLoopForTest();
  runtime::ScopedVirtualClock clock;
  platform::ResetNoticeForTest();
  platform::ShowNotice("Found 3 Links.", 10, 500);
  EXPECT_TRUE(platform::CurrentNotice().visible);
  EXPECT_EQ(platform::CurrentNotice().x_window, 0u);
  // A second text before the first has gone replaces it and starts the time
  // again.
  platform::RunNestedUntil([] { return false; }, platform::kNoticeShowMs / 2);
  platform::ShowNotice("Done. 2/3 from Green", 10, 500);
  EXPECT_EQ(platform::CurrentNotice().text, "Done. 2/3 from Green");
  platform::RunNestedUntil([] { return false; }, platform::kNoticeShowMs - 100);
  EXPECT_TRUE(platform::CurrentNotice().visible);
  EXPECT_TRUE(platform::RunNestedUntil([] { return !platform::CurrentNotice().visible; }, 200));
  // An empty text hides at once; a long one is cut.
  platform::ShowNotice("x", -1, -1);
  platform::ShowNotice("", -1, -1);
  EXPECT_FALSE(platform::CurrentNotice().visible);
  platform::ShowNotice(std::string(platform::kNoticeTextMax + 50, 'a'), -1, -1);
  EXPECT_EQ(platform::CurrentNotice().text.size(), platform::kNoticeTextMax);
  platform::ResetNoticeForTest();
  platform::ResetLoopForTest();
}

TEST(NoticeX11Test, NoticeIsAnUnmanagedWindowShowingItsTextBesideTheGivenCorner) {
  if (!XvfbDisplay::ToolsPresent() || !OnPath("xwininfo") || !OnPath("import")) {
    GTEST_SKIP() << "Xvfb, xdotool, xprop, xwininfo or import missing";
  }
  XvfbDisplay display;
  ASSERT_TRUE(display.Start()) << "Xvfb did not start";
  platform::ResetLoopForTest();
  platform::ResetNoticeForTest();
  // "\x96" is the dash of Windows-1252.
  platform::ShowNotice("Page saved \x96 2 files", 100, 400);
  const std::uint64_t window = platform::CurrentNotice().x_window;
  ASSERT_NE(window, 0u);
  const std::string id = std::to_string(window);
  // Found on the display by its text, shown, and never managed (so never
  // given the focus by a window manager).
  const std::string found = ShellOutput("xdotool search --onlyvisible --name 'Page saved' 2>/dev/null");
  EXPECT_NE(found.find(id), std::string::npos) << found;
  EXPECT_NE(ShellOutput("xprop -id " + id + " _NET_WM_NAME").find("\"Page saved \xe2\x80\x93 2 files\""),
            std::string::npos);
  const std::string info = ShellOutput("xwininfo -id " + id);
  EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;
  EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;
  // Its bottom-left corner where asked: left 100, bottom 400.
  EXPECT_NE(info.find("Absolute upper-left X:  100"), std::string::npos) << info;
  const std::size_t at = info.find("Height: ");
  ASSERT_NE(at, std::string::npos);
  const int height = std::atoi(info.c_str() + at + 8);
  EXPECT_NE(info.find("Absolute upper-left Y:  " + std::to_string(400 - height)), std::string::npos) << info;
  // The text is drawn: dark pixels on the pale background.
  const std::string pixels = ShellOutput("import -window " + id + " -depth 8 txt:- 2>/dev/null");
  EXPECT_NE(pixels.find("#000000"), std::string::npos);
  EXPECT_NE(pixels.find("#FFFFE1"), std::string::npos);
  // A long address is drawn cut to half the screen's width (the display is
  // 1024 pixels wide), and keeps its whole text as the window's name.
  const std::string url = "http://example.com/" + std::string(platform::kNoticeTextMax, 'p');
  platform::ShowNotice(url, 0, 400);
  const std::string wide = ShellOutput("xwininfo -id " + id);
  const std::size_t w = wide.find("Width: ");
  ASSERT_NE(w, std::string::npos);
  EXPECT_LE(std::atoi(wide.c_str() + w + 7), 512) << wide;
  EXPECT_GT(std::atoi(wide.c_str() + w + 7), 320) << wide;
  EXPECT_NE(ShellOutput("xprop -id " + id + " WM_NAME").find(url.substr(0, platform::kNoticeTextMax)),
            std::string::npos);
  // Hidden: no longer on the screen.
  platform::HideNotice();
  EXPECT_NE(ShellOutput("xwininfo -id " + id).find("Map State: IsUnMapped"), std::string::npos);
  platform::ResetNoticeForTest();
  platform::ResetLoopForTest();
}

// A notice shown on one display and then on another closes its first
// connection while that server still runs (its window goes with it); a
// display whose server went away is left without ending the program.
TEST(NoticeX11Test, AnotherDisplayClosesTheFirstConnection) {
  if (!XvfbDisplay::ToolsPresent() || !OnPath("xwininfo")) GTEST_SKIP() << "Xvfb, xdotool, xprop or xwininfo missing";
  platform::ResetLoopForTest();
  platform::ResetNoticeForTest();
  XvfbDisplay first;
  ASSERT_TRUE(first.Start()) << "Xvfb did not start";
  platform::ShowNotice("on the first", 10, 100);
  const std::string id = std::to_string(platform::CurrentNotice().x_window);
  ASSERT_NE(ShellOutput("xwininfo -display " + first.Name() + " -id " + id + " 2>&1").find("IsViewable"),
            std::string::npos);
  {
    XvfbDisplay second;
    ASSERT_TRUE(second.Start()) << "Xvfb did not start";
    platform::ShowNotice("on the second", 10, 100);
    EXPECT_NE(platform::CurrentNotice().x_window, 0u);
    const std::string gone = ShellOutput("xwininfo -display " + first.Name() + " -id " + id + " 2>&1");
    EXPECT_EQ(gone.find("IsViewable"), std::string::npos) << gone;
  }
  // The second server is gone; the first display is named again.
  platform::ShowNotice("on the first again", 10, 100);
  EXPECT_NE(platform::CurrentNotice().x_window, 0u);
  platform::ResetNoticeForTest();
  platform::ResetLoopForTest();
}

}  // namespace
}  // namespace velto::testing
