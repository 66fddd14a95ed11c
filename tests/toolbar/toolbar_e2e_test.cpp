// The whole road from the browser to a running Velto: the real velto in a
// temporary prefix, the add-in added as Velto adds it (the host's manifest in
// the browser profile, the extension loaded at the browser's start), a real
// headless Chromium, the real velto-ietoolbar started by the browser for the
// extension, and the "/FromIEContext/" start of velto that hands the command
// over. The toolbar is driven through its own pop-up page (its buttons and
// menu items clicked), the context menu through the function its click
// calls. Skipped when Chromium is missing; every wait is bounded with room
// for a loaded machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/addin_setup.h"
#include "channel/ctx_record.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "tests/integration/velto_harness.h"
#include "tests/support/loop_wait.h"
#include "web/browser_host.h"
#include "web/json.h"

namespace velto::testing {
namespace {

using web::BrowserHost;
using web::BrowserLaunch;
using web::BrowserRef;
using web::JsonValue;
using web::PageCall;

constexpr std::int64_t kCallWaitMs = 120000;

JsonValue Evaluate(const std::string& expression) {
  JsonValue eval = JsonValue::MakeObject();
  eval.Set("expression", JsonValue::Str(expression));
  eval.Set("awaitPromise", JsonValue::Boolean(true));
  eval.Set("returnByValue", JsonValue::Boolean(true));
  return eval;
}

// The text between the quotes of each "context command "..." taken" line.
std::vector<std::string> TakenCommands(const std::string& err) {
  std::vector<std::string> out;
  const std::string mark = "velto: context command \"";
  for (std::size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1)) {
    const std::size_t start = at + mark.size();
    const std::size_t end = err.find("\" taken", start);
    if (end != std::string::npos) out.push_back(err.substr(start, end - start));
  }
  return out;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(ToolbarEndToEnd, ToolbarCommandsAndContextGrabsReachTheRunningVelto) {
  if (::access(web::kBrowserProgram, X_OK) != 0) GTEST_SKIP() << "no Chromium at " << web::kBrowserProgram;
  VeltoHarness h;
  const std::string program = h.prefix().drive_c() + "/Program Files/Velto/";
  std::filesystem::create_symlink(VELTO_IETOOLBAR_EXE, program + "velto-ietoolbar");
  std::filesystem::create_symlink(std::string(VELTO_SOURCE_DIR) + "/toolbar/extension", program + "extension");

  // 1. The toolbar and the context menu are added the way Velto adds them,
  // and the browser starts with the extension. This process owns the
  // browser's profile from here on, so the Velto started next finds it owned
  // and starts no browser of its own there.
  platform::ResetLoopForTest();
  ScopedHostHooks hooks(SilentHostHooks());
  platform::App().Path = "C:\\Program Files\\Velto";
  std::string reason;
  ASSERT_TRUE(ADDIN_SetToolbar(true, reason)) << reason;
  ASSERT_TRUE(ADDIN_SetContext(true, reason)) << reason;
  BrowserLaunch launch;
  launch.headless = true;
  BrowserHost::Get().SetLaunch(launch);
  ADDIN_InstallBrowserHook();
  BrowserHost& host = BrowserHost::Get();
  ASSERT_TRUE(host.EnsureStarted(reason)) << reason;
  struct Stop {
    ~Stop() {
      BrowserHost::Get().Stop();
      BrowserHost::Get().SetLaunch(BrowserLaunch());
      ERR_State().reset();
      platform::ResetLoopForTest();
    }
  } stop;

  // 2. Velto runs.
  const pid_t velto = h.Start();
  ASSERT_TRUE(h.WaitUp()) << h.Stderr(velto);
  const std::string origin = std::string("chrome-extension://") + kAddInExtensionId + "/";

  // 3. A context-menu grab of an image whose page values hold the record's
  // own separators: the entry's function runs in the extension's worker,
  // which the load has just started. The browser's start waits for the
  // worker only so long; on a loaded machine it may come later, and its
  // event is read while the loop runs.
  std::vector<std::string> workers;
  ASSERT_TRUE(WaitOnLoop([&] { return !(workers = host.WorkersUnder(origin)).empty(); }, kCallWaitMs))
      << "the extension's worker does not run";
  // Its script may still be starting.
  for (int i = 0; i < 200; ++i) {
    PageCall ready = host.CallWorker(workers[0], "Runtime.evaluate", Evaluate("typeof sendContextEntry"), kCallWaitMs);
    if (ready.result.Get("result").Get("value").AsString() == "function") break;
    platform::RunNestedUntil([] { return false; }, 300);
    workers = host.WorkersUnder(origin);
    ASSERT_FALSE(workers.empty());
  }
  PageCall clicked = host.CallWorker(
      workers[0], "Runtime.evaluate",
      Evaluate(R"JS(sendContextEntry(
          {menuItemId: "imageAs", srcUrl: "http://[::1]:8080/a|b::c.png", pageUrl: "http://127.0.0.1/p?q=1|2"},
          {title: "Title | with :: separators", url: "http://127.0.0.1/p?q=1|2"}), "sent")JS"),
      kCallWaitMs);
  ASSERT_TRUE(clicked.ok()) << clicked.message;
  ASSERT_FALSE(clicked.result.Has("exceptionDetails")) << web::JsonWrite(clicked.result);

  // 4. The toolbar in its pop-up page: the Grab button's menu, "Grab All
  // Links", and a moment later the List button's menu and its Blue item.
  BrowserRef popup;
  PageCall opened = host.CreatePage(origin + "popup.html", popup);
  ASSERT_TRUE(opened.ok() && popup) << opened.message;
  // The new tab's first document is an empty one: the pop-up's own is awaited.
  bool loaded = false;
  for (int i = 0; i < 200 && !loaded; ++i) {
    PageCall r = host.Call(popup, "Runtime.evaluate", Evaluate("location.href + ' ' + document.readyState"));
    loaded = r.ok() && r.result.Get("result").Get("value").AsString() == origin + "popup.html complete";
    if (!loaded) platform::RunNestedUntil([] { return false; }, 300);
  }
  ASSERT_TRUE(loaded);
  PageCall driven = host.Call(popup, "Runtime.evaluate", Evaluate(R"JS((async () => {
      const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
      const until = async (get) => {
        for (let i = 0; i < 900; ++i) { const v = get(); if (v) return v; await sleep(100); }
        throw new Error("timed out");
      };
      const status = () => document.getElementById("status").textContent;
      const choose = async (button, caption) => {
        await until(() => document.querySelectorAll("#buttons button").length === 6);
        document.querySelectorAll("#buttons button")[button].click();
        const row = await until(() => [...document.querySelectorAll("#menu div.item")]
            .find((d) => d.textContent.startsWith(caption)));
        row.click();
        return until(() => status().startsWith("Sent. Request: " + caption) && status());
      };
      const first = await choose(1, "Grab All Links");
      await sleep(100);
      const second = await choose(3, "Blue (requested)");
      return first + "\n" + second;
    })())JS"),
                                 kCallWaitMs);
  ASSERT_TRUE(driven.ok()) << driven.message;
  ASSERT_FALSE(driven.result.Has("exceptionDetails")) << web::JsonWrite(driven.result);
  EXPECT_EQ(driven.result.Get("result").Get("value").AsString(),
            "Sent. Request: Grab All Links\nSent. Request: Blue (requested) Pages, URLs, Images [Shift+Ctrl+B]");

  // 5. The running Velto took all three, each once; the record reads back
  // with every page value whole.
  std::vector<std::string> taken;
  std::string record;
  ASSERT_TRUE(VeltoHarness::WaitFor([&] {
    taken = TakenCommands(h.Stderr(velto));
    record.clear();
    for (const std::string& t : taken) {
      if (t.rfind("Grab|", 0) == 0) record = t;
    }
    return Has(taken, "-GrabAll") && Has(taken, "EIB") && !record.empty();
  })) << h.Stderr(velto);
  EXPECT_EQ(taken.size(), 3u) << h.Stderr(velto);
  CtxGrabRecord grab;
  ASSERT_TRUE(CTX_ParseRecord(record, grab, reason)) << reason << ": " << record;
  EXPECT_TRUE(grab.image);
  EXPECT_TRUE(grab.save_as);
  EXPECT_EQ(grab.target, "http://[::1]:8080/a|b::c.png");
  EXPECT_EQ(grab.page_url, "http://127.0.0.1/p?q=1|2");
  EXPECT_EQ(grab.title, "Title | with :: separators");
  EXPECT_EQ(grab.link_text, "");

  ::kill(velto, SIGTERM);
  EXPECT_EQ(VeltoHarness::WaitExit(velto), 0);
}

}  // namespace
}  // namespace velto::testing
