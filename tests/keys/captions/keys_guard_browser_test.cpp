// The extension's key guard in a real headless Chromium, loaded the way
// Velto loads it (over the debugging pipe, the keys Velto owns in its local
// storage): a keydown of an owned key reaches the page with its default
// action cancelled, so the browser runs nothing of its own for it (F7 would
// ask to turn on caret browsing); any other key is left alone. The same
// holds without the extension, for the guard Velto installs over the
// debugging channel in every page (pages of files included). Skipped when
// Chromium or python3 (the loopback page server) is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/core/host_hooks.h"
#include "platform/loop.h"
#include "tests/support/peer_process.h"
#include "tests/support/temp_prefix.h"
#include "web/browser_host.h"
#include "web/json.h"

namespace velto::testing {
namespace {

using web::BrowserHost;
using web::BrowserLaunch;
using web::BrowserRef;
using web::JsonValue;

// The identifier the public key in the extension's manifest gives it.
constexpr char kExtensionId[] = "ijdjegcnibhhjpabioihahicaennnlnn";

// The page records each keydown it sees, after the guard's capturing
// listener: "<key code>:<cancelled>".
constexpr char kPage[] =
    "<title>keys</title><script>window.seen = [];"
    "window.addEventListener('keydown', (e) => seen.push(e.keyCode + ':' + e.defaultPrevented));</script>";

class KeysGuardBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(web::kBrowserProgram, X_OK) != 0) GTEST_SKIP() << "no Chromium at " << web::kBrowserProgram;
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 for the page server";
    platform::ResetLoopForTest();
  }
  void TearDown() override {
    BrowserHost::Get().Stop();
    BrowserHost::Get().SetLaunch(BrowserLaunch());
    platform::ResetLoopForTest();
  }

  // One keydown (and its keyup) sent to the page as the keyboard would.
  void Key(const BrowserRef& page, std::int32_t vk, std::int32_t modifiers) {
    for (const char* type : {"rawKeyDown", "keyUp"}) {
      JsonValue key = JsonValue::MakeObject();
      key.Set("type", JsonValue::Str(type));
      key.Set("windowsVirtualKeyCode", JsonValue::Num(vk));
      key.Set("modifiers", JsonValue::Num(modifiers));
      ASSERT_TRUE(BrowserHost::Get().Call(page, "Input.dispatchKeyEvent", key).ok());
    }
  }
  std::string Seen(const BrowserRef& page) {
    JsonValue eval = JsonValue::MakeObject();
    eval.Set("expression", JsonValue::Str("seen.join(' ')"));
    eval.Set("returnByValue", JsonValue::Boolean(true));
    return BrowserHost::Get().Call(page, "Runtime.evaluate", eval).result.Get("result").Get("value").AsString();
  }

  TempPrefix prefix_;
  ScopedHostHooks hooks_{SilentHostHooks()};
};

// The arguments of a static file server over `dir` on the port it is given.
Peer::ArgsForPort StaticServer(const std::string& dir) {
  return [dir](std::uint16_t port) {
    return std::vector<std::string>{"/usr/bin/python3", "-m",        "http.server", std::to_string(port),
                                    "--bind",           "127.0.0.1", "--directory", dir};
  };
}

TEST_F(KeysGuardBrowserTest, OwnedKeysReachThePageWithTheirDefaultCancelled) {
  const std::string dir = prefix_.NativeExact("C:\\site");
  prefix_.MakeDir("C:\\site");
  prefix_.WriteFile("C:\\site\\index.html", kPage);
  Peer server(
      StaticServer(dir),
      dir + "/../server.log");
  ASSERT_TRUE(server.ready());
  const std::uint16_t port = server.port();

  BrowserLaunch launch;
  launch.headless = true;
  launch.extension = [] {
    web::BrowserExtension ext;
    ext.id = kExtensionId;
    ext.load = true;
    ext.folder = std::string(VELTO_SOURCE_DIR) + "/toolbar/extension";
    ext.storage = JsonValue::MakeObject();
    ext.storage.Set("toolbar", JsonValue::Boolean(false));
    ext.storage.Set("context", JsonValue::Boolean(false));
    JsonValue keys = JsonValue::MakeArray();
    for (const char* key : {"118:0", "89:3"}) keys.Push(JsonValue::Str(key));
    ext.storage.Set("keys", std::move(keys));
    return ext;
  };
  BrowserHost& host = BrowserHost::Get();
  host.SetLaunch(launch);
  std::string reason;
  ASSERT_TRUE(host.EnsureStarted(reason)) << reason;
  BrowserRef page;
  ASSERT_TRUE(host.CreatePage("http://127.0.0.1:" + std::to_string(port) + "/index.html", page).ok());

  // The guard reads its keys once the page has started: F7 until it is
  // seen cancelled (a minute at most, for a loaded machine).
  std::string seen;
  for (int i = 0; i < 120 && seen.find("118:true") == std::string::npos; ++i) {
    Key(page, 118, 0);
    seen = Seen(page);
    if (seen.find("118:true") == std::string::npos) platform::RunNestedUntil([] { return false; }, 500);
  }
  ASSERT_NE(seen.find("118:true"), std::string::npos) << seen;
  JsonValue clear = JsonValue::MakeObject();
  clear.Set("expression", JsonValue::Str("seen = []"));
  host.Call(page, "Runtime.evaluate", clear);
  // F6, Ctrl+Shift+Y (Ctrl 2 + Shift 8 in the protocol's bits), Ctrl+Y.
  Key(page, 117, 0);
  Key(page, 89, 10);
  Key(page, 89, 2);
  EXPECT_EQ(Seen(page), "117:false 89:true 89:false");
}

// Without the extension, the keys Velto owns are guarded over the debugging
// channel: in a page opened in the browser's own start page (a later
// document of a guarded page), and in a page of a file (where no extension
// script runs unless the user allowed it) opened beside it, whose document
// may start before the guard is in (the guard then runs in the document it
// shows).
TEST_F(KeysGuardBrowserTest, OwnedKeysAreGuardedOverTheChannelWhereNoExtensionRuns) {
  prefix_.WriteFile("C:\\site\\index.html", kPage);
  const std::string file = "file://" + prefix_.NativeExact("C:\\site\\index.html");

  BrowserLaunch launch;
  launch.headless = true;
  launch.owned_keys = [] { return std::vector<std::string>{"118:0", "89:3", "bad\");alert(1);//"}; };
  BrowserHost& host = BrowserHost::Get();
  host.SetLaunch(launch);
  std::string reason;
  ASSERT_TRUE(host.EnsureStarted(reason)) << reason;
  BrowserRef from_file, beside;
  ASSERT_TRUE(host.CreatePage(std::string("data:text/html,") + kPage, beside).ok());
  ASSERT_TRUE(host.CreatePage(file, from_file).ok());

  for (const BrowserRef& page : {from_file, beside}) {
    SCOPED_TRACE(page->url);
    // Once the page has started (a minute at most, for a loaded machine):
    // F6, F7, Ctrl+Shift+Y (Ctrl 2 + Shift 8 in the protocol's bits), Ctrl+Y.
    JsonValue started = JsonValue::MakeObject();
    started.Set("expression", JsonValue::Str("typeof seen === 'object' && document.readyState === 'complete'"));
    started.Set("returnByValue", JsonValue::Boolean(true));
    bool ready = false;
    for (int i = 0; i < 120 && !ready; ++i) {
      ready = host.Call(page, "Runtime.evaluate", started).result.Get("result").Get("value").AsBool();
      if (!ready) platform::RunNestedUntil([] { return false; }, 500);
    }
    ASSERT_TRUE(ready);
    Key(page, 117, 0);
    Key(page, 118, 0);
    Key(page, 89, 10);
    Key(page, 89, 2);
    EXPECT_EQ(Seen(page), "117:false 118:true 89:true 89:false");
  }
}


// A page the browser opens by itself (a page's own window.open, as a tab the
// user opens) is held until its guard is in: the very first script of its
// first document already finds an owned key cancelled.
TEST_F(KeysGuardBrowserTest, APageTheBrowserOpensIsGuardedBeforeItsFirstScript) {
  const std::string dir = prefix_.NativeExact("C:\\site");
  prefix_.MakeDir("C:\\site");
  prefix_.WriteFile("C:\\site\\index.html", kPage);
  prefix_.WriteFile("C:\\site\\opened.html",
                    "<title>opened</title><script>"
                    "var e = new KeyboardEvent('keydown', {keyCode: 118, bubbles: true, cancelable: true});"
                    "window.dispatchEvent(e); window.first = String(e.defaultPrevented);</script>");
  Peer server(
      StaticServer(dir),
      dir + "/../server.log");
  ASSERT_TRUE(server.ready());
  const std::uint16_t port = server.port();
  const std::string site = "http://127.0.0.1:" + std::to_string(port);

  BrowserLaunch launch;
  launch.headless = true;
  launch.owned_keys = [] { return std::vector<std::string>{"118:0"}; };
  BrowserHost& host = BrowserHost::Get();
  host.SetLaunch(launch);
  std::string reason;
  ASSERT_TRUE(host.EnsureStarted(reason)) << reason;
  BrowserRef opener;
  ASSERT_TRUE(host.CreatePage(site + "/index.html", opener).ok());
  JsonValue open = JsonValue::MakeObject();
  open.Set("expression", JsonValue::Str("window.open('" + site + "/opened.html') !== null"));
  open.Set("userGesture", JsonValue::Boolean(true));
  open.Set("returnByValue", JsonValue::Boolean(true));
  ASSERT_TRUE(host.Call(opener, "Runtime.evaluate", open).result.Get("result").Get("value").AsBool());

  // The opened page's record (a minute at most, for a loaded machine).
  JsonValue first = JsonValue::MakeObject();
  first.Set("expression", JsonValue::Str("String(window.first)"));
  first.Set("returnByValue", JsonValue::Boolean(true));
  std::string seen;
  for (int i = 0; i < 120 && (seen.empty() || seen == "undefined"); ++i) {
    for (const BrowserRef& page : host.Pages()) {
      if (page->url.find("opened.html") == std::string::npos) continue;
      seen = host.Call(page, "Runtime.evaluate", first).result.Get("result").Get("value").AsString();
    }
    if (seen.empty() || seen == "undefined") platform::RunNestedUntil([] { return false; }, 500);
  }
  EXPECT_EQ(seen, "true");
}

}  // namespace
}  // namespace velto::testing
