#include "web/ie_objs.h"

#include <algorithm>
#include <functional>

#include "common/system/timeout.h"
#include "common/text/chunk.h"
#include "common/ui/mse.h"
#include "platform/dialog_focus.h"
#include "platform/loop.h"
#include "platform/notice.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "web/ie_access.h"

namespace velto::web {

namespace {

// One member read; the default when it fails.
std::string ReadText(const BrowserRef& browser, std::string_view member) {
  if (!browser) return {};
  PageCall r = IE_Access().Get(browser, member);
  return r.ok() ? r.result.AsString() : std::string();
}

// Sets a member; a failure is passed on.
std::int32_t Put(const BrowserRef& browser, std::string_view member, JsonValue value) {
  return IE_Access().Set(browser, member, value).err;
}

}  // namespace

std::int32_t IE_ListWindows(std::vector<BrowserRef>& list_OUT) {
  std::int32_t result = 1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // 1. The collection and its count; 2. a list of empty slots.
    std::int32_t err = 0;
    std::vector<BrowserRef> all = IE_Access().Windows(err);
    result = static_cast<std::int32_t>(all.size()) + 1;
    list_OUT.assign(all.size() + 1, nullptr);
    std::size_t fill = 0;
    // 3. Every page target with a handle is a browser window.
    for (const BrowserRef& page : all) {
      if (page && page->hwnd != 0 && page->hwnd != -1) list_OUT[fill++] = page;
    }
    // 4. Cut to the windows found.
    if (fill > 0) list_OUT.resize(fill);
    // 5. A window gone during the walk: once more from the start.
    if (err != kErrObjectDisconnected) break;
  }
  return result;
}

void IE_GetForeground(bool& found_OUT, BrowserRef& browser_OUT) {
  found_OUT = false;
  std::vector<BrowserRef> list;
  IE_ListWindows(list);
  std::int32_t index = 0;
  bool found = false;
  IE_FrontWindow(list, found, index);
  if (!found) return;
  found_OUT = true;
  browser_OUT = list[static_cast<std::size_t>(index)];
}

IeFrontState& IE_FrontState() { return runtime::ModuleState<IeFrontState>(); }

void IE_FrontWindow(const std::vector<BrowserRef>& list, bool& found_OUT, std::int32_t& index_OUT) {
  found_OUT = false;
  index_OUT = 0;
  IeFrontState& st = IE_FrontState();
  // 1. Which pages are shown, and which of them have the focus.
  std::vector<std::size_t> shown, focused;
  std::vector<std::int32_t> shown_hwnds;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) continue;
    if (ReadText(list[i], "Document.visibilityState") != "visible") continue;
    shown.push_back(i);
    shown_hwnds.push_back(list[i]->hwnd);
    PageCall f = IE_Access().Get(list[i], "Document.hasFocus");
    if (f.ok() && f.result.IsBool() && f.result.AsBool()) focused.push_back(i);
  }
  const std::vector<std::size_t>& candidates = focused.empty() ? shown : focused;
  auto was_shown = [&](std::int32_t hwnd) {
    return std::find(st.shown.begin(), st.shown.end(), hwnd) != st.shown.end();
  };
  auto pick = [&](const std::function<bool(std::int32_t)>& wanted) {
    for (std::size_t i : candidates) {
      if (wanted(list[i]->hwnd)) {
        found_OUT = true;
        index_OUT = static_cast<std::int32_t>(i);
        return true;
      }
    }
    return false;
  };
  const std::int32_t brought = IE_Access().ForegroundHwnd();
  // 2. Newly shown, then the earlier choice, then Velto's own, then the first.
  if (!candidates.empty()) {
    if (!(st.looked && pick([&](std::int32_t h) { return !was_shown(h); })) &&
        !pick([&](std::int32_t h) { return h == st.front; }) && !pick([&](std::int32_t h) { return h == brought; })) {
      pick([](std::int32_t) { return true; });
    }
  } else if (brought != 0) {
    // 3. Nothing shown: the window Velto brought forward last.
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i] && list[i]->hwnd == brought) {
        found_OUT = true;
        index_OUT = static_cast<std::int32_t>(i);
        break;
      }
    }
  }
  st.looked = true;
  st.shown = std::move(shown_hwnds);
  st.front = found_OUT ? list[static_cast<std::size_t>(index_OUT)]->hwnd : 0;
}

namespace {

bool CreateInstance(bool& created_INOUT, BrowserRef& own_INOUT, BrowserRef& browser_INOUT) {
  // 7. The own reference becomes a new window; the browser argument follows.
  BrowserRef page;
  if (!IE_Access().Create(page).ok() || !page) return false;
  own_INOUT = page;
  browser_INOUT = own_INOUT;
  created_INOUT = true;
  return true;
}

}  // namespace

bool IE_OpenWindow(const std::string& address, bool& created_INOUT, BrowserRef& own_INOUT, bool new_window,
                   bool show_address_bar, BrowserRef& result_OUT, BrowserRef& browser_INOUT,
                   const std::string& full_screen, float height, float width, float top, float left) {
  // 1. A browser that does not answer is replaced by the own window.
  bool fresh = false;
  if (!IE_IsResponding(browser_INOUT)) {
    if (!created_INOUT) {
      if (!CreateInstance(created_INOUT, own_INOUT, browser_INOUT)) return false;
      fresh = true;
    }
    browser_INOUT = own_INOUT;
  }
  // 2. A new window when asked, or when the one at hand still does not
  // answer. A window made in step 1 is new already, also while its page
  // does not answer yet: a second one would stay behind empty beside it.
  if (!fresh && (new_window || !IE_IsResponding(browser_INOUT))) {
    if (!CreateInstance(created_INOUT, own_INOUT, browser_INOUT)) return false;
  }
  // 8. A step failing because the browser ended gets a new window and is tried
  // once more; any other failure ends the operation.
  auto step = [&](const std::function<std::int32_t()>& run) {
    std::int32_t err = run();
    if (err == kErrBrowserGone) {
      if (!CreateInstance(created_INOUT, own_INOUT, browser_INOUT)) return false;
      err = run();
    }
    return err == 0;
  };
  // 3. Offline, the address bar, full screen.
  if (!step([&] { return Put(browser_INOUT, "Offline", JsonValue::Boolean(true)); })) return false;
  if (show_address_bar && !step([&] { return Put(browser_INOUT, "AddressBar", JsonValue::Boolean(true)); })) {
    return false;
  }
  if (!full_screen.empty() &&
      !step([&] { return Put(browser_INOUT, "FullScreen", JsonValue::Boolean(IsTrueTxt(full_screen) != 0)); })) {
    return false;
  }
  // 4. Size and place: a negative value keeps the window's own.
  const std::pair<const char*, float> sizes[] = {{"Height", height}, {"Width", width}, {"Top", top}, {"Left", left}};
  for (const auto& size : sizes) {
    if (size.second < 0) continue;
    if (!step([&] { return Put(browser_INOUT, size.first, JsonValue::Num(size.second)); })) return false;
  }
  // 5. Visible, the address, the focus.
  if (!step([&] { return Put(browser_INOUT, "Visible", JsonValue::Boolean(true)); })) return false;
  if (!step([&] { return IE_Access().Navigate(browser_INOUT, address).err; })) return false;
  IE_Focus(browser_INOUT);
  // 6. The window used.
  result_OUT = browser_INOUT;
  return true;
}

void IE_StartQuitBlank() {
  bool created = false;
  BrowserRef own, result, browser;
  IE_OpenWindow("about:blank", created, own, false, true, result, browser, "", 0, 0, -1, -1);
  if (created && own) IE_Access().Quit(own);
}

bool IE_OpenWindowIfNone() {
  // 1. A window already open is the user's browser.
  std::vector<BrowserRef> list;
  IE_ListWindows(list);
  if (std::any_of(list.begin(), list.end(), [](const BrowserRef& w) { return w != nullptr; })) return true;
  // 2. None: a window of its own, on an empty page.
  bool created = false;
  BrowserRef own, result, browser;
  return IE_OpenWindow("about:blank", created, own, false, true, result, browser, "", -1, -1, -1, -1);
}

bool IE_WaitNotBusy(const BrowserRef& browser, float poll_seconds, float limit_seconds) {
  TO_Rec poll, limit;
  TO_Start(poll_seconds, poll);
  TO_Start(limit_seconds, limit);
  // A pacing timer lets the wait sleep between looks with the loop running.
  bool ticked = false;
  platform::LoopTimer pace([&ticked] { ticked = true; });
  pace.SetInterval(20);
  pace.SetEnabled(true);
  while (true) {
    MSE_DoEvents();
    bool first = false;
    if (TO_IsUpRestart(poll, first)) {
      PageCall r = browser ? IE_Access().Get(browser, "Busy") : PageCall{kErrBrowserGone, {}, {}};
      // A window whose Busy cannot be read counts as not busy.
      if (!r.ok() || !r.result.AsBool()) return true;
    }
    if (TO_IsUp(limit, first)) return false;
    ticked = false;
    platform::RunNestedUntil([&ticked] { return ticked; }, -1);
  }
}

void IE_Focus(const BrowserRef& browser) {
  // A user who turned to one of Velto's windows after a dialog keeps the
  // focus: the browser's window would take it a moment later.
  if (browser && platform::BringForwardAllowed()) IE_Access().Focus(browser);
}

bool IE_IsResponding(const BrowserRef& browser) {
  return browser && IE_Access().Get(browser, "StatusText").ok();
}

bool IE_IsBusy(const BrowserRef& browser, bool default_value) {
  if (!browser) return default_value;
  PageCall r = IE_Access().Get(browser, "Busy");
  return r.ok() && r.result.IsBool() ? r.result.AsBool() : default_value;
}

void IE_SetStatus(const BrowserRef& browser, const std::string& text) {
  // A browser that does not answer (busy, gone, between pages) still lets the
  // user read the text: the notice then shows at the screen's bottom-left.
  if (!browser || !IE_Access().Set(browser, "StatusText", JsonValue::Str(text)).ok()) {
    platform::ShowNotice(text, -1, -1);
    return;
  }
  // The browser has no status line Velto can write: the text shows in a
  // notice at the bottom-left corner of the browser's window, where its own
  // status bubble shows.
  auto number = [&](std::string_view member) {
    PageCall r = IE_Access().Get(browser, member);
    return r.ok() && r.result.IsNumber() ? static_cast<std::int32_t>(r.result.AsNumber()) : -1;
  };
  const std::int32_t left = number("Left"), top = number("Top"), height = number("Height");
  constexpr std::int32_t kInset = 8;
  if (left < 0 || top < 0 || height <= 2 * kInset) {
    platform::ShowNotice(text, -1, -1);
  } else {
    platform::ShowNotice(text, left + kInset, top + height - kInset);
  }
}

std::string IE_CurURL(const BrowserRef& browser) {
  std::string url = ReadText(browser, "LocationURL");
  if (url.empty()) url = ReadText(browser, "Document.location.href");
  return url;
}

std::string IE_DocHref(const BrowserRef& browser) { return ReadText(browser, "Document.location.href"); }
std::string IE_SelType(const BrowserRef& browser) { return ReadText(browser, "Document.Selection.Type"); }

std::string IE_ObjHref(const BrowserRef& browser, const std::vector<std::int32_t>& frame_path) {
  if (!browser) return {};
  PageCall r = IE_Access().FrameGet(browser, frame_path, "location.href");
  return r.ok() ? r.result.AsString() : std::string();
}

std::string IE_FullName(const BrowserRef& browser, const std::string& default_text) {
  if (!browser) return default_text;
  PageCall r = IE_Access().Get(browser, "FullName");
  return r.ok() ? r.result.AsString() : default_text;
}

void IE_NormFileURL(std::string& address_INOUT) {
  if (address_INOUT.size() >= 7 && runtime::TextEquals(std::string_view(address_INOUT).substr(0, 7), "file://") &&
      (address_INOUT.size() < 8 || address_INOUT[7] != '/')) {
    address_INOUT.insert(7, "/");
  }
}

}  // namespace velto::web
