#include "web/browser_host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "runtime/filesys.h"
#include "runtime/paths.h"
#include "web/devtools_pipe.h"
#include "web/key_commands.h"
#include "web/key_guard.h"

namespace velto::web {

namespace {

// Writes one record to the error log without a box.
void LogBrowser(std::int32_t number, const std::string& text) {
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string proc = "BrowserHost";
  std::string extra = text;
  ErrorHandler(number, nullptr, proc, extra);
}

std::string ReadCmdline(std::int32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Binds the owned keys to the extension's spare commands in the profile's
// settings ("Default/Preferences"), read and written while no browser runs
// on the profile. A failure is logged and the browser starts all the same:
// only the keys the browser keeps for itself are then not held back.
void BindOwnedKeyCommands(const std::string& profile, const std::string& extension_id,
                          const std::vector<std::string>& keys) {
  const std::string folder = profile + "/Default";
  const std::string path = folder + "/Preferences";
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string before = text;
  std::size_t left_out = 0;
  std::string reason;
  if (!KeyCommandsIntoPrefs(text, keys, extension_id, left_out, reason)) {
    LogBrowser(kErrBrowserGone, "the browser may act on keys Velto owns: " + reason);
    return;
  }
  if (left_out > 0) {
    LogBrowser(kErrBrowserGone, std::to_string(left_out) + " keys Velto owns have no spare command of the extension: "
                                "the browser may act on them as well");
  }
  if (text == before) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  int err = 0;
  if (ec || !runtime::WriteWholeNative(path, text, err)) {
    LogBrowser(kErrBrowserGone, "the browser may act on keys Velto owns: cannot write " + path);
  }
}

// The errors of a call on a page session that say the target went away.
bool TargetGoneMessage(const std::string& m) {
  return m.find("No target") != std::string::npos || m.find("No session") != std::string::npos ||
         m.find("Session with given id not found") != std::string::npos ||
         m.find("Target closed") != std::string::npos || m.find("Inspected target navigated or closed") != std::string::npos ||
         m.find("Cannot find context") != std::string::npos;
}

}  // namespace

// The pause before a storage call is asked again.
constexpr std::int64_t kExtensionRetryMs = 250;

struct BrowserHost::State {
  BrowserLaunch launch;
  std::unique_ptr<DevToolsPipe> pipe;
  std::int32_t pid = 0;
  std::uint64_t generation = 0;
  std::int32_t next_hwnd = kBrowserFirstHwnd;
  std::vector<BrowserRef> pages;  // creation order
  // The empty page the browser opened at its start, until Velto's first new
  // page takes its place (empty: none left). The browser may announce that
  // page only after its first answer: until Velto asks for a page, the first
  // page that appears empty is taken for it.
  std::string start_blank;
  bool start_blank_open = false;
  // The key guard every page gets (web/key_guard.h); empty: none.
  std::string guard_script;
  // Whether the browser attaches every new page itself and holds it until
  // its guard is in (set at the start when a guard is to be installed).
  bool auto_attach = false;
  std::map<std::string, std::string> workers;  // service worker target id -> its script's address
  EventWatcher watcher;
  PageEventWatcher page_watcher;
  int owner_lock = -1;  // the profile's owner lock while this process holds it

  // Takes the profile's owner lock (kept until Stop). False when another
  // live process holds it: that process's browser runs on the profile, and a
  // second browser there would hand itself over to the first and quit.
  bool TakeOwnerLock(const std::string& path, std::string& reason_OUT) {
    if (owner_lock >= 0) return true;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      reason_OUT = "cannot open the browser profile's lock " + path;
      return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      reason_OUT = "the browser profile is in use by another Velto process (" + path + ")";
      return false;
    }
    owner_lock = fd;
    return true;
  }
  void ReleaseOwnerLock() {
    if (owner_lock < 0) return;
    ::close(owner_lock);  // closing the only descriptor releases the lock
    owner_lock = -1;
  }

  // The target of a running service worker whose script lies under `origin`;
  // empty when none runs.
  std::string WorkerUnder(const std::string& origin) const {
    for (const auto& [id, url] : workers) {
      if (url.rfind(origin, 0) == 0) return id;
    }
    return std::string();
  }

  void Ended();
  bool Attach(const BrowserRef& page, std::int64_t timeout_ms, PageCall& failed_OUT);
  CallResult AttachSession(const std::string& target_id, std::int64_t timeout_ms);
  void Detach(const std::string& session, std::int64_t timeout_ms);
  void InstallGuard(const BrowserRef& page, std::int64_t timeout_ms, bool resume = false);
  void Adopt(const JsonValue& params);
  void ApplyExtension(const BrowserExtension& ext);
  std::string WaitForWorker(const std::string& id);
  bool SetExtensionStorage(const std::string& id, const JsonValue& values, std::string& reason_OUT);
  CallResult CallOnTarget(const std::string& target_id, std::string_view method, JsonValue params,
                          std::int64_t timeout_ms);
  void OnEvent(const std::string& method, const JsonValue& params, const std::string& session);
  BrowserRef Find(const std::string& target_id) const {
    for (const BrowserRef& p : pages) {
      if (p->target_id == target_id) return p;
    }
    return nullptr;
  }
  void Track(const JsonValue& info) {
    if (info.Get("type").AsString() == "service_worker") {
      workers[info.Get("targetId").AsString()] = info.Get("url").AsString();
      return;
    }
    if (info.Get("type").AsString() != "page") return;
    const std::string& id = info.Get("targetId").AsString();
    BrowserRef page = Find(id);
    const bool first = !page && pages.empty();
    if (!page) {
      page = std::make_shared<BrowserPage>();
      page->target_id = id;
      page->hwnd = next_hwnd++;
      page->generation = generation;
      pages.push_back(page);
    }
    page->url = info.Get("url").AsString();
    page->title = info.Get("title").AsString();
    if (first && start_blank_open && start_blank.empty() && IsEmptyPage(*page)) start_blank = id;
  }
  // The browser's own start page before and after its empty document
  // commits.
  static bool IsEmptyPage(const BrowserPage& page) { return page.url.empty() || page.url == "about:blank"; }
  void Drop(const std::string& target_id) {
    workers.erase(target_id);
    for (auto it = pages.begin(); it != pages.end(); ++it) {
      if ((*it)->target_id == target_id) {
        (*it)->alive = false;
        if (pipe) pipe->ForgetSession((*it)->session_id);
        pages.erase(it);
        return;
      }
    }
  }
};

void BrowserHost::State::Ended() {
  // Every reference dies with the browser; the list is empty.
  for (const BrowserRef& p : pages) p->alive = false;
  pages.clear();
  workers.clear();
  ++generation;
}

// A flat session of Velto's own on the target (its calls and events carry
// the session's id on the one pipe).
CallResult BrowserHost::State::AttachSession(const std::string& target_id, std::int64_t timeout_ms) {
  JsonValue attach = JsonValue::MakeObject();
  attach.Set("targetId", JsonValue::Str(target_id));
  attach.Set("flatten", JsonValue::Boolean(true));
  return pipe->Call("Target.attachToTarget", attach, "", timeout_ms);
}

// Lets a session go; the target itself stays.
void BrowserHost::State::Detach(const std::string& session, std::int64_t timeout_ms) {
  JsonValue detach = JsonValue::MakeObject();
  detach.Set("sessionId", JsonValue::Str(session));
  pipe->Call("Target.detachFromTarget", detach, "", timeout_ms);
}

// Attaches the page's session; with a key guard, the guard goes into the
// page's next documents and the one it shows now. A guard that cannot be
// installed is logged; the page is used without it.
bool BrowserHost::State::Attach(const BrowserRef& page, std::int64_t timeout_ms, PageCall& failed_OUT) {
  CallResult a = AttachSession(page->target_id, timeout_ms);
  if (!a.ok()) {
    failed_OUT.err = a.status == CallStatus::kError ? kErrObjectDisconnected : kErrBrowserGone;
    failed_OUT.message = a.message;
    return false;
  }
  const std::string session = a.result.Get("sessionId").AsString();
  // Attached meanwhile from inside this wait (a new page's guard, or a call
  // on it): that session stays the page's one, so its events keep coming
  // on the session the page is known by.
  if (!page->session_id.empty()) {
    Detach(session, timeout_ms);
    return true;
  }
  page->session_id = session;
  InstallGuard(page, timeout_ms);
  return true;
}

// Puts the key guard into the page's next documents and the one it shows
// now, through the page's session; a guard that cannot be installed is
// logged and the page is used without it. With `resume` the page, held by
// the browser before its first script, is let run after the guard: the
// commands go out together, since the browser takes a session's commands in
// order, so the page is held for one round trip and not for three.
void BrowserHost::State::InstallGuard(const BrowserRef& page, std::int64_t timeout_ms, bool resume) {
  std::vector<DevToolsCommand> commands;
  if (!guard_script.empty()) {
    // The page's scripts for new documents are kept only while its page
    // domain is on.
    commands.push_back({"Page.enable", {}});
    JsonValue guard = JsonValue::MakeObject();
    guard.Set("source", JsonValue::Str(guard_script));
    guard.Set("worldName", JsonValue::Str(kKeyGuardWorld));
    guard.Set("runImmediately", JsonValue::Boolean(true));
    commands.push_back({"Page.addScriptToEvaluateOnNewDocument", std::move(guard)});
  }
  const std::size_t guarded = commands.size();
  if (resume) commands.push_back({"Runtime.runIfWaitingForDebugger", {}});
  if (commands.empty()) return;
  const std::vector<CallResult> r = pipe->CallAll(std::move(commands), page->session_id, timeout_ms);
  if (guarded == 0) return;
  const CallResult& g = r[guarded - 1];
  if (!g.ok() && g.status != CallStatus::kDetached && g.status != CallStatus::kClosed) {
    LogBrowser(kErrBrowserGone, "cannot guard the owned keys in the page " + page->url + ": " + g.message);
  }
}

// A page the browser attached by itself: held before its first script
// runs until its guard is in, so no key pressed in a page just opened
// reaches the browser's own action. The session becomes the page's own
// unless the page got one meanwhile (that one keeps its events and already
// has its guard: the browser's session is let go). The work is done at the
// loop's next pass, not inside the event that announced the page. The hold
// is kept short: a new tab whose first page is held while the user already
// types an address commits that page after the address's navigation has
// begun, and the browser then gives the focus back to its address bar, where
// the next key of Velto's would start the browser's own action.
void BrowserHost::State::Adopt(const JsonValue& params) {
  const JsonValue& info = params.Get("targetInfo");
  const std::string session = params.Get("sessionId").AsString();
  const bool waiting = params.Get("waitingForDebugger").AsBool();
  Track(info);
  std::weak_ptr<BrowserPage> weak = Find(info.Get("targetId").AsString());
  const std::uint64_t run = generation;
  platform::RunOnLoop([weak, run, session, waiting] {
    BrowserHost& host = BrowserHost::Get();
    State& s = *host.state_;
    if (run != s.generation || !s.pipe) return;
    BrowserRef p = weak.lock();
    if (p && host.IsLive(p) && p->session_id.empty()) {
      p->session_id = session;
      s.InstallGuard(p, kBrowserCallWaitMs, waiting);
      return;
    }
    if (waiting) s.pipe->Call("Runtime.runIfWaitingForDebugger", {}, session, kBrowserCallWaitMs);
    s.Detach(session, kBrowserCallWaitMs);
  });
}

void BrowserHost::State::OnEvent(const std::string& method, const JsonValue& params, const std::string& session) {
  if (method == "Target.targetCreated" || method == "Target.targetInfoChanged") {
    Track(params.Get("targetInfo"));
  } else if (method == "Target.attachedToTarget" && session.empty() && auto_attach &&
             params.Get("targetInfo").Get("type").AsString() == "page") {
    // Only pages are attached by the browser itself; a session on any other
    // target (the extension's worker) is one Velto attached for a call, and
    // its caller lets it go.
    Adopt(params);
  } else if (method == "Target.targetDestroyed") {
    Drop(params.Get("targetId").AsString());
  } else if (method == "Target.detachedFromTarget") {
    const std::string& detached = params.Get("sessionId").AsString();
    for (const BrowserRef& p : pages) {
      if (p->session_id == detached) p->session_id.clear();
    }
  }
  if (!session.empty() && page_watcher) {
    for (const BrowserRef& p : pages) {
      if (p->session_id == session) {
        // A copy: the watcher may replace itself.
        PageEventWatcher watch = page_watcher;
        watch(p, method, params);
        break;
      }
    }
  }
  // A copy: the watcher may replace itself.
  if (EventWatcher watch = watcher) watch(method, params, session);
}

// Loads the extension and sets its local storage, or uninstalls it; a failure
// is logged and the browser runs on without it.
void BrowserHost::State::ApplyExtension(const BrowserExtension& ext) {
  if (!ext.load) {
    if (ext.id.empty()) return;
    JsonValue params = JsonValue::MakeObject();
    params.Set("id", JsonValue::Str(ext.id));
    // Not installed is the usual answer and no failure.
    pipe->Call("Extensions.uninstall", params, "", kBrowserCallWaitMs);
    return;
  }
  JsonValue params = JsonValue::MakeObject();
  params.Set("path", JsonValue::Str(ext.folder));
  CallResult r = pipe->Call("Extensions.loadUnpacked", params, "", kBrowserCallWaitMs);
  if (!r.ok()) {
    LogBrowser(kErrBrowserGone, "cannot load the extension " + ext.folder + ": " + r.message);
    return;
  }
  const std::string id = r.result.Get("id").AsString();
  if (!ext.storage.IsObject()) {
    // The extension's listeners (among them the commands that hold Velto's
    // keys back from the browser) count from its worker's first run: the
    // first page waits for it, so an owned key pressed there never reaches
    // the browser's own action.
    if (WaitForWorker(id).empty()) LogBrowser(kErrBrowserGone, "the extension's service worker did not start");
    return;
  }
  std::string reason;
  if (!SetExtensionStorage(id, ext.storage, reason)) {
    LogBrowser(kErrBrowserGone, "cannot set the extension's storage: " + reason);
  }
}

// The extension's service worker, once the browser runs it; "" when it did
// not start within the wait or the browser ended.
std::string BrowserHost::State::WaitForWorker(const std::string& id) {
  const std::string origin = "chrome-extension://" + id + "/";
  CallResult list = pipe->Call("Target.getTargets", {}, "", kBrowserCallWaitMs);
  for (const JsonValue& info : list.result.Get("targetInfos").Items()) Track(info);
  platform::RunNestedUntil([&] { return !WorkerUnder(origin).empty() || !pipe->IsOpen(); },
                           kExtensionWorkerWaitMs);
  return WorkerUnder(origin);
}

// The storage calls work only on a session of the extension's own service
// worker, which the browser starts shortly after the load: the worker's
// creation is awaited (its event arrives on the channel).
bool BrowserHost::State::SetExtensionStorage(const std::string& id, const JsonValue& values,
                                              std::string& reason_OUT) {
  // 1. The worker of the extension, once it runs.
  const std::string worker = WaitForWorker(id);
  if (worker.empty()) {
    reason_OUT = "its service worker did not start";
    return false;
  }
  // 2. The values, merged into the extension's local storage. A freshly
  // loaded extension's worker can run a moment before the browser finds the
  // extension for the call ("Extension not found."): the call is asked again
  // after a short pause, within the worker's wait.
  JsonValue items = JsonValue::MakeObject();
  items.Set("id", JsonValue::Str(id));
  items.Set("storageArea", JsonValue::Str("local"));
  items.Set("values", values);
  CallResult w = CallOnTarget(worker, "Extensions.setStorageItems", items, kBrowserCallWaitMs);
  for (std::int64_t waited = 0; w.status == CallStatus::kError && waited < kExtensionWorkerWaitMs;
       waited += kExtensionRetryMs) {
    platform::RunNestedUntil([] { return false; }, kExtensionRetryMs);
    w = CallOnTarget(worker, "Extensions.setStorageItems", items, kBrowserCallWaitMs);
  }
  if (!w.ok()) {
    reason_OUT = w.message;
    return false;
  }
  return true;
}

// A session is attached to the target for the one call and detached again.
CallResult BrowserHost::State::CallOnTarget(const std::string& target_id, std::string_view method,
                                            JsonValue params, std::int64_t timeout_ms) {
  CallResult a = AttachSession(target_id, timeout_ms);
  const std::string session = a.result.Get("sessionId").AsString();
  if (!a.ok() || session.empty()) {
    a.message = "cannot attach to the target: " + a.message;
    if (a.ok()) a.status = CallStatus::kError;
    return a;
  }
  CallResult r = pipe->Call(method, std::move(params), session, timeout_ms);
  Detach(session, timeout_ms);
  pipe->ForgetSession(session);
  return r;
}

BrowserHost& BrowserHost::Get() {
  static auto* host = new BrowserHost();
  return *host;
}

BrowserHost::BrowserHost() : state_(std::make_shared<State>()) {}

void BrowserHost::SetLaunch(BrowserLaunch launch) { state_->launch = std::move(launch); }
const BrowserLaunch& BrowserHost::Launch() const { return state_->launch; }
void BrowserHost::WatchEvents(EventWatcher watcher) { state_->watcher = std::move(watcher); }
void BrowserHost::WatchPageEvents(PageEventWatcher watcher) { state_->page_watcher = std::move(watcher); }
bool BrowserHost::Running() const {
  State& s = *state_;
  if (!s.pipe || !s.pipe->IsOpen()) return false;
  // The browser's own process decides, not only the pipe: a child of a killed
  // browser can keep the pipe's far end open for a long while, and until then
  // every call would wait for its time-out on a browser that is gone.
  if (s.pid > 0 && !platform::IsProcessAlive(s.pid)) {
    s.pipe->Close("the browser process ended");
    return false;
  }
  return true;
}
std::int32_t BrowserHost::ProcessId() const { return Running() ? state_->pid : 0; }

std::string BrowserHost::ProfileFolder() const { return runtime::Prefix() + "/browser/profile"; }

bool BrowserHost::EnsureStarted(std::string& reason) {
  State& s = *state_;
  if (Running()) return true;
  s.pipe.reset();
  s.Ended();
  // 1. The profile folder exists and is the user's alone.
  const std::string profile = ProfileFolder();
  std::error_code ec;
  std::filesystem::create_directories(profile, ec);
  if (ec || ::chmod(profile.c_str(), 0700) != 0) {
    reason = "cannot prepare the browser profile " + profile;
    LogBrowser(kErrBrowserGone, reason);
    return false;
  }
  // 2. The profile is owned by one process at a time. Chromium allows one
  // browser per profile: a second one started there hands its command line
  // over to the first and quits, closing its channel, so a process whose
  // profile another live process owns starts nothing.
  if (!s.TakeOwnerLock(runtime::Prefix() + "/browser/profile.lock", reason)) {
    LogBrowser(kErrBrowserGone, reason);
    return false;
  }
  // 3. With the ownership held, a browser still on the profile was left by
  // an earlier run and is closed first: the profile lock names its process
  // ("host-pid").
  char link[512];
  const ssize_t n = ::readlink((profile + "/SingletonLock").c_str(), link, sizeof link - 1);
  if (n > 0) {
    const std::string target(link, static_cast<std::size_t>(n));
    const std::size_t dash = target.rfind('-');
    const std::int32_t old = dash == std::string::npos ? 0 : std::atoi(target.c_str() + dash + 1);
    if (old > 0 && platform::IsProcessAlive(old) &&
        ReadCmdline(old).find("--user-data-dir=" + profile) != std::string::npos) {
      ::kill(old, SIGTERM);
      if (!platform::WaitForProcess(old, kBrowserCloseGraceMs)) ::kill(old, SIGKILL);
    }
  }
  // 3b. With no browser on the profile, the owned keys the browser keeps for
  // itself are bound to the extension's spare commands (web/key_commands.h).
  const BrowserExtension extension = s.launch.extension ? s.launch.extension() : BrowserExtension();
  if (extension.load && !extension.id.empty() && s.launch.owned_keys) {
    BindOwnedKeyCommands(profile, extension.id, s.launch.owned_keys());
  }
  // 4. Two pipes: the browser reads commands on its descriptor 3 and writes
  // answers on its descriptor 4.
  int to_browser[2], from_browser[2];
  if (::pipe2(to_browser, O_CLOEXEC) != 0) {
    reason = "cannot make the browser's pipe";
    LogBrowser(kErrBrowserGone, reason);
    return false;
  }
  if (::pipe2(from_browser, O_CLOEXEC) != 0) {
    ::close(to_browser[0]);
    ::close(to_browser[1]);
    reason = "cannot make the browser's pipe";
    LogBrowser(kErrBrowserGone, reason);
    return false;
  }
  std::vector<std::string> args{"--remote-debugging-pipe", "--user-data-dir=" + profile, "--no-first-run",
                                "--no-default-browser-check"};
  if (s.launch.headless) args.push_back("--headless");
  if (::geteuid() == 0) {
    args.push_back("--no-sandbox");
    LogBrowser(kErrBrowserGone, "running as root: the browser is started without its sandbox");
  }
  args.insert(args.end(), s.launch.extra_args.begin(), s.launch.extra_args.end());
  // The extension calls need this switch; they are open to the private pipe
  // only, never to a port.
  if (s.launch.extension) args.push_back("--enable-unsafe-extension-debugging");
  args.push_back("about:blank");
  try {
    s.pid = platform::StartProcess(runtime::ToWindows(s.launch.program), args, platform::SW_SHOWNORMAL, {},
                                   {to_browser[0], from_browser[1]});
  } catch (const runtime::VbError&) {
    s.pid = 0;
  }
  ::close(to_browser[0]);
  ::close(from_browser[1]);
  if (s.pid <= 0) {
    ::close(to_browser[1]);
    ::close(from_browser[0]);
    reason = "cannot start the browser " + s.launch.program;
    LogBrowser(kErrBrowserGone, reason);
    return false;
  }
  // 5. The channel; its end kills every reference.
  s.pipe = std::make_unique<DevToolsPipe>(to_browser[1], from_browser[0]);
  std::weak_ptr<State> weak = state_;
  s.pipe->SetEventHandler([weak](const std::string& m, const JsonValue& p, const std::string& sess) {
    if (auto st = weak.lock()) st->OnEvent(m, p, sess);
  });
  s.pipe->SetClosedHandler([weak](const std::string&) {
    if (auto st = weak.lock()) st->Ended();
  });
  // 6. The first answer shows the browser is ready; targets are then tracked.
  JsonValue discover = JsonValue::MakeObject();
  discover.Set("discover", JsonValue::Boolean(true));
  CallResult r = s.pipe->Call("Target.setDiscoverTargets", discover, "", s.launch.start_wait_ms);
  if (!r.ok()) {
    reason = "the browser did not answer: " + r.message;
    LogBrowser(kErrBrowserGone, reason);
    Stop();
    return false;
  }
  s.guard_script = s.launch.owned_keys ? KeyGuardScript(s.launch.owned_keys()) : std::string();
  // With a guard to install, the browser attaches every page itself and
  // holds a new one until Velto has put the guard in; in a browser that
  // cannot, a page gets its guard when Velto first attaches to it.
  s.auto_attach = false;
  if (!s.guard_script.empty()) {
    JsonValue page_only = JsonValue::MakeObject();
    page_only.Set("type", JsonValue::Str("page"));
    JsonValue filter = JsonValue::MakeArray();
    filter.Push(std::move(page_only));
    JsonValue auto_attach = JsonValue::MakeObject();
    auto_attach.Set("autoAttach", JsonValue::Boolean(true));
    auto_attach.Set("waitForDebuggerOnStart", JsonValue::Boolean(true));
    auto_attach.Set("flatten", JsonValue::Boolean(true));
    auto_attach.Set("filter", std::move(filter));
    s.auto_attach = true;
    CallResult aa = s.pipe->Call("Target.setAutoAttach", auto_attach, "", kBrowserCallWaitMs);
    if (!aa.ok()) {
      s.auto_attach = false;
      LogBrowser(kErrBrowserGone, "the browser does not hold new pages for the key guard: " + aa.message);
    }
  }
  CallResult list = s.pipe->Call("Target.getTargets", {}, "", kBrowserCallWaitMs);
  for (const JsonValue& info : list.result.Get("targetInfos").Items()) s.Track(info);
  // The browser opens a window with one empty page at its start (without an
  // address it would open its own new-tab page). The first page Velto asks
  // for takes that page, so that no empty page stays beside Velto's own.
  s.start_blank.clear();
  s.start_blank_open = true;
  if (s.pages.size() == 1 && State::IsEmptyPage(*s.pages.front())) s.start_blank = s.pages.front()->target_id;
  // 7. The extension is loaded (or taken out again) before any page uses it.
  if (s.launch.extension) s.ApplyExtension(extension);
  return true;
}

void BrowserHost::Stop() {
  State& s = *state_;
  if (s.pipe && s.pipe->IsOpen()) {
    // 1. Asked first; an answer is not needed, the pipe's end is.
    s.pipe->Call("Browser.close", {}, "", 2000);
    s.pipe->Close("closed by Velto");
  }
  s.pipe.reset();
  s.Ended();
  // 2. The process gets a grace, then is ended.
  if (s.pid > 0) {
    if (!platform::WaitForProcess(s.pid, kBrowserCloseGraceMs)) platform::TerminateProcess(s.pid, kBrowserCloseGraceMs);
    s.pid = 0;
  }
  // 3. The profile is free for another process once the browser is gone.
  s.ReleaseOwnerLock();
}

std::vector<BrowserRef> BrowserHost::Pages() const { return Running() ? state_->pages : std::vector<BrowserRef>{}; }

BrowserRef BrowserHost::PageByHwnd(std::int32_t hwnd) const {
  for (const BrowserRef& p : Pages()) {
    if (p->hwnd == hwnd) return p;
  }
  return nullptr;
}

bool BrowserHost::IsLive(const BrowserRef& page) const {
  return page && page->alive && Running() && page->generation == state_->generation;
}

PageCall BrowserHost::CreatePage(const std::string& url, BrowserRef& page_OUT) {
  PageCall out;
  page_OUT = nullptr;
  std::string reason;
  // A browser whose windows have all been closed by the user is on its way
  // out (or kept running by the extension without a window) and opens no
  // page: a new one is started in its place, with nothing of the user's lost.
  if (Running() && state_->pages.empty() && !state_->start_blank_open) Stop();
  if (!EnsureStarted(reason)) {
    out.err = kErrBrowserGone;
    out.message = reason;
    return out;
  }
  // 1. The browser's own empty start page, while nobody has used it: it
  // becomes the new page (shown at `url`).
  if (BrowserRef spare = TakeStartBlank(); spare) {
    if (url != "about:blank") {
      JsonValue go = JsonValue::MakeObject();
      go.Set("url", JsonValue::Str(url));
      out = Call(spare, "Page.navigate", go);
    }
    if (out.ok()) {
      out.result = JsonValue::MakeObject();
      out.result.Set("targetId", JsonValue::Str(spare->target_id));
      page_OUT = spare;
      return out;
    }
    out = PageCall();
  }
  // 2. A new page target.
  JsonValue params = JsonValue::MakeObject();
  params.Set("url", JsonValue::Str(url));
  out = Call(nullptr, "Target.createTarget", params);
  if (!out.ok()) return out;
  const std::string& id = out.result.Get("targetId").AsString();
  // The creation event may come after the answer: track it from the answer.
  if (!state_->Find(id)) {
    JsonValue info = JsonValue::MakeObject();
    info.Set("type", JsonValue::Str("page"));
    info.Set("targetId", JsonValue::Str(id));
    info.Set("url", JsonValue::Str(url));
    state_->Track(info);
  }
  page_OUT = state_->Find(id);
  return out;
}

BrowserRef BrowserHost::TakeStartBlank() {
  State& s = *state_;
  // 1. Velto's first page after a start: the browser's own start page, when
  // it has not shown yet, is waited for (a window always opens with one), so
  // that Velto's page does not open beside it.
  if (!std::exchange(s.start_blank_open, false)) return nullptr;
  if (s.start_blank.empty() && s.pages.empty()) {
    s.start_blank_open = true;
    platform::RunNestedUntil([&s] { return !s.start_blank.empty() || !s.pages.empty() || !s.pipe; },
                             kBrowserStartPageWaitMs);
    s.start_blank_open = false;
  }
  const std::string id = std::exchange(s.start_blank, std::string());
  BrowserRef page = id.empty() ? nullptr : s.Find(id);
  // 2. Only while it is still empty: a page the user typed an address into
  // is the user's.
  if (!page || !IsLive(page) || !State::IsEmptyPage(*page)) return nullptr;
  return page;
}

PageCall BrowserHost::ClosePage(const BrowserRef& page) {
  if (!IsLive(page)) return PageCall{kErrBrowserGone, "the page is closed", {}};
  JsonValue params = JsonValue::MakeObject();
  params.Set("targetId", JsonValue::Str(page->target_id));
  PageCall out = Call(nullptr, "Target.closeTarget", params);
  if (out.ok()) state_->Drop(page->target_id);
  return out;
}

PageCall BrowserHost::Call(const BrowserRef& page, std::string_view method, JsonValue params,
                           std::int64_t timeout_ms) {
  PageCall out;
  State& s = *state_;
  // 1. A dead reference or a stopped browser fails at once.
  if (!Running() || (page && !IsLive(page))) {
    out.err = kErrBrowserGone;
    out.message = Running() ? "the page is closed" : "the browser is not running";
    return out;
  }
  // 2. A page's session is attached on first use.
  std::string session;
  if (page) {
    if (page->session_id.empty() && !s.Attach(page, timeout_ms, out)) return out;
    session = page->session_id;
  }
  // 3. The call; its failure in the terms callers know.
  CallResult r = s.pipe->Call(method, std::move(params), session, timeout_ms);
  out.message = r.message;
  switch (r.status) {
    case CallStatus::kOk: out.result = std::move(r.result); break;
    case CallStatus::kError:
      out.err = (page && (!page->alive || TargetGoneMessage(r.message))) ? kErrObjectDisconnected : kErrAccessDenied;
      break;
    case CallStatus::kClosed: out.err = kErrBrowserGone; break;
    case CallStatus::kDetached: out.err = kErrObjectDisconnected; break;
    case CallStatus::kTimedOut:
    case CallStatus::kHung: out.err = kErrBrowserHung; break;
  }
  if (out.err == 0 && page && !page->alive) out.err = kErrObjectDisconnected;
  return out;
}

std::vector<std::string> BrowserHost::WorkersUnder(const std::string& origin) const {
  std::vector<std::string> out;
  if (!Running()) return out;
  for (const auto& [id, url] : state_->workers) {
    if (url.rfind(origin, 0) == 0) out.push_back(id);
  }
  return out;
}

PageCall BrowserHost::CallWorker(const std::string& target_id, std::string_view method, JsonValue params,
                                 std::int64_t timeout_ms) {
  PageCall out;
  if (!Running()) return PageCall{kErrBrowserGone, "the browser is not running", {}};
  CallResult r = state_->CallOnTarget(target_id, method, std::move(params), timeout_ms);
  out.message = r.message;
  switch (r.status) {
    case CallStatus::kOk: out.result = std::move(r.result); break;
    case CallStatus::kError:
    case CallStatus::kDetached: out.err = kErrObjectDisconnected; break;
    case CallStatus::kClosed: out.err = kErrBrowserGone; break;
    case CallStatus::kTimedOut:
    case CallStatus::kHung: out.err = kErrBrowserHung; break;
  }
  return out;
}

PageCall BrowserHost::Run(const BrowserRef& page, const std::string& function_declaration, const JsonValue& args,
                          std::int64_t timeout_ms) {
  // 1. The top frame and a fresh isolated world in it (one per read, so a
  // navigation in between never leaves a stale context).
  PageCall tree = Call(page, "Page.getFrameTree", {}, timeout_ms);
  if (!tree.ok()) return tree;
  JsonValue world = JsonValue::MakeObject();
  world.Set("frameId", JsonValue::Str(tree.result.Get("frameTree").Get("frame").Get("id").AsString()));
  world.Set("worldName", JsonValue::Str("velto"));
  world.Set("grantUniveralAccess", JsonValue::Boolean(false));
  PageCall ctx = Call(page, "Page.createIsolatedWorld", world, timeout_ms);
  if (!ctx.ok()) return ctx;
  // 2. The function runs with its arguments by value.
  JsonValue call = JsonValue::MakeObject();
  call.Set("functionDeclaration", JsonValue::Str(function_declaration));
  call.Set("executionContextId", ctx.result.Get("executionContextId"));
  JsonValue call_args = JsonValue::MakeArray();
  for (const JsonValue& a : args.Items()) {
    JsonValue wrapped = JsonValue::MakeObject();
    wrapped.Set("value", a);
    call_args.Push(std::move(wrapped));
  }
  call.Set("arguments", std::move(call_args));
  call.Set("returnByValue", JsonValue::Boolean(true));
  call.Set("awaitPromise", JsonValue::Boolean(false));
  PageCall r = Call(page, "Runtime.callFunctionOn", call, timeout_ms);
  if (!r.ok()) return r;
  // 3. A thrown error: a cross-origin frame is access denied; any other
  // failure of the page's objects is a member that cannot be read.
  if (r.result.Has("exceptionDetails")) {
    const JsonValue& ex = r.result.Get("exceptionDetails").Get("exception");
    std::string text = ex.Get("description").AsString();
    if (text.empty()) text = r.result.Get("exceptionDetails").Get("text").AsString();
    PageCall failed;
    failed.err = text.rfind("SecurityError", 0) == 0 ? kErrAccessDenied : runtime::kErrPropertyNotSupported;
    failed.message = text.substr(0, text.find('\n'));
    return failed;
  }
  PageCall out;
  out.result = r.result.Get("result").Get("value");
  return out;
}

}  // namespace velto::web
