#include "platform/notice.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/loop.h"
#include "runtime/module_state.h"

#ifdef VELTO_HAVE_X11
#include <poll.h>
#include <sys/socket.h>

#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace velto::platform {

namespace {

#ifdef VELTO_HAVE_X11
// Margins around the text, in pixels.
constexpr int kPadX = 6, kPadY = 3;
// The narrowest a notice may be made on a small screen before it is cut.
constexpr int kNoticeMinWidth = 320;
// Tooltip colours: dark text on pale yellow, a grey border.
constexpr unsigned long kBackground = 0xFFFFE1, kForeground = 0x000000, kBorder = 0x767676;

// Windows-1252 bytes as UTF-8 for the window's name (the bytes 0x80 to 0x9F
// that 1252 uses for punctuation become their own characters).
std::string Utf8Of(const std::string& text) {
  static const char16_t k80[32] = {0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021, 0x2C6, 0x2030, 0x160,
                                   0x2039, 0x152, 0x8D, 0x17D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                   0x2013, 0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178};
  std::string out;
  for (unsigned char c : text) {
    const unsigned code = c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : c;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// The notice's X window, made at the first notice on a connection of its own.
class XNotice {
 public:
  // The notice on the display DISPLAY names now; nullptr without one. When
  // the display changed, the old notice is closed while its server still
  // runs; one whose server is gone cannot be closed (Xlib ends the program
  // on a connection that broke), so it is kept aside and never used again.
  static XNotice* Get() {
    XNotice*& notice = Current();
    const char* env = std::getenv("DISPLAY");
    const std::string name = env ? env : "";
    if (notice && notice->name_ == name) return notice;
    if (notice && ServerGone(notice->display_)) {
      Retired().push_back(std::unique_ptr<XNotice>(notice));
      notice = nullptr;
    }
    Close();
    if (name.empty()) return nullptr;
    if (::Display* d = XOpenDisplay(name.c_str())) notice = new XNotice(d, name);
    return notice;
  }
  // Closes the connection of the notice in use (its server still runs). The
  // graphics context and the font record live in this program's memory, so
  // they are freed here; closing the connection frees only what the server
  // holds.
  static void Close() {
    XNotice*& notice = Current();
    if (!notice) return;
    notice->Release();
    XCloseDisplay(notice->display_);
    delete notice;
    notice = nullptr;
  }

  std::uint64_t Show(const std::string& text, std::int32_t left, std::int32_t bottom) {
    // 1. The text's size in the font. A notice is a line beside the window
    //    the user works in, at most half the screen wide: a longer text (a
    //    long address) is drawn cut, ending in "...".
    const int screen = DefaultScreen(display_);
    const int sw = DisplayWidth(display_, screen), sh = DisplayHeight(display_, screen);
    const int widest = std::max(kNoticeMinWidth, sw / 2);
    auto width_of = [&](const std::string& t) {
      return XTextWidth(font_, t.data(), static_cast<int>(t.size())) + 2 * kPadX;
    };
    std::string drawn = text;
    if (width_of(drawn) > widest) {
      while (!drawn.empty() && width_of(drawn + "...") > widest) drawn.pop_back();
      drawn += "...";
    }
    const int width = width_of(drawn);
    const int height = font_->ascent + font_->descent + 2 * kPadY;
    // 2. The place, inside the screen.
    int x = left < 0 ? 0 : left, y = (bottom < 0 ? sh : bottom) - height;
    if (x + width > sw) x = sw - width;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // 3. The text drawn into the window's background, which the server paints.
    ::Pixmap picture = XCreatePixmap(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                   static_cast<unsigned>(DefaultDepth(display_, screen)));
    XSetForeground(display_, gc_, kBackground);
    XFillRectangle(display_, picture, gc_, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSetForeground(display_, gc_, kForeground);
    XDrawString(display_, picture, gc_, kPadX, kPadY + font_->ascent, drawn.data(), static_cast<int>(drawn.size()));
    XSetWindowBackgroundPixmap(display_, window_, picture);
    XFreePixmap(display_, picture);
    // 4. The text as the window's name, for whoever reads the display.
    const std::string utf8 = Utf8Of(text);
    XStoreName(display_, window_, text.c_str());
    XChangeProperty(display_, window_, net_wm_name_, utf8_string_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    // 5. Placed, shown above the others, and repainted.
    XMoveResizeWindow(display_, window_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XMapRaised(display_, window_);
    XClearWindow(display_, window_);
    XFlush(display_);
    return window_;
  }

  std::uint64_t window() const { return window_; }

  void Hide() {
    XUnmapWindow(display_, window_);
    XFlush(display_);
  }

 private:
  static XNotice*& Current() {
    static XNotice* notice = nullptr;
    return notice;
  }
  // Notices of displays whose server went away while they were open.
  static std::vector<std::unique_ptr<XNotice>>& Retired() {
    static auto* retired = new std::vector<std::unique_ptr<XNotice>>();
    return *retired;
  }
  // True when the server of the connection has closed it (or the connection
  // failed): what waits on it is the end of the stream, not a message.
  static bool ServerGone(::Display* d) {
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    char byte = 0;
    return ::recv(p.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }

  XNotice(::Display* d, std::string name) : display_(d), name_(std::move(name)) {
    const int screen = DefaultScreen(display_);
    // Never managed by the window manager: no frame, no focus.
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.border_pixel = kBorder;
    attrs.background_pixel = kBackground;
    window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, 1, 1, 1, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect | CWBorderPixel | CWBackPixel, &attrs);
    XClassHint hint{const_cast<char*>("velto-notice"), const_cast<char*>("Velto")};
    XSetClassHint(display_, window_, &hint);
    // The window never asks for the keyboard.
    XWMHints wm{};
    wm.flags = InputHint;
    wm.input = False;
    XSetWMHints(display_, window_, &wm);
    net_wm_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8_string_ = XInternAtom(display_, "UTF8_STRING", False);
    font_ = XLoadQueryFont(display_, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1");
    if (font_ == nullptr) font_ = XLoadQueryFont(display_, "fixed");
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    if (font_ != nullptr) {
      XSetFont(display_, gc_, font_->fid);
      font_loaded_ = true;
    } else {
      font_ = XQueryFont(display_, XGContextFromGC(gc_));
    }
  }

  // Frees the font, the graphics context and the window while the
  // connection is still open. A font only queried (the context's own) is a
  // record without a font of ours behind it.
  void Release() {
    if (font_ != nullptr) {
      if (font_loaded_) {
        XFreeFont(display_, font_);
      } else {
        XFreeFontInfo(nullptr, font_, 1);
      }
      font_ = nullptr;
    }
    if (gc_ != nullptr) XFreeGC(display_, gc_);
    gc_ = nullptr;
    if (window_ != 0) XDestroyWindow(display_, window_);
    window_ = 0;
  }

  ::Display* display_;
  std::string name_;
  ::Window window_ = 0;
  ::GC gc_ = nullptr;
  XFontStruct* font_ = nullptr;
  // font_ came from XLoadQueryFont (else from XQueryFont).
  bool font_loaded_ = false;
  ::Atom net_wm_name_ = None, utf8_string_ = None;
};
#endif

struct NoticeState {
  NoticeShown shown;
  std::unique_ptr<LoopTimer> timer;
};

void ForgetNotice();

NoticeState& S() {
  static auto* s = [] {
    // Tests that restore every module state take the notice down with them,
    // so no notice (nor its timer) is left to a later test.
    runtime::RegisterModuleState(ForgetNotice);
    return new NoticeState();
  }();
  return *s;
}

void ForgetNotice() {
  HideNotice();
  S().timer.reset();
  S().shown = NoticeShown();
}

}  // namespace

void HideNotice() {
  NoticeState& s = S();
  if (s.timer) s.timer->SetEnabled(false);
  if (!s.shown.visible) return;
  s.shown.visible = false;
#ifdef VELTO_HAVE_X11
  if (s.shown.x_window != 0) {
    if (XNotice* x = XNotice::Get(); x && x->window() == s.shown.x_window) x->Hide();
  }
#endif
}

void ShowNotice(const std::string& text, std::int32_t left, std::int32_t bottom) {
  if (text.empty()) {
    HideNotice();
    return;
  }
  NoticeState& s = S();
  s.shown.visible = true;
  s.shown.text = text.substr(0, kNoticeTextMax);
  s.shown.left = left;
  s.shown.bottom = bottom;
  s.shown.x_window = 0;
#ifdef VELTO_HAVE_X11
  if (XNotice* x = XNotice::Get()) s.shown.x_window = x->Show(s.shown.text, left, bottom);
#endif
  // A new timer each time: its count starts now.
  s.timer = std::make_unique<LoopTimer>([] { HideNotice(); });
  s.timer->SetInterval(kNoticeShowMs);
  s.timer->SetEnabled(true);
}

NoticeShown CurrentNotice() { return S().shown; }

void ResetNoticeForTest() {
  ForgetNotice();
#ifdef VELTO_HAVE_X11
  XNotice::Close();
#endif
}

}  // namespace velto::platform
