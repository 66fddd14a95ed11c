// The real browser behind the window accessors: each member maps onto the
// debugging protocol (page targets, target info, isolated-world reads,
// window bounds); members with no counterpart keep their value.
#include <cmath>
#include <map>

#include "platform/loop.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "web/ie_access.h"

namespace velto::web {
namespace {

// How long a page may take to say whether it is in front.
constexpr std::int64_t kFrontReadWaitMs = 3000;

JsonValue Obj() { return JsonValue::MakeObject(); }
JsonValue NoArgs() { return JsonValue::MakeArray(); }

// Reads of the document, run in an isolated world of the top frame.
const std::map<std::string_view, const char*>& DocumentReads() {
  static const std::map<std::string_view, const char*> reads{
      {"Document.location.href", "function(){return String(document.location.href)}"},
      // A selection with a range is "Text", anything else "None".
      {"Document.Selection.Type",
       "function(){var s=document.getSelection();return s&&s.rangeCount>0&&!s.isCollapsed?'Text':'None'}"},
      {"Document.Selection.createRange.htmlText",
       "function(){var s=document.getSelection();if(!s||s.rangeCount==0)return '';"
       "var d=document.createElement('div');for(var i=0;i<s.rangeCount;i++)"
       "d.appendChild(s.getRangeAt(i).cloneContents());return d.innerHTML}"},
      // Whether the page is its window's active tab, and whether it has the
      // keyboard focus (its window is the focused one and the focus is not
      // in the address bar).
      {"Document.visibilityState", "function(){return document.visibilityState}"},
      {"Document.hasFocus", "function(){return document.hasFocus()}"},
      {"ReadyState", "function(){return document.readyState}"},
      {"Busy", "function(){return document.readyState}"},
      {"StatusText", "function(){return 0}"},
  };
  return reads;
}

class ChromiumAccess : public IeAccess {
 public:
  std::vector<BrowserRef> Windows(std::int32_t& err_OUT) override {
    err_OUT = 0;
    // Listing never starts the browser.
    return BrowserHost::Get().Pages();
  }

  std::int32_t ForegroundHwnd() override {
    // The page Velto brought forward last, while it lives; the page the user
    // has in front is found from the pages themselves (IE_FrontWindow).
    BrowserRef p = BrowserHost::Get().PageByHwnd(foreground_);
    return p ? p->hwnd : 0;
  }

  PageCall Create(BrowserRef& page_OUT) override {
    PageCall r = BrowserHost::Get().CreatePage("about:blank", page_OUT);
    if (r.ok() && page_OUT) foreground_ = page_OUT->hwnd;
    return r;
  }

  PageCall Quit(const BrowserRef& page) override { return BrowserHost::Get().ClosePage(page); }

  bool IsLive(const BrowserRef& page) override { return BrowserHost::Get().IsLive(page); }

  PageCall Get(const BrowserRef& page, std::string_view member) override {
    BrowserHost& host = BrowserHost::Get();
    if (!host.IsLive(page)) return PageCall{kErrBrowserGone, "the page is closed", {}};
    if (member == "hWnd") return PageCall{0, {}, JsonValue::Num(page->hwnd)};
    if (member == "FullName") return PageCall{0, {}, JsonValue::Str(runtime::ToWindows(host.Launch().program))};
    if (const bool* kept = Kept(page, member)) return PageCall{0, {}, JsonValue::Boolean(*kept)};
    // Address and title: the target's own, readable also while its page spins.
    if (member == "LocationURL" || member == "LocationName") {
      JsonValue p = Obj();
      p.Set("targetId", JsonValue::Str(page->target_id));
      PageCall r = host.Call(nullptr, "Target.getTargetInfo", p);
      if (!r.ok()) return Gone(page, r);
      const JsonValue& info = r.result.Get("targetInfo");
      return PageCall{0, {}, info.Get(member == "LocationURL" ? "url" : "title")};
    }
    if (member == "Top" || member == "Left" || member == "Width" || member == "Height") {
      PageCall r = WindowOf(page);
      if (!r.ok()) return r;
      const char* key = member == "Top" ? "top" : member == "Left" ? "left" : member == "Width" ? "width" : "height";
      return PageCall{0, {}, r.result.Get("bounds").Get(key)};
    }
    auto read = DocumentReads().find(member);
    if (read == DocumentReads().end()) return PageCall{runtime::kErrPropertyNotSupported, "no such member", {}};
    // Asking a page whether it is in front waits less than a page read: a
    // page that does not answer is not the one the user looks at.
    const bool front_read = member == "Document.visibilityState" || member == "Document.hasFocus";
    PageCall r = host.Run(page, read->second, NoArgs(), front_read ? kFrontReadWaitMs : kBrowserCallWaitMs);
    if (!r.ok()) return r;
    if (member == "Busy") r.result = JsonValue::Boolean(r.result.AsString() != "complete");
    if (member == "ReadyState") {
      const std::string& s = r.result.AsString();
      r.result = JsonValue::Num(s == "complete" ? 4 : s == "interactive" ? 3 : 1);
    }
    // The status text is kept here; the read above only shows the page answers.
    if (member == "StatusText") r.result = JsonValue::Str(page->status_text);
    return r;
  }

  PageCall Set(const BrowserRef& page, std::string_view member, const JsonValue& value) override {
    BrowserHost& host = BrowserHost::Get();
    if (!host.IsLive(page)) return PageCall{kErrBrowserGone, "the page is closed", {}};
    if (member == "StatusText") {
      // Kept per window for the toolbar's status line; never written into
      // the page. The write fails as the read would while the page hangs.
      PageCall r = Get(page, "StatusText");
      if (!r.ok()) return r;
      page->status_text = value.AsString();
      return {};
    }
    // The browser bar has no counterpart: showing it does nothing.
    if (member == "ShowBrowserBar") return {};
    if (member == "ScrollPage") return PressPageKey(page, value.AsNumber() < 0);
    if (bool* kept = Kept(page, member)) {
      *kept = value.AsBool();
      // Going online takes effect at once; going offline with the next page.
      if (member == "Offline" && !*kept) return Emulate(page, false);
      if (member == "FullScreen") return SetBounds(page, "windowState", JsonValue::Str(*kept ? "fullscreen" : "normal"));
      return {};
    }
    if (member == "Top" || member == "Left" || member == "Width" || member == "Height") {
      const char* key = member == "Top" ? "top" : member == "Left" ? "left" : member == "Width" ? "width" : "height";
      return SetBounds(page, key, value);
    }
    return PageCall{runtime::kErrPropertyNotSupported, "no such member", {}};
  }

  PageCall Navigate(const BrowserRef& page, const std::string& url) override {
    BrowserHost& host = BrowserHost::Get();
    // Neither read from nor written to the cache.
    JsonValue cache = Obj();
    cache.Set("cacheDisabled", JsonValue::Boolean(true));
    PageCall r = host.Call(page, "Network.setCacheDisabled", cache);
    if (!r.ok()) return r;
    r = Emulate(page, page->offline && !IsWebAddress(url));
    if (!r.ok()) return r;
    page->own_navigation = url;
    JsonValue nav = Obj();
    nav.Set("url", JsonValue::Str(url));
    r = host.Call(page, "Page.navigate", nav);
    if (r.ok() && r.result.Has("errorText") && !r.result.Get("errorText").AsString().empty()) {
      // A navigation the browser refused (a bad address) is reported, not
      // raised: the window then shows its error page.
      r.message = r.result.Get("errorText").AsString();
    }
    return r;
  }

  PageCall Elements(const BrowserRef& page) override {
    // One read walks the whole collection; a member an element lacks is
    // left out, as a member that cannot be read. An empty text is left out
    // too (it reads back as the same empty text), which keeps the answer for
    // a page of many thousand links small.
    static const char* kRead =
        "function(){var known={text:1,password:1,checkbox:1,radio:1,submit:1,reset:1,file:1,hidden:1,"
        "image:1,button:1};var all=document.all,out=[];"
        "for(var i=0;i<all.length;i++){var e=all[i],r={};var t=e.type;"
        "if(typeof t==='string'&&t!==''){if(e.tagName==='INPUT'&&!known[t])t='text';r.Type=t;}"
        "if(typeof e.className==='string'&&e.className!=='')r.ClassName=e.className;"
        "if(typeof e.name==='string'&&e.name!=='')r.Name=e.name;"
        "if(typeof e.value==='string'&&e.value!=='')r.Value=e.value;"
        "if(typeof e.checked==='boolean')r.CHECKED=e.checked;"
        "r.tagname=e.tagName;"
        "if(e.tagName==='FORM')r.Action=e.getAttribute('action')||'';"
        "out.push(r);}return out;}";
    return BrowserHost::Get().Run(page, kRead, NoArgs());
  }

  PageCall FrameGet(const BrowserRef& page, const std::vector<std::int32_t>& path,
                    std::string_view member) override {
    // The walk goes through window.frames; touching the document of a frame
    // of another origin throws the browser's SecurityError. Document members
    // take their DOM spellings; one the browser lacks (or has only as a
    // method, as body.scroll) throws and is unreadable. The cookie is not among them: it never leaves the page.
    static const char* kRead =
        "function(path,m){var w=window;for(var k=0;k<path.length;k++){w=w.frames[path[k]];"
        "if(!w)throw new Error('no such frame');}"
        "var d=w.document;"
        "if(m==='Name')return String(w.name);"
        "if(m==='Frames.length')return w.frames.length;"
        "if(m==='location.href')return String(d.location.href);"
        "if(m==='outerHTML')return d.documentElement?d.documentElement.outerHTML:'';"
        "if(m==='FirstFrameSrc'){var f=d.getElementsByTagName('frame')[0];"
        "return f&&f.hasAttribute('src')?String(f.getAttribute('src')):'';}"
        "var s=w.getSelection();"
        "if(m==='Selection.Type')return s&&s.rangeCount>0&&!s.isCollapsed?'Text':'None';"
        "if(m==='Selection.htmlText'){var x=d.createElement('div');"
        "for(var i=0;s&&i<s.rangeCount;i++)x.appendChild(s.getRangeAt(i).cloneContents());return x.innerHTML;}"
        "var b=d.body,map={Title:[d,'title'],referrer:[d,'referrer'],lastmodified:[d,'lastModified'],"
        "Charset:[d,'characterSet'],defaultcharset:[d,'defaultCharset'],domain:[d,'domain'],"
        "alinkcolor:[d,'alinkColor'],vlinkcolor:[d,'vlinkColor'],bgcolor:[d,'bgColor'],fgcolor:[d,'fgColor'],"
        "'body.alink':[b,'aLink'],'body.vlink':[b,'vLink'],'body.topmargin':[b,'topMargin'],"
        "'body.bottommargin':[b,'bottomMargin'],'body.LeftMargin':[b,'leftMargin'],"
        "'body.rightmargin':[b,'rightMargin'],'body.lang':[b,'lang'],'body.nowrap':[b,'noWrap'],"
        "'body.Scroll':[b,'scroll']};"
        "var e=Object.prototype.hasOwnProperty.call(map,m)?map[m]:null;"
        "if(!e||!e[0]||!(e[1] in e[0]))throw new Error('unreadable member '+m);"
        "var v=e[0][e[1]];if(typeof v==='function'||typeof v==='object')throw new Error('unreadable member '+m);"
        "return v;}";
    JsonValue indexes = JsonValue::MakeArray();
    for (std::int32_t i : path) indexes.Push(JsonValue::Num(i));
    JsonValue args = JsonValue::MakeArray();
    args.Push(indexes);
    args.Push(JsonValue::Str(std::string(member)));
    PageCall r = BrowserHost::Get().Run(page, kRead, args);
    if (r.err == runtime::kErrPropertyNotSupported && r.message.find("no such frame") != std::string::npos) {
      r.err = kErrObjectDisconnected;
    }
    return r;
  }

  PageCall SetElement(const BrowserRef& page, std::int32_t index, std::string_view member,
                      const JsonValue& value) override {
    // The value goes in as an argument; a field that does not keep it (a
    // list without that option) fails. Text areas keep line breaks as LF.
    static const char* kSet =
        "function(i,m,v){var e=document.all[i];if(!e)throw new Error('no element');"
        "if(m==='submit'){if(e.tagName!=='FORM')throw new Error('not a form');"
        "HTMLFormElement.prototype.submit.call(e);return true;}"
        "if(m==='CHECKED'){if(typeof e.checked!=='boolean')throw new Error('not a check box');e.checked=!!v;}"
        "else{if(typeof e.value!=='string')throw new Error('no value');e.value=String(v);"
        "var n=function(x){return x.replace(/\\r\\n?/g,'\\n')};"
        "if(n(e.value)!==n(String(v)))throw new Error('value refused');}return true;}";
    JsonValue args = JsonValue::MakeArray();
    args.Push(JsonValue::Num(index));
    args.Push(JsonValue::Str(std::string(member)));
    args.Push(value);
    return BrowserHost::Get().Run(page, kSet, args);
  }

  PageCall Focus(const BrowserRef& page) override {
    PageCall r = BrowserHost::Get().Call(page, "Page.bringToFront", Obj());
    if (r.ok()) foreground_ = page->hwnd;
    return r;
  }

 private:
  static bool* Kept(const BrowserRef& page, std::string_view member) {
    if (member == "AddressBar") return &page->address_bar;
    if (member == "MenuBar") return &page->menu_bar;
    if (member == "ToolBar") return &page->tool_bar;
    if (member == "StatusBar") return &page->status_bar;
    if (member == "TheaterMode") return &page->theater_mode;
    if (member == "Offline") return &page->offline;
    if (member == "Visible") return &page->visible;
    if (member == "FullScreen") return &page->full_screen;
    return nullptr;
  }

  // Offline windows: a local page Velto shows there (a cached file, an index
  // page) fetches nothing from the network, nor does any page the user
  // follows from it. A web address Velto itself shows there loads online:
  // some of its windows show web pages on purpose (the error-report form,
  // the online version of a page).
  static bool IsWebAddress(const std::string& url) {
    const std::string lower = runtime::LCase(url.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
  }
  static PageCall Emulate(const BrowserRef& page, bool offline) {
    // The emulation holds only while the page's network domain is on; the
    // page's navigations are watched while it holds (UserNavigation).
    PageCall on = BrowserHost::Get().Call(page, "Network.enable", Obj());
    if (!on.ok()) return on;
    if (offline) {
      on = BrowserHost::Get().Call(page, "Page.enable", Obj());
      if (!on.ok()) return on;
      WatchNavigations();
    }
    JsonValue net = Obj();
    net.Set("offline", JsonValue::Boolean(offline));
    net.Set("latency", JsonValue::Num(0));
    net.Set("downloadThroughput", JsonValue::Num(-1));
    net.Set("uploadThroughput", JsonValue::Num(-1));
    PageCall r = BrowserHost::Get().Call(page, "Network.emulateNetworkConditions", net);
    if (r.ok()) page->network_offline = offline;
    return r;
  }

  // An offline window keeps its network off for what Velto shows there and
  // for what the page itself follows (a link, a form, a script); an address
  // the user gives the window (typed, a bookmark, back and forward) is the
  // user's own choice and loads online: the network comes back and that
  // navigation starts again (its first try already failed offline).
  static void WatchNavigations() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    BrowserHost::Get().WatchPageEvents([](const BrowserRef& page, const std::string& method, const JsonValue& p) {
      // Only the top frame, whose id is the page target's own.
      if (p.Get("frameId").AsString() != page->target_id) return;
      const std::string& url = p.Get("url").AsString();
      if (method == "Page.frameRequestedNavigation") {
        page->followed = url;
        return;
      }
      if (method != "Page.frameStartedNavigating" || !page->network_offline) return;
      const bool own = url == page->own_navigation, followed = url == page->followed;
      page->own_navigation.clear();
      page->followed.clear();
      if (own || followed || !IsWebAddress(url)) return;
      // Not from inside the event: the calls wait for their answers.
      platform::RunOnLoop([page, url] {
        if (!BrowserHost::Get().IsLive(page) || !page->network_offline) return;
        if (!Emulate(page, false).ok()) return;
        JsonValue nav = Obj();
        nav.Set("url", JsonValue::Str(url));
        BrowserHost::Get().Call(page, "Page.navigate", nav);
      });
    });
  }

  // Page Up or Page Down pressed in the page, as the user would press it:
  // the page scrolls as it does for the key, and no script runs for it.
  static PageCall PressPageKey(const BrowserRef& page, bool up) {
    const char* name = up ? "PageUp" : "PageDown";
    for (const char* type : {"rawKeyDown", "keyUp"}) {
      JsonValue key = Obj();
      key.Set("type", JsonValue::Str(type));
      key.Set("key", JsonValue::Str(name));
      key.Set("code", JsonValue::Str(name));
      key.Set("windowsVirtualKeyCode", JsonValue::Num(up ? 33 : 34));
      PageCall r = BrowserHost::Get().Call(page, "Input.dispatchKeyEvent", key);
      if (!r.ok()) return Gone(page, r);
    }
    return {};
  }

  static PageCall Gone(const BrowserRef& page, PageCall r) {
    // The browser's own call failed for this target: the target went away.
    if (r.err != kErrBrowserGone && r.err != kErrBrowserHung && !BrowserHost::Get().IsLive(page)) {
      r.err = kErrObjectDisconnected;
    }
    return r;
  }

  static PageCall WindowOf(const BrowserRef& page) {
    JsonValue p = Obj();
    p.Set("targetId", JsonValue::Str(page->target_id));
    PageCall r = BrowserHost::Get().Call(nullptr, "Browser.getWindowForTarget", p);
    return r.ok() ? r : Gone(page, r);
  }

  static PageCall SetBounds(const BrowserRef& page, const char* key, const JsonValue& value) {
    PageCall w = WindowOf(page);
    if (!w.ok()) return w;
    JsonValue bounds = Obj();
    // The browser refuses a size or place together with a window state.
    if (std::string_view(key) != "windowState" && w.result.Get("bounds").Get("windowState").AsString() != "normal") {
      JsonValue normal = Obj();
      normal.Set("windowId", w.result.Get("windowId"));
      JsonValue state = Obj();
      state.Set("windowState", JsonValue::Str("normal"));
      normal.Set("bounds", state);
      BrowserHost::Get().Call(nullptr, "Browser.setWindowBounds", normal);
    }
    // Sizes and places are whole pixels to the browser, which refuses a
    // fraction; callers work them out as Singles (80 % of the work area).
    bounds.Set(key, value.IsNumber() ? JsonValue::Num(std::round(value.AsNumber())) : value);
    JsonValue p = Obj();
    p.Set("windowId", w.result.Get("windowId"));
    p.Set("bounds", bounds);
    PageCall r = BrowserHost::Get().Call(nullptr, "Browser.setWindowBounds", p);
    return r.ok() ? r : Gone(page, r);
  }


  std::int32_t foreground_ = 0;
};

IeAccess* g_access = nullptr;

}  // namespace

IeAccess& IE_ChromiumAccess() {
  static auto* access = new ChromiumAccess();
  return *access;
}

IeAccess& IE_Access() { return g_access ? *g_access : IE_ChromiumAccess(); }
void IE_SetAccess(IeAccess* access) { g_access = access; }

}  // namespace velto::web
