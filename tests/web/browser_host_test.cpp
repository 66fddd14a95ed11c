// Against a real headless Chromium: few tests, each walking a whole life of
// the browser, with generous bounded waits so they hold on a loaded machine.
#include "web/browser_host.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "runtime/paths.h"
#include "tests/support/temp_prefix.h"
#include "tests/support/loop_wait.h"

namespace velto::web {
namespace {

constexpr std::int64_t kWait = 60000;

bool WaitFor(const std::function<bool()>& cond) { return testing::WaitOnLoop(cond, kWait); }

// Socket inodes in LISTEN state over TCP (v4 and v6).
std::set<std::string> ListeningInodes() {
  std::set<std::string> out;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string sl, local, remote, state, queues, timer, retr, uid, timeout, inode;
      f >> sl >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
      if (state == "0A") out.insert(inode);
    }
  }
  return out;
}

// The browser and every process below it.
std::vector<int> ProcessTree(int root) {
  std::vector<int> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
      const std::string name = e.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(e.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      const std::size_t paren = line.rfind(')');
      if (paren == std::string::npos) continue;
      std::istringstream rest(line.substr(paren + 2));
      std::string state;
      int ppid = 0;
      rest >> state >> ppid;
      if (ppid == tree[i]) tree.push_back(std::stoi(name));
    }
  }
  return tree;
}

class BrowserHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetLoopForTest();
    HostHookSet hooks = SilentHostHooks();
    hooks.ErrorHandler = [this](std::int32_t, HookForm, std::string&, std::string& extra) {
      logged_.push_back(extra);
    };
    hooks_ = std::make_unique<ScopedHostHooks>(hooks);
    BrowserLaunch launch;
    launch.headless = true;
    BrowserHost::Get().SetLaunch(launch);
  }
  void TearDown() override {
    BrowserHost::Get().Stop();
    hooks_.reset();
    ERR_State().reset();
    platform::ResetLoopForTest();
  }
  BrowserRef OpenLoaded(const std::string& url) {
    BrowserRef page;
    PageCall r = BrowserHost::Get().CreatePage(url, page);
    EXPECT_TRUE(r.ok()) << r.message;
    if (!page) return page;
    EXPECT_TRUE(WaitFor([&] {
      // The first document of a new page is an empty about:blank that is
      // already complete: wait for the page asked for.
      PageCall s = BrowserHost::Get().Run(
          page, "function(){return document.readyState + ' ' + location.href}", JsonValue::MakeArray());
      return s.ok() && s.result.AsString() == "complete " + url;
    }));
    return page;
  }

  velto::testing::TempPrefix prefix_;
  std::vector<std::string> logged_;
  std::unique_ptr<ScopedHostHooks> hooks_;
};

TEST_F(BrowserHostTest, StartsOnThePipeReadsInIsolationAndDiesWithTheBrowser) {
  BrowserHost& host = BrowserHost::Get();
  std::string reason;
  ASSERT_TRUE(host.EnsureStarted(reason)) << reason;
  const std::int32_t pid = host.ProcessId();
  ASSERT_GT(pid, 0);
  // The profile is the user's alone; as root the log says the sandbox is off.
  struct stat st {};
  ASSERT_EQ(::stat(host.ProfileFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  if (::geteuid() == 0) {
    ASSERT_FALSE(logged_.empty());
    EXPECT_NE(logged_[0].find("without its sandbox"), std::string::npos);
  }

  // The browser opens with one empty page; the first page asked for takes
  // its place, so no empty page stays beside it.
  const std::vector<BrowserRef> at_start = host.Pages();
  ASSERT_EQ(at_start.size(), 1u);
  EXPECT_EQ(at_start[0]->url, "about:blank");

  // A page: its own window handle, its title, and reads that never see (or
  // change) the page's own globals; arguments arrive as values, not script.
  BrowserRef page = OpenLoaded("data:text/html,<title>T1</title><script>var g='page';</script><p>x</p>");
  ASSERT_TRUE(page);
  EXPECT_EQ(page, at_start[0]);
  EXPECT_EQ(host.Pages().size(), 1u);
  EXPECT_GE(page->hwnd, kBrowserFirstHwnd);
  EXPECT_EQ(host.PageByHwnd(page->hwnd), page);
  JsonValue args = JsonValue::MakeArray();
  args.Push(JsonValue::Str("'); g='changed'; ('"));
  PageCall r = host.Run(page, "function(a){return document.title + '|' + typeof g + '|' + a}", args);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.result.AsString(), "T1|undefined|'); g='changed'; ('");
  PageCall main_world = host.Call(page, "Runtime.evaluate", [] {
    JsonValue p = JsonValue::MakeObject();
    p.Set("expression", JsonValue::Str("g"));
    p.Set("returnByValue", JsonValue::Boolean(true));
    return p;
  }());
  ASSERT_TRUE(main_world.ok()) << main_world.message;
  EXPECT_EQ(main_world.result.Get("result").Get("value").AsString(), "page");

  // No process of the browser listens on TCP.
  const std::set<std::string> listening = ListeningInodes();
  for (int p : ProcessTree(pid)) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(p) + "/fd", ec)) {
      std::error_code ec2;
      const std::string target = std::filesystem::read_symlink(fd.path(), ec2).string();
      if (target.rfind("socket:[", 0) == 0) {
        EXPECT_EQ(listening.count(target.substr(8, target.size() - 9)), 0u) << "process " << p;
      }
    }
  }

  // A page closed: its reference dies, another page lives on.
  BrowserRef other = OpenLoaded("data:text/html,<title>T2</title>");
  ASSERT_TRUE(other);
  EXPECT_EQ(host.Pages().size(), 2u);
  ASSERT_TRUE(host.ClosePage(page).ok());
  EXPECT_FALSE(host.IsLive(page));
  EXPECT_EQ(host.Run(page, "function(){return 1}", JsonValue::MakeArray()).err, kErrBrowserGone);
  EXPECT_TRUE(host.Run(other, "function(){return 1}", JsonValue::MakeArray()).ok());

  // The browser killed between calls: every reference dies, the list is
  // empty, and the next start makes a new browser.
  ::kill(pid, SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return !host.Running(); }));
  EXPECT_FALSE(host.IsLive(other));
  EXPECT_TRUE(host.Pages().empty());
  EXPECT_EQ(host.Run(other, "function(){return 1}", JsonValue::MakeArray()).err, kErrBrowserGone);
  ASSERT_TRUE(host.EnsureStarted(reason)) << reason;
  EXPECT_NE(host.ProcessId(), pid);
  host.Stop();
  EXPECT_FALSE(host.Running());
}

TEST_F(BrowserHostTest, SpinningPageIsHungAndClosingItMidCallDisconnects) {
  BrowserHost& host = BrowserHost::Get();
  BrowserRef calm = OpenLoaded("data:text/html,<title>calm</title>");
  BrowserRef spin = OpenLoaded("data:text/html,<title>spin</title>");
  ASSERT_TRUE(calm && spin);
  // A script that never ends: no answer in time, the page is hung, and later
  // reads fail at once.
  PageCall r = host.Run(spin, "function(){for(;;){}}", JsonValue::MakeArray(), 3000);
  EXPECT_EQ(r.err, kErrBrowserHung) << r.message;
  EXPECT_EQ(host.Run(spin, "function(){return 1}", JsonValue::MakeArray(), 60000).err, kErrBrowserHung);
  // The browser itself and other pages still answer.
  EXPECT_TRUE(host.Run(calm, "function(){return document.title}", JsonValue::MakeArray()).ok());
  // A page closed while a call on it waits: the call ends with the
  // disconnected error at once, not at its time-out.
  BrowserRef doomed = OpenLoaded("data:text/html,<title>doomed</title>");
  ASSERT_TRUE(doomed);
  platform::LoopTimer closer([&] {
    JsonValue p = JsonValue::MakeObject();
    p.Set("targetId", JsonValue::Str(doomed->target_id));
    host.Call(nullptr, "Target.closeTarget", p);
  });
  closer.SetInterval(500);
  closer.SetEnabled(true);
  JsonValue eval = JsonValue::MakeObject();
  eval.Set("expression", JsonValue::Str("for(;;){}"));
  PageCall mid = host.Call(doomed, "Runtime.evaluate", eval, 120000);
  closer.SetEnabled(false);
  EXPECT_EQ(mid.err, kErrObjectDisconnected) << mid.message;
  EXPECT_TRUE(host.ClosePage(spin).ok());
}

TEST_F(BrowserHostTest, BrowserLeftByAnEarlierRunIsClosedFirst) {
  BrowserHost& host = BrowserHost::Get();
  const std::string profile = host.ProfileFolder();
  std::filesystem::create_directories(profile);
  // An earlier run's browser on the same profile (no channel to us).
  const std::int32_t old = platform::StartProcess(
      runtime::ToWindows(kBrowserProgram),
      {"--headless", "--user-data-dir=" + profile, "--no-first-run", ::geteuid() == 0 ? "--no-sandbox" : "--headless",
       "about:blank"},
      platform::SW_HIDE);
  std::error_code ec;
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::is_symlink(profile + "/SingletonLock", ec); }));
  std::string reason;
  ASSERT_TRUE(host.EnsureStarted(reason)) << reason;
  EXPECT_FALSE(platform::IsProcessAlive(old));
  EXPECT_NE(host.ProcessId(), old);
  BrowserRef page;
  EXPECT_TRUE(host.CreatePage("about:blank", page).ok());
  platform::TerminateProcess(old);
}

// Two processes on one profile: Chromium would let the second browser hand
// itself over to the first and quit with its channel closed. The owner's
// lock (taken here on a descriptor of its own, as another process would)
// makes the second start fail at once, with no browser started and the
// owner's browser untouched; once the owner lets go, the start works.
TEST_F(BrowserHostTest, ProfileOwnedByAnotherProcessIsNotShared) {
  BrowserHost& host = BrowserHost::Get();
  std::filesystem::create_directories(runtime::Prefix() + "/browser");
  const int other = ::open((runtime::Prefix() + "/browser/profile.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  std::string reason;
  EXPECT_FALSE(host.EnsureStarted(reason));
  EXPECT_NE(reason.find("in use by another Velto process"), std::string::npos) << reason;
  EXPECT_FALSE(host.Running());
  EXPECT_EQ(host.ProcessId(), 0);
  ASSERT_FALSE(logged_.empty());
  EXPECT_NE(logged_.back().find("in use by another Velto process"), std::string::npos);
  ::close(other);
  ASSERT_TRUE(host.EnsureStarted(reason)) << reason;
  // Owned now: another process's attempt is refused.
  const int late = ::open((runtime::Prefix() + "/browser/profile.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(late, 0);
  EXPECT_NE(::flock(late, LOCK_EX | LOCK_NB), 0);
  ::close(late);
}

}  // namespace
}  // namespace velto::web
