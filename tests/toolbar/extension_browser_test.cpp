// The toolbar's extension in a real headless Chromium started the way Velto
// starts its browser: loaded over the debugging pipe with the add-in choices
// in its local storage. Each choice must show in the extension alone: the
// toolbar's buttons in its pop-up page, the context-menu entries in the menu;
// the owned keys the browser keeps for itself are bound to its commands.
// Skipped when Chromium is missing; every wait is bounded with room for a
// loaded machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "platform/loop.h"
#include "tests/support/temp_prefix.h"
#include "web/browser_host.h"
#include "web/json.h"

namespace velto::testing {
namespace {

using web::BrowserExtension;
using web::BrowserHost;
using web::BrowserLaunch;
using web::BrowserRef;
using web::JsonValue;
using web::PageCall;

constexpr std::int64_t kWait = 60000;
// The identifier the public key in the extension's manifest gives it.
constexpr char kExtensionId[] = "ijdjegcnibhhjpabioihahicaennnlnn";

// Asks `cond` every half second (the browser's own loop runs in between)
// until it holds or the wait is over.
bool Eventually(const std::function<bool()>& cond) {
  for (std::int64_t waited = 0; waited < kWait; waited += 500) {
    if (cond()) return true;
    platform::RunNestedUntil([] { return false; }, 500);
  }
  return cond();
}

class ExtensionBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(web::kBrowserProgram, X_OK) != 0) GTEST_SKIP() << "no Chromium at " << web::kBrowserProgram;
    platform::ResetLoopForTest();
    HostHookSet hooks = SilentHostHooks();
    hooks.ErrorHandler = [this](std::int32_t, HookForm, std::string&, std::string& extra) {
      logged_ += extra + "\n";
    };
    hooks_ = std::make_unique<ScopedHostHooks>(hooks);
  }
  void TearDown() override {
    BrowserHost::Get().Stop();
    BrowserHost::Get().SetLaunch(BrowserLaunch());
    hooks_.reset();
    ERR_State().reset();
    platform::ResetLoopForTest();
  }

  // (Re)starts the browser with the extension loaded and the two choices in
  // its storage, or with it taken out.
  void StartBrowser(bool load, bool toolbar, bool context,
                    std::vector<std::string> owned = std::vector<std::string>{"118:0"}) {
    BrowserHost& host = BrowserHost::Get();
    host.Stop();
    BrowserLaunch launch;
    launch.headless = true;
    launch.extension = [=] {
      BrowserExtension ext;
      ext.id = kExtensionId;
      ext.load = load;
      ext.folder = std::string(VELTO_SOURCE_DIR) + "/toolbar/extension";
      ext.storage = JsonValue::MakeObject();
      ext.storage.Set("toolbar", JsonValue::Boolean(toolbar));
      ext.storage.Set("context", JsonValue::Boolean(context));
      return ext;
    };
    // Owned keys, as Velto has them: the browser then attaches every page
    // itself, and Velto's own sessions (the one on the extension's worker
    // that sets its storage) must not be taken for such pages.
    launch.owned_keys = [owned] { return owned; };
    host.SetLaunch(launch);
    std::string reason;
    ASSERT_TRUE(host.EnsureStarted(reason)) << reason;
  }

  // The shortcut of each of the extension's commands that has one, as the
  // browser reports them to the extension ("name=shortcut" lines, sorted).
  std::string Shortcuts() {
    BrowserRef page;
    PageCall r = BrowserHost::Get().CreatePage(std::string("chrome-extension://") + kExtensionId + "/popup.html", page);
    if (!r.ok() || !page) {
      ADD_FAILURE() << "cannot open the pop-up: " << r.message;
      return {};
    }
    JsonValue eval = JsonValue::MakeObject();
    eval.Set("expression", JsonValue::Str(R"JS(chrome.commands.getAll().then((all) => all
        .filter((c) => c.shortcut).map((c) => c.name + "=" + c.shortcut).sort().join("\n")))JS"));
    eval.Set("awaitPromise", JsonValue::Boolean(true));
    eval.Set("returnByValue", JsonValue::Boolean(true));
    PageCall last;
    Eventually([&] {
      last = BrowserHost::Get().Call(page, "Runtime.evaluate", eval);
      return last.ok() && last.result.Get("result").Get("value").IsString();
    });
    EXPECT_TRUE(last.ok()) << last.message;
    BrowserHost::Get().ClosePage(page);
    return last.result.Get("result").Get("value").AsString();
  }

  // What the extension shows, read from its pop-up page opened in a tab:
  // the stored choices, the toolbar's buttons and status line, and whether
  // the context-menu entry "grab" exists (updating a missing entry fails).
  JsonValue Shown() {
    BrowserRef page;
    PageCall r = BrowserHost::Get().CreatePage(std::string("chrome-extension://") + kExtensionId + "/popup.html", page);
    if (!r.ok() || !page) {
      ADD_FAILURE() << "cannot open the pop-up: " << r.message;
      return {};
    }
    JsonValue out;
    JsonValue eval = JsonValue::MakeObject();
    eval.Set("expression", JsonValue::Str(R"JS((async () => {
      const flags = await chrome.storage.local.get(null);
      const menu = await new Promise((done) =>
          chrome.contextMenus.update("grab", {}, () => done(!chrome.runtime.lastError)));
      return JSON.stringify({toolbar: flags.toolbar, context: flags.context, menu,
          buttons: document.querySelectorAll("#buttons button").length,
          status: document.getElementById("status").textContent});
    })())JS"));
    eval.Set("awaitPromise", JsonValue::Boolean(true));
    eval.Set("returnByValue", JsonValue::Boolean(true));
    PageCall last;
    Eventually([&] {
      last = BrowserHost::Get().Call(page, "Runtime.evaluate", eval);
      std::string reason;
      return last.ok() && web::JsonParse(last.result.Get("result").Get("value").AsString(), out, reason) &&
             !out.Get("status").AsString().empty();
    });
    EXPECT_TRUE(last.ok()) << last.message;
    BrowserHost::Get().ClosePage(page);
    return out;
  }

  TempPrefix prefix_;
  std::string logged_;
  std::unique_ptr<ScopedHostHooks> hooks_;
};

TEST_F(ExtensionBrowserTest, EachAddedPartShowsWithoutTheOther) {
  // The toolbar alone: six buttons, and no context-menu entries once the
  // stored choice has reached the menu.
  StartBrowser(true, true, false);
  JsonValue shown = Shown();
  EXPECT_TRUE(shown.Get("toolbar").AsBool(false)) << logged_;
  EXPECT_FALSE(shown.Get("context").AsBool(true)) << logged_;
  EXPECT_EQ(shown.Get("buttons").AsNumber(), 6);
  EXPECT_TRUE(Eventually([&] { return !Shown().Get("menu").AsBool(true); })) << "context entries still shown";

  // After a restart with the choices turned round: the entries, no toolbar.
  StartBrowser(true, false, true);
  shown = Shown();
  EXPECT_FALSE(shown.Get("toolbar").AsBool(true)) << logged_;
  EXPECT_TRUE(shown.Get("context").AsBool(false)) << logged_;
  EXPECT_EQ(shown.Get("buttons").AsNumber(), 0);
  EXPECT_EQ(shown.Get("status").AsString(), "The Velto toolbar is not added.");
  EXPECT_TRUE(Eventually([&] { return Shown().Get("menu").AsBool(false); })) << "context entries not shown";
  EXPECT_EQ(logged_.find("extension"), std::string::npos) << logged_;

  // Both removed: the extension is gone from the browser.
  StartBrowser(false, false, false);
  PageCall targets = BrowserHost::Get().Call(nullptr, "Target.getTargets", JsonValue::MakeObject());
  ASSERT_TRUE(targets.ok()) << targets.message;
  for (const JsonValue& info : targets.result.Get("targetInfos").Items()) {
    EXPECT_EQ(info.Get("url").AsString().find(kExtensionId), std::string::npos) << info.Get("url").AsString();
  }
}

// The owned keys the browser keeps for itself are bound to the extension's
// spare commands before it starts (a command's shortcut comes before the
// browser's own); F7 needs none, the page guard holds it. A key no longer
// owned is let go at the next start.
TEST_F(ExtensionBrowserTest, OwnedBrowserShortcutsAreBoundToTheSpareCommands) {
  StartBrowser(true, true, false, {"118:0", "78:3", "84:2"});
  EXPECT_EQ(Shortcuts(), "velto-key-01=Ctrl+Shift+N\nvelto-key-02=Ctrl+T") << logged_;
  StartBrowser(true, true, false, {"118:0", "84:2"});
  EXPECT_EQ(Shortcuts(), "velto-key-01=Ctrl+T") << logged_;
  EXPECT_EQ(logged_.find("keys Velto owns"), std::string::npos) << logged_;
}

// A browser that answers an attach to the extension's worker the way a busy
// one can: the attach's event first, its answer a moment later, so that
// Velto's loop runs in between. The session is Velto's own for the storage
// call: taken for a page the browser attached, it would be let go before the
// call ("Session with given id not found."). A small stand-in speaking the
// protocol on the pipe, so that the order is the same every run.
constexpr char kSlowAttachBrowser[] = R"PY(#!/usr/bin/python3
import json, os, sys, time
ext = "ijdjegcnibhhjpabioihahicaennnlnn"
worker = {"targetId": "W1", "type": "service_worker", "url": "chrome-extension://" + ext + "/background.js",
          "title": "", "attached": False}
inp, out = os.fdopen(3, "rb"), os.fdopen(4, "wb")
detached, buf, n = set(), b"", 0
stored = [a for a in sys.argv if a.endswith("stored.json")][0]
def send(m):
    out.write(json.dumps(m).encode() + b"\0"); out.flush()
while True:
    chunk = inp.read1(65536)
    if not chunk: break
    buf += chunk
    while b"\0" in buf:
        raw, buf = buf.split(b"\0", 1)
        m = json.loads(raw); i, method, p = m["id"], m["method"], m.get("params", {})
        r = {}
        if method == "Target.getTargets": r = {"targetInfos": [worker]}
        elif method == "Extensions.loadUnpacked": r = {"id": ext}
        elif method == "Target.attachToTarget":
            n += 1; s = "S%d" % n
            send({"method": "Target.attachedToTarget",
                  "params": {"sessionId": s, "targetInfo": worker, "waitingForDebugger": False}})
            time.sleep(0.3)
            r = {"sessionId": s}
        elif method == "Target.detachFromTarget": detached.add(p.get("sessionId"))
        elif method == "Extensions.setStorageItems":
            if m.get("sessionId") in detached:
                send({"id": i, "error": {"code": -32001, "message": "Session with given id not found."}}); continue
            open(stored, "w").write(json.dumps(p.get("values")))
        send({"id": i, "result": r})
        if method == "Browser.close": sys.exit(0)
)PY";

TEST_F(ExtensionBrowserTest, StorageIsSetThroughASessionAttachedWhileTheLoopRuns) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 for the stand-in browser";
  const std::string folder = prefix_.root() + "/fake";
  std::filesystem::create_directories(folder);
  const std::string program = folder + "/browser";
  const std::string stored = folder + "/stored.json";
  {
    std::ofstream f(program);
    f << kSlowAttachBrowser;
  }
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  BrowserLaunch launch;
  launch.program = program;
  launch.headless = true;
  launch.extension = [&] {
    BrowserExtension ext;
    ext.id = kExtensionId;
    ext.load = true;
    ext.folder = folder;
    ext.storage = JsonValue::MakeObject();
    ext.storage.Set("toolbar", JsonValue::Boolean(false));
    return ext;
  };
  // Owned keys: the browser attaches pages by itself, as Velto starts it.
  launch.owned_keys = [] { return std::vector<std::string>{"118:0"}; };
  // The stand-in writes the values it was given into the file it is named.
  launch.extra_args = {stored};
  BrowserHost& host = BrowserHost::Get();
  host.Stop();
  host.SetLaunch(launch);
  std::string reason;
  ASSERT_TRUE(host.EnsureStarted(reason)) << reason;
  EXPECT_EQ(logged_.find("extension's storage"), std::string::npos) << logged_;
  std::ifstream in(stored);
  std::string values((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(values, R"({"toolbar": false})");
}

}  // namespace
}  // namespace velto::testing
