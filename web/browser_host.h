// The browser Velto drives: one Chromium with its own profile inside the
// prefix (<prefix>/browser/profile, mode 0700), started with its debugging
// channel on a private pipe pair (descriptors 3 and 4 of the browser), never
// on a TCP port, so no other local user or web page can drive it.
//
// Rules:
// - One process owns the profile at a time (<prefix>/browser/profile.lock,
//   taken at the first start, given up by Stop or the process's end). Start
//   in a process whose profile another live process owns fails at once with
//   the reason: Chromium keeps one browser per profile, and a second one
//   would hand itself over to the first and quit, closing its channel.
// - Start closes a browser that an earlier run left on the same profile (its
//   profile lock names it), then starts a new one and waits for its first
//   answer. One that cannot start is logged; the callers then see none.
// - As root the browser's sandbox cannot work; it is then started without
//   it, and the log says so.
// - The page targets of the browser are the browser windows of the system,
//   in the order the browser made them. Each gets a window handle of its own
//   for its whole life; its session is attached when first used.
// - When the channel ends (the user closed the browser, it died, or Stop),
//   every page reference dies and the list is empty; the next Start makes a
//   new browser.
// - Calls wait in a nested loop (timers run on) up to their time-out. A page
//   that does not answer in time is hung: its later calls fail at once until
//   its late answer arrives.
// - Page reads run in an isolated world of the frame without universal
//   access; values go in as call arguments, never as script text.
// - With owned keys, every page target is attached as soon as it appears and
//   gets the key guard before its next document starts (and in the one it
//   shows); a page attached again gets it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "web/json.h"

namespace velto::web {

inline constexpr const char* kBrowserProgram = "/usr/bin/chromium";
inline constexpr std::int64_t kBrowserStartWaitMs = 60000;
inline constexpr std::int64_t kBrowserCallWaitMs = 15000;
inline constexpr std::int64_t kBrowserCloseGraceMs = 5000;
// How long Velto's first page waits for the browser's own start page to show
// (it takes that page's place).
inline constexpr std::int64_t kBrowserStartPageWaitMs = 5000;
// How long a loaded extension's service worker may take to start.
inline constexpr std::int64_t kExtensionWorkerWaitMs = 15000;
// Window handles of page targets are counted from here, apart from the
// handles of the program's own windows.
inline constexpr std::int32_t kBrowserFirstHwnd = 0x00400000;
inline constexpr const char* kBrowserWindowClass = "IEFrame";

// The automation errors callers react to.
inline constexpr std::int32_t kErrObjectDisconnected = static_cast<std::int32_t>(0x80010108u);  // target gone
inline constexpr std::int32_t kErrBrowserGone = -2147483647;       // browser ended, own target closed
inline constexpr std::int32_t kErrBrowserHung = static_cast<std::int32_t>(0x8001010Au);        // no answer in time
inline constexpr std::int32_t kErrAccessDenied = static_cast<std::int32_t>(0x80070005u);       // cross-origin frame

// An unpacked extension the browser gets at each start: loaded from its
// folder with its local storage set when `load`, else uninstalled by its id
// (the profile keeps an extension once loaded). The storage is set through
// the extension's service worker, so an extension with storage to set must
// have one.
struct BrowserExtension {
  bool load = false;
  std::string folder;  // native
  std::string id;
  JsonValue storage;   // an object for the extension's local storage
};

// How the browser is started (tests add headless).
struct BrowserLaunch {
  std::string program = kBrowserProgram;
  bool headless = false;
  std::vector<std::string> extra_args;
  std::int64_t start_wait_ms = kBrowserStartWaitMs;
  // Asked at each start; none: no extension is touched.
  std::function<BrowserExtension()> extension;
  // The keys Velto owns in the browser ("<key code>:<shift state>"), asked at
  // each start: every page gets the key guard for them (web/key_guard.h), so
  // the browser runs no action of its own for them; none: no guard.
  std::function<std::vector<std::string>()> owned_keys;
};

// One page target: a browser window of the system.
struct BrowserPage {
  std::string target_id;
  std::int32_t hwnd = 0;
  std::string session_id;  // empty until attached
  std::string url;
  std::string title;
  std::string status_text;  // kept for the toolbar's status line
  bool alive = true;
  std::uint64_t generation = 0;  // the browser run it belongs to
  // Members with no protocol counterpart: their value is kept.
  bool address_bar = true, menu_bar = true, tool_bar = true, status_bar = true, theater_mode = false;
  bool offline = false, visible = true, full_screen = false;
  // The page's network held off (offline emulation), the address of the
  // navigation Velto started last and the address the page itself asked to
  // follow last (a link, a form, a script), both until they start.
  bool network_offline = false;
  std::string own_navigation, followed;
};
using BrowserRef = std::shared_ptr<BrowserPage>;

// The outcome of a page call in the automation terms callers use.
struct PageCall {
  std::int32_t err = 0;  // 0: success; else one of the errors above
  std::string message;
  JsonValue result;
  bool ok() const { return err == 0; }
};

class BrowserHost {
 public:
  static BrowserHost& Get();

  void SetLaunch(BrowserLaunch launch);
  const BrowserLaunch& Launch() const;

  // Starts the browser unless it runs. False (reason set, logged) when it
  // cannot start.
  bool EnsureStarted(std::string& reason);
  bool Running() const;
  // Closes the browser: asks it, then ends the process after a grace.
  void Stop();
  std::int32_t ProcessId() const;
  std::string ProfileFolder() const;

  // The live page targets, in creation order.
  std::vector<BrowserRef> Pages() const;
  BrowserRef PageByHwnd(std::int32_t hwnd) const;
  // Opens a new page target (starting the browser when needed). The empty
  // page a freshly started browser shows is taken for the first one while
  // nobody has used it, so no empty page stays beside it.
  PageCall CreatePage(const std::string& url, BrowserRef& page_OUT);
  // Closes a page target.
  PageCall ClosePage(const BrowserRef& page);

  // A call on the page's session (attached on first use), or on the browser
  // itself when `page` is null.
  PageCall Call(const BrowserRef& page, std::string_view method, JsonValue params,
                std::int64_t timeout_ms = kBrowserCallWaitMs);
  // Runs `function_declaration` with `args` (an array, each passed by value)
  // in an isolated world of the page's top frame; the function's value comes
  // back by value. Frames are reached from there (window.frames); a thrown
  // SecurityError (a cross-origin frame) maps to kErrAccessDenied with the
  // browser's message.
  PageCall Run(const BrowserRef& page, const std::string& function_declaration, const JsonValue& args,
               std::int64_t timeout_ms = kBrowserCallWaitMs);

  // The running service workers whose script lies under `origin` (as
  // "chrome-extension://<id>/"), and a call on one of them through a session
  // attached for that call alone.
  std::vector<std::string> WorkersUnder(const std::string& origin) const;
  PageCall CallWorker(const std::string& target_id, std::string_view method, JsonValue params,
                      std::int64_t timeout_ms = kBrowserCallWaitMs);

  // True while the reference is a live page of the running browser.
  bool IsLive(const BrowserRef& page) const;

  // One watcher of every event the channel brings (its method, parameters
  // and the session it came on, empty for the browser's own), called after
  // the host has taken what it keeps; null stops watching. Tests watch a
  // page's network requests through it.
  using EventWatcher =
      std::function<void(const std::string& method, const JsonValue& params, const std::string& session)>;
  void WatchEvents(EventWatcher watcher);
  // The browser access layer's own watcher of the events that come on a
  // page's session (a page attached and its domains enabled), with the page
  // they belong to; apart from the watcher above, which tests take.
  using PageEventWatcher =
      std::function<void(const BrowserRef& page, const std::string& method, const JsonValue& params)>;
  void WatchPageEvents(PageEventWatcher watcher);

  struct State;

 private:
  BrowserHost();
  // The browser's untouched empty start page, once; null when there is none.
  BrowserRef TakeStartBlank();
  std::shared_ptr<State> state_;
};

}  // namespace velto::web
