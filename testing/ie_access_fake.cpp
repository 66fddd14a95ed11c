/*
 * Answers the browser interface from windows held in memory, so that code which drives a browser
 * can run without one. A page call is first logged in `calls`, then Failure turns the active
 * switch or a closed page into an error, Find looks up the window, and the answer comes from its
 * members or elements. Caller and window share one BrowserPage, which can outlive the window; its
 * `alive` flag tells holders of the reference that the window was closed. Frames are kept apart
 * from the windows, in one map that serves all pages.
 */
#include "testing/ie_access_fake.h"

namespace velto::web {

// The handle and the id carry the same number, since the id is made before the counter moves on;
// numbers are not used again after a close. Get answers the members preset here, and a name
// outside them is an error until Set or SetShown adds it.
BrowserRef FakeIeAccess::AddWindow(const std::string& url, const std::string& title) {
  Window w;
  w.page = std::make_shared<BrowserPage>();
  w.page->target_id = "fake-" + std::to_string(next_hwnd_);
  w.page->hwnd = next_hwnd_++;
  w.page->url = url;
  w.page->title = title;
  w.members["Busy"] = JsonValue::Boolean(false);
  w.members["ReadyState"] = JsonValue::Num(4);
  w.members["StatusText"] = JsonValue::Str("");
  w.members["FullName"] = JsonValue::Str("Z:\\usr\\bin\\chromium");
  w.members["LocationURL"] = JsonValue::Str(url);
  w.members["LocationName"] = JsonValue::Str(title);
  w.members["Document.location.href"] = JsonValue::Str(url);
  w.members["Document.Selection.Type"] = JsonValue::Str("None");
  w.members["Document.Selection.createRange.htmlText"] = JsonValue::Str("");
  for (const char* m : {"Top", "Left"}) w.members[m] = JsonValue::Num(0);
  w.members["Width"] = JsonValue::Num(800);
  w.members["Height"] = JsonValue::Num(600);
  for (const char* m : {"Visible", "AddressBar", "MenuBar", "ToolBar", "StatusBar"}) w.members[m] = JsonValue::Boolean(true);
  for (const char* m : {"Offline", "FullScreen", "TheaterMode"}) w.members[m] = JsonValue::Boolean(false);
  windows.push_back(std::move(w));
  // `w` has been moved from, so the page is read back from the stored window.
  return windows.back().page;
}

void FakeIeAccess::SetShown(const BrowserRef& page, bool shown, bool focused) {
  if (Window* w = Find(page)) {
    w->members["Document.visibilityState"] = JsonValue::Str(shown ? "visible" : "hidden");
    // Focus counts only together with shown: shown false and focused true still records false.
    w->members["Document.hasFocus"] = JsonValue::Boolean(shown && focused);
  }
}

void FakeIeAccess::CloseWindow(const BrowserRef& page) {
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    if (it->page == page) {
      // Marked before the erase, because `page` may be a reference to the very member of the
      // window being erased. The erase also ends the iterator, hence the return straight after it.
      page->alive = false;
      windows.erase(it);
      return;
    }
  }
}

// Compares page identity, not address, so two windows on the same address stay distinct. The
// pointer leads into the vector and holds only until a window is added or closed.
FakeIeAccess::Window* FakeIeAccess::Find(const BrowserRef& page) {
  for (Window& w : windows) {
    if (w.page == page) return &w;
  }
  return nullptr;
}

bool FakeIeAccess::IsLive(const BrowserRef& page) {
  // Of the switches only kDead ends a page's life; a hung, denied or disconnected page is still
  // live although its calls fail.
  return switch_ != Switch::kDead && page && page->alive && Find(page) != nullptr;
}

// A switch outranks the state of the page: under kHung even a closed page answers kErrBrowserHung.
// With kNone and an open page the result stays default, which the callers take as success.
PageCall FakeIeAccess::Failure(const BrowserRef& page) const {
  PageCall f;
  switch (switch_) {
    case Switch::kNone:
      if (!page || !page->alive) f = {kErrBrowserGone, "the page is closed", {}};
      break;
    case Switch::kDisconnected: f = {kErrObjectDisconnected, "the object has disconnected", {}}; break;
    case Switch::kDead: f = {kErrBrowserGone, "the browser is not running", {}}; break;
    case Switch::kHung: f = {kErrBrowserHung, "the page does not answer", {}}; break;
    case Switch::kDenied: f = {kErrAccessDenied, "Blocked a frame from accessing a cross-origin frame.", {}}; break;
  }
  return f;
}

std::vector<BrowserRef> FakeIeAccess::Windows(std::int32_t& err_OUT) {
  calls.push_back("Windows");
  err_OUT = 0;
  // A disconnected browser sets the error and still returns the list, while a dead one returns an
  // empty list with no error.
  if (switch_ == Switch::kDisconnected) err_OUT = kErrObjectDisconnected;
  if (switch_ == Switch::kDead) return {};
  std::vector<BrowserRef> out;
  for (const Window& w : windows) out.push_back(w.page);
  return out;
}

PageCall FakeIeAccess::Create(BrowserRef& page_OUT) {
  calls.push_back("Create");
  // Reset first, so a failed call leaves the caller with a null page.
  page_OUT = nullptr;
  if (switch_ == Switch::kDead) return PageCall{kErrBrowserGone, "the browser cannot start", {}};
  page_OUT = AddWindow("about:blank", "about:blank");
  return {};
}

PageCall FakeIeAccess::Quit(const BrowserRef& page) {
  calls.push_back("Quit");
  // A second Quit of the same page fails here, since the first one cleared `alive`.
  PageCall f = Failure(page);
  if (!f.ok()) return f;
  CloseWindow(page);
  return {};
}

PageCall FakeIeAccess::Get(const BrowserRef& page, std::string_view member) {
  calls.push_back("Get " + std::string(member));
  PageCall f = Failure(page);
  if (!f.ok()) return f;
  Window* w = Find(page);
  // Catches a page that is still marked alive but has no entry in `windows`, as when a test edits
  // that public list itself.
  if (!w) return PageCall{kErrBrowserGone, "the page is closed", {}};
  if (member == "hWnd") return PageCall{0, {}, JsonValue::Num(page->hwnd)};
  auto it = w->members.find(member);
  if (it == w->members.end()) return PageCall{runtime::kErrPropertyNotSupported, "no such member", {}};
  return PageCall{0, {}, it->second};
}

PageCall FakeIeAccess::Set(const BrowserRef& page, std::string_view member, const JsonValue& value) {
  calls.push_back("Set " + std::string(member));
  PageCall f = Failure(page);
  if (!f.ok()) return f;
  Window* w = Find(page);
  if (!w) return PageCall{kErrBrowserGone, "the page is closed", {}};
  // An unknown name is added rather than refused, so a later Get finds it.
  w->members[std::string(member)] = value;
  if (member == "StatusText") page->status_text = value.AsString();
  return {};
}

PageCall FakeIeAccess::Navigate(const BrowserRef& page, const std::string& url) {
  calls.push_back("Navigate " + url);
  PageCall f = Failure(page);
  if (!f.ok()) return f;
  Window* w = Find(page);
  if (!w) return PageCall{kErrBrowserGone, "the page is closed", {}};
  // The address is held on the page and in two members, and all three must change together. Title
  // and loading state stay as they were.
  page->url = url;
  w->members["LocationURL"] = JsonValue::Str(url);
  w->members["Document.location.href"] = JsonValue::Str(url);
  return {};
}

PageCall FakeIeAccess::Focus(const BrowserRef& page) {
  calls.push_back("Focus");
  PageCall f = Failure(page);
  if (!f.ok()) return f;
  // Only the foreground handle moves; "Document.hasFocus" is changed by SetShown.
  foreground_ = page->hwnd;
  return {};
}

PageCall FakeIeAccess::Elements(const BrowserRef& page) {
  calls.push_back("Elements");
  PageCall f = Failure(page);
  if (!f.ok()) return f;
  Window* w = Find(page);
  if (!w) return PageCall{kErrBrowserGone, "the page is closed", {}};
  JsonValue all = JsonValue::MakeArray();
  // The order is kept, so a position in this array is the index SetElement takes.
  for (const JsonValue& e : w->elements) all.Push(e);
  return PageCall{0, {}, all};
}

PageCall FakeIeAccess::SetElement(const BrowserRef& page, std::int32_t index, std::string_view member,
                                  const JsonValue& value) {
  calls.push_back("SetElement " + std::to_string(index) + " " + std::string(member));
  PageCall f = Failure(page);
  if (!f.ok()) return f;
  Window* w = Find(page);
  if (!w) return PageCall{kErrBrowserGone, "the page is closed", {}};
  // Negative values are ruled out before the cast, which would turn -1 into a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= w->elements.size()) {
    return PageCall{kErrObjectDisconnected, "no such element", {}};
  }
  JsonValue& e = w->elements[static_cast<std::size_t>(index)];
  // A field marked read-only refuses every value.
  if (e.Get("ReadOnly").AsBool()) return PageCall{runtime::kErrPropertyNotSupported, "read-only", {}};
  // Comes after the read-only test, so a form marked ReadOnly cannot be submitted either. The
  // value passed in is not used.
  if (member == "submit") {
    // Submitting is recorded as the element's "submitted" member.
    if (e.Get("tagname").AsString() != "FORM") return PageCall{runtime::kErrPropertyNotSupported, "not a form", {}};
    e.Set("submitted", JsonValue::Boolean(true));
    return {};
  }
  e.Set(std::string(member), value);
  return {};
}

PageCall FakeIeAccess::FrameGet(const BrowserRef& page, const std::vector<std::int32_t>& path,
                                std::string_view member) {
  calls.push_back("FrameGet " + std::string(member));
  PageCall f = Failure(page);
  if (!f.ok()) return f;
  std::string key;
  // The path {0, 1} becomes "0.1": the first number gets no dot. An empty path gives an empty key.
  for (std::int32_t i : path) key += (key.empty() ? "" : ".") + std::to_string(i);
  // Passing this on to Get logs a second call, "Get Document.location.href", after the FrameGet
  // entry.
  if (key.empty() && member == "location.href") return Get(page, "Document.location.href");
  auto it = frames.find(key);
  if (it == frames.end()) {
    // A frame nobody set up reports no child frames, so a walk down the frames ends there without
    // an error; other members fail.
    if (member == "Frames.length") return PageCall{0, {}, JsonValue::Num(0)};
    return PageCall{kErrObjectDisconnected, "no such frame", {}};
  }
  // Tested before the member lookup, so a denied frame refuses "Frames.length" too.
  if (it->second.Get("Denied").AsBool()) return PageCall{kErrAccessDenied, "Blocked a frame from accessing a cross-origin frame.", {}};
  if (!it->second.Has(std::string(member))) {
    if (member == "Frames.length") return PageCall{0, {}, JsonValue::Num(0)};
    return PageCall{runtime::kErrPropertyNotSupported, "no such member", {}};
  }
  return PageCall{0, {}, it->second.Get(member)};
}

void FakeIeAccess::AddElement(const BrowserRef& page, const std::vector<std::pair<std::string, JsonValue>>& members) {
  Window* w = Find(page);
  // A page without a window is passed over silently, and nothing is logged.
  if (!w) return;
  JsonValue e = JsonValue::MakeObject();
  for (const auto& [name, value] : members) e.Set(name, value);
  w->elements.push_back(std::move(e));
}

}  // namespace velto::web
