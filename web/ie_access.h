// The browser as the system's window accessors see it: a list of browser
// windows, each with named members that are read, written or called. Two
// backends answer: the real browser (BrowserHost, over its debugging
// channel) and, in tests, the fake browser of testing/ie_access_fake.h,
// whose switches make every call fail the way a real browser can. One test
// suite runs on both.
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

}  // namespace velto::web
