// The fake browser: browser windows held in memory, answering the members
// of web/ie_access.h as the real browser does. Its switches make every call
// fail the way a real browser can (disconnected, dead, hung, denied). Only
// tests and benchmarks link it; a test installs it with IE_SetAccess.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/ie_access.h"

namespace velto::web {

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
