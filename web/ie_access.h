// The browser as the system's window accessors see it: a list of browser
// windows, each with named members that are read, written or called. Two
// backends answer: the real browser (BrowserHost, over its debugging
// channel) and a fake for the layers above, whose switches make every call
// fail the way a real browser can. One test suite runs on both.
//
// Members (the names the accessors use):
//   browser: "Busy", "ReadyState", "StatusText", "FullName", "hWnd",
//            "LocationURL", "LocationName", "Offline" (on: a local page shown
//            in the window, and any page followed from it, fetches nothing
//            from the network; a web address Velto shows there loads online),
//            "Visible", "FullScreen",
//            "Top", "Left", "Width", "Height", "AddressBar", "MenuBar",
//            "ToolBar", "StatusBar", "TheaterMode", "ShowBrowserBar" (set only;
//            no effect), "ScrollPage" (set only: 1 presses Page Down in
//            the page, -1 Page Up)
//   document: "Document.location.href", "Document.Selection.Type",
//             "Document.Selection.createRange.htmlText",
//             "Document.visibilityState" ("visible" for the active tab of its
//             window, "hidden" for the others and minimised windows),
//             "Document.hasFocus" (true while the page has the keyboard
//             focus)
//   frame (a path of indexes into window.frames from the top document; an
//          empty path is the top document): "Frames.length", "Name",
//          "location.href", "outerHTML" (of the HTML element),
//          "Selection.Type", "Selection.htmlText", "FirstFrameSrc" (the src
//          attribute of the document's first FRAME tag, "" when none),
//          "Title", "referrer",
//          "lastmodified", "Charset", "defaultcharset", "domain",
//          "alinkcolor", "vlinkcolor", "bgcolor", "fgcolor", "body.alink",
//          "body.vlink", "body.topmargin", "body.bottommargin",
//          "body.LeftMargin", "body.rightmargin", "body.lang", "body.nowrap",
//          "body.Scroll"; a frame of another origin denies every read
//          (kErrAccessDenied with the browser's message). The cookie is not
//          readable: it holds the user's session credentials.
//   element (by index of the document's All collection, from 0): "Type",
//            "ClassName", "Name", "Value", "CHECKED", "tagname", "Action"
//            (the attribute as written; an input type older browsers did not
//            know reads "text")
// Every call answers a PageCall: err 0 with the value, or one of the
// automation errors of browser_host.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vb_error.h"
#include "web/browser_host.h"
#include "web/json.h"

namespace velto::web {

class IeAccess {
 public:
  virtual ~IeAccess() = default;
  // The browser windows, in the browser's order. err is set when the walk
  // failed (a window gone during it: kErrObjectDisconnected).
  virtual std::vector<BrowserRef> Windows(std::int32_t& err_OUT) = 0;
  // The window Velto brought to the front last (Create, Focus) while it
  // lives, or 0. The page the user has in front is IE_FrontWindow's choice.
  virtual std::int32_t ForegroundHwnd() = 0;
  // A new browser window on about:blank (the browser is started if needed).
  virtual PageCall Create(BrowserRef& page_OUT) = 0;
  virtual PageCall Quit(const BrowserRef& page) = 0;
  virtual PageCall Get(const BrowserRef& page, std::string_view member) = 0;
  virtual PageCall Set(const BrowserRef& page, std::string_view member, const JsonValue& value) = 0;
  // Shows the address with the cache neither read nor written.
  virtual PageCall Navigate(const BrowserRef& page, const std::string& url) = 0;
  // Brings the window to the front with the keyboard focus.
  virtual PageCall Focus(const BrowserRef& page) = 0;
  virtual bool IsLive(const BrowserRef& page) = 0;
  // Every element of the document's All collection in order, each an object
  // with the element members that can be read (a member that cannot is left
  // out).
  virtual PageCall Elements(const BrowserRef& page) = 0;
  // Reads a frame member as listed above.
  virtual PageCall FrameGet(const BrowserRef& page, const std::vector<std::int32_t>& path,
                            std::string_view member) = 0;
  // Sets "CHECKED" (a Boolean) or "Value" (a text) of element `index`; a
  // field that does not take the value fails. The member "submit" (value
  // ignored) submits element `index`, which must be a FORM.
  virtual PageCall SetElement(const BrowserRef& page, std::int32_t index, std::string_view member,
                              const JsonValue& value) = 0;
};

// The backend in use: the real browser unless one was installed.
IeAccess& IE_Access();
// Installs `access` (not owned); nullptr restores the real browser.
void IE_SetAccess(IeAccess* access);
// The real browser's backend.
IeAccess& IE_ChromiumAccess();

// A browser in memory. Switches make every call fail as a real browser can.
class FakeIeAccess : public IeAccess {
 public:
  enum class Switch { kNone, kDisconnected, kDead, kHung, kDenied };
  struct Window {
    BrowserRef page;
    std::map<std::string, JsonValue, std::less<>> members;
    std::vector<JsonValue> elements;  // the All collection
  };

  void SetSwitch(Switch s) { switch_ = s; }
  // Adds a window with the given address and title; the others keep defaults.
  BrowserRef AddWindow(const std::string& url, const std::string& title = {});
  void SetForeground(std::int32_t hwnd) { foreground_ = hwnd; }
  // Makes the window the active tab of its browser window (shown) or a tab
  // behind another (not shown), with or without the keyboard focus. A window
  // never set answers neither member.
  void SetShown(const BrowserRef& page, bool shown, bool focused);
  // Closes a window as the user would.
  void CloseWindow(const BrowserRef& page);
  // Every call made, as "Get Busy", "Set Visible", "Navigate url"...
  std::vector<std::string> calls;
  std::vector<Window> windows;

  std::vector<BrowserRef> Windows(std::int32_t& err_OUT) override;
  std::int32_t ForegroundHwnd() override { return foreground_; }
  PageCall Create(BrowserRef& page_OUT) override;
  PageCall Quit(const BrowserRef& page) override;
  PageCall Get(const BrowserRef& page, std::string_view member) override;
  PageCall Set(const BrowserRef& page, std::string_view member, const JsonValue& value) override;
  PageCall Navigate(const BrowserRef& page, const std::string& url) override;
  PageCall Focus(const BrowserRef& page) override;
  bool IsLive(const BrowserRef& page) override;
  PageCall Elements(const BrowserRef& page) override;
  PageCall FrameGet(const BrowserRef& page, const std::vector<std::int32_t>& path,
                    std::string_view member) override;
  // Frames of the fake: a path written as "0.1" and its members; a member
  // "Denied" (true) makes the frame deny every read.
  std::map<std::string, JsonValue, std::less<>> frames;
  PageCall SetElement(const BrowserRef& page, std::int32_t index, std::string_view member,
                      const JsonValue& value) override;
  // Adds an element to the window's All collection: the members given as
  // name/value pairs.
  void AddElement(const BrowserRef& page, const std::vector<std::pair<std::string, JsonValue>>& members);

 private:
  PageCall Failure(const BrowserRef& page) const;
  Window* Find(const BrowserRef& page);
  Switch switch_ = Switch::kNone;
  std::int32_t foreground_ = 0;
  std::int32_t next_hwnd_ = kBrowserFirstHwnd;
};

}  // namespace velto::web
