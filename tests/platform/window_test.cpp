/*
 * Drives the window layer within one process and between processes, with windows made here and
 * windows held by helper programs. Windows are published as files in a folder under a temporary
 * root that each test gets afresh, and the tests read those files beside the answers of the window
 * calls. Helpers get the same root as their first argument, so both sides see the same entries,
 * and the two sides signal each other through marker files. Those markers have to be waited for,
 * because a helper runs at its own pace after it was started.
 */
#include "platform/window.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/process.h"
#include "runtime/paths.h"
#include "tests/support/temp_prefix.h"

namespace velto::platform {
namespace {

// The folder and the file name prefix come from macros defined outside this file. The joined path
// is put into its Windows form, as StartProcess is handed it that way.
std::string Child(const char* name) {
  return runtime::ToWindows(std::string(VELTO_CHILD_DIR) + "/" + VELTO_CHILD_PREFIX + name);
}

// Tests presence alone, not content.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Gives the first line without its newline, so a file holding "won" and a line end compares equal
// to "won". A file that can't be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::string s;
  std::getline(in, s);
  return s;
}

// Holds what a test shares with its helpers: the temporary root and the pids to end afterwards.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_.emplace();
    dir_ = prefix_->root();
    ResetLoopForTest();
  }
  void TearDown() override {
    // Covers helpers left running by a failed ASSERT. Some pids may have exited already, so the
    // result is not looked at.
    for (std::int32_t pid : children_) TerminateProcess(pid);
    DestroyAllWindowsForTest();
    ResetLoopForTest();
    // Dropped last, as the steps above may still touch entries under this root. That is why the
    // prefix sits in an optional instead of waiting for the fixture's destructor.
    prefix_.reset();
  }
  // Remembers the pid so that TearDown can end the helper. The start itself is not checked here;
  // tests notice a helper that never ran when its marker file fails to appear.
  std::int32_t Start(const char* child, const std::vector<std::string>& args) {
    std::int32_t pid = StartProcess(Child(child), args);
    children_.push_back(pid);
    return pid;
  }
  // Waits for something another process does; a short timer makes the loop
  // look again, as nothing here wakes it.
  bool WaitUntil(const std::function<bool()>& done) {
    LoopTimer look([] {});
    look.SetInterval(5);
    look.SetEnabled(true);
    // The limit turns a helper that never answers into a failed ASSERT at the caller instead of a
    // test that hangs.
    return RunNestedUntil(done, 20000);
  }
  bool WaitFor(const std::string& path) {
    return WaitUntil([&] { return Exists(path); });
  }
  // Names of the published entries in the run folder.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    DIR* d = ::opendir((dir_ + "/run/windows").c_str());
    // The folder is made only when a window needs it, so a missing one means no entries, not a
    // failure.
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
      // Passes over ".", ".." and the caption locks as well.
      if (e->d_name[0] == 'w') names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
  }
  // Every name in the run folder's windows folder but the caption locks.
  std::vector<std::string> AllNames() {
    std::vector<std::string> names;
    // Unlike Entries, this throws when the folder is missing, so call it only after a window was
    // published.
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "/run/windows")) {
      if (e.path().filename() != "captions") names.push_back(e.path().filename().string());
    }
    return names;
  }

  std::optional<velto::testing::TempPrefix> prefix_;
  std::string dir_;
  // Pids in the order of their start; those of helpers that ended stay in the list.
  std::vector<std::int32_t> children_;
};

TEST_F(WindowTest, SubclassingChainsToTheOldProcedureAndDefaultCloseDestroys) {
  std::vector<std::string> log;
  Hwnd h = CreateWindow("Cls", "", [&](Hwnd w, std::uint32_t msg, WParam wp, LParam lp) -> LResult {
    log.push_back("base " + std::to_string(msg));
    return DefWindowProc(w, msg, wp, lp);
  });
  // The lambda holds old by reference, and this same statement sets it. That works because old is
  // read only when a message arrives, after SetWindowProc has returned.
  WindowProc old = SetWindowProc(h, [&](Hwnd w, std::uint32_t msg, WParam wp, LParam lp) -> LResult {
    if (msg == WM_USER) return 99;  // handled here; the rest goes down the chain
    log.push_back("sub " + std::to_string(msg));
    return CallWindowProc(old, w, msg, wp, lp);
  });
  EXPECT_EQ(SendMessage(h, WM_USER), 99);
  // Empty for two reasons: the newer procedure returned 99 before logging, and making the window
  // sent nothing to the base procedure.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(SendMessage(h, WM_CLOSE), 0);
  EXPECT_FALSE(IsWindow(h));
  // 16 is WM_CLOSE and 2 is WM_DESTROY. The default handling of the close destroys the window, and
  // the destroy message walks the same chain from the newest procedure down.
  EXPECT_EQ(log, (std::vector<std::string>{"sub 16", "base 16", "sub 2", "base 2"}));
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_FALSE(PostMessage(h, WM_USER));
}

TEST_F(WindowTest, PropertiesTagAndChildWindows) {
  Hwnd top = CreateWindow("Top", "Props window");
  EXPECT_TRUE(SetProp(top, "OldProc", 1234));
  EXPECT_EQ(GetProp(top, "oldproc"), 1234);  // names ignore case
  EXPECT_EQ(RemoveProp(top, "OLDPROC"), 1234);
  EXPECT_EQ(GetProp(top, "OldProc"), 0);
  EXPECT_EQ(RemoveProp(top, "OldProc"), 0);
  SetWindowTag(top, "BLOCKSSETFRM|123");
  EXPECT_EQ(GetWindowTag(top), "BLOCKSSETFRM|123");

  // Shares its caption with the parent, so the searches below show that the child is passed over
  // and not merely unmatched.
  Hwnd child = CreateWindow("Child", "Props window", {}, top);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(FindWindow("Child", "Props window"), 0);  // only top-level windows are found
  EXPECT_EQ(FindWindow("", "Props window"), top);
  EXPECT_EQ(FindWindow("Top", "Props"), 0);  // the caption must match exactly
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(Entries().size(), 0u);
}

TEST_F(WindowTest, CaptionChangesMoveTheEntryAndUniqueCaptionsRefuseTakenOnes) {
  Hwnd h = CreateWindow("Cls", "First");
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(CreateUniqueCaptionWindow("Cls", "First"), 0);  // held by our own window
  EXPECT_TRUE(SetWindowText(h, "Second"));
  // The name holds the new entry; the old one left no file behind.
  EXPECT_EQ(AllNames(), Entries());
  ASSERT_EQ(Entries().size(), 1u);
  // Reads the whole entry, as ReadFile would stop after the first line. The search includes both
  // line ends, so a longer caption that starts with "Second" would not match.
  std::stringstream entry;
  entry << std::ifstream(dir_ + "/run/windows/" + Entries()[0]).rdbuf();
  EXPECT_NE(entry.str().find("\ncaption=Second\n"), std::string::npos) << entry.str();
  // "First" came free when h was renamed. From here u holds it, so another window and h itself are
  // both refused, and the refused claim leaves the caption of h as it was.
  Hwnd u = CreateUniqueCaptionWindow("Cls", "First");
  EXPECT_NE(u, 0);
  EXPECT_EQ(CreateUniqueCaptionWindow("Cls", "First"), 0);
  EXPECT_FALSE(ClaimUniqueCaption(h, "First"));
  EXPECT_EQ(GetWindowText(h), "Second");
  SetWindowText(h, "");  // an empty caption is not published
  // The one entry left is that of u.
  EXPECT_EQ(Entries().size(), 1u);
  DestroyWindow(u);
  EXPECT_TRUE(ClaimUniqueCaption(h, "First"));
  WindowEntryInfo info;
  ASSERT_TRUE(GetWindowEntryInfo(h, info));
  EXPECT_EQ(info.caption, "First");
  EXPECT_EQ(info.pid, CurrentProcessId());
  EXPECT_EQ(info.program, App().EXEName);
}

// The run folders are made when a window first needs them, and made again
// when they were removed meanwhile: windows still publish, and unique
// captions still lock.
TEST_F(WindowTest, WindowsPublishAgainAfterTheRunFolderWasRemoved) {
  Hwnd h = CreateWindow("Cls", "Kept");
  ASSERT_EQ(Entries().size(), 1u);
  std::filesystem::remove_all(dir_ + "/run");
  EXPECT_TRUE(SetWindowText(h, "Renamed"));
  EXPECT_EQ(Entries().size(), 1u);
  std::filesystem::remove_all(dir_ + "/run");
  Hwnd u = CreateUniqueCaptionWindow("Cls", "Only");
  EXPECT_NE(u, 0);
  EXPECT_EQ(CreateUniqueCaptionWindow("Cls", "Only"), 0);
  // This is the entry of u alone: the removal took that of h, and making u did not publish h
  // again.
  EXPECT_EQ(Entries().size(), 1u);
  WindowEntryInfo info;
  ASSERT_TRUE(GetWindowEntryInfo(u, info));
  EXPECT_EQ(info.caption, "Only");
}

TEST_F(WindowTest, AnotherProcessFindsRenamesAndClosesTheWindowAndLosesItWhenKilled) {
  const std::string ready = dir_ + "/ready", closed = dir_ + "/closed";
  std::int32_t a = Start("win_holder", {dir_, "X", ready, closed});
  ASSERT_TRUE(WaitFor(ready));

  Hwnd x = FindWindow("", "X");
  ASSERT_NE(x, 0);
  EXPECT_FALSE(IsOwnWindow(x));
  EXPECT_TRUE(IsWindow(x));
  EXPECT_EQ(FindWindow("HolderClass", "X"), x);
  EXPECT_EQ(FindWindow("OtherClass", "X"), 0);
  std::int32_t pid = 0;
  // The thread id returned and the process id stored are the same number for a window of another
  // process.
  EXPECT_EQ(GetWindowThreadProcessId(x, &pid), a);
  EXPECT_EQ(pid, a);
  WindowEntryInfo info;
  ASSERT_TRUE(GetWindowEntryInfo(x, info));
  EXPECT_EQ(info.program, "velto_platform_tests_win_holder");
  EXPECT_EQ(CreateUniqueCaptionWindow("Cls", "X"), 0);

  // A caption change travels through the entry.
  ASSERT_TRUE(PostMessage(x, WM_USER + 1));
  ASSERT_TRUE(WaitUntil([] { return FindWindow("", "X renamed") != 0; }));
  EXPECT_EQ(FindWindow("", "X"), 0);
  EXPECT_EQ(GetWindowText(x), "X renamed");

  // WM_CLOSE runs the other process's close handler.
  ASSERT_TRUE(PostMessage(x, WM_CLOSE));
  ASSERT_TRUE(WaitFor(closed));
  EXPECT_TRUE(WaitForProcess(a, 20000));
  EXPECT_EQ(ProcessExitCode(a), 0);
  EXPECT_FALSE(IsWindow(x));

  // Killed without a chance to clean up: its entry is seen as dead and removed.
  const std::string ready2 = dir_ + "/ready2";
  std::int32_t b = Start("win_holder", {dir_, "X", ready2, closed});
  ASSERT_TRUE(WaitFor(ready2));
  Hwnd x2 = FindWindow("", "X");
  ASSERT_NE(x2, 0);
  ASSERT_TRUE(TerminateProcess(b));
  // No wait here: the search right after the kill must already take the entry for dead, though its
  // owner never withdrew it.
  EXPECT_EQ(FindWindow("", "X"), 0);
  EXPECT_FALSE(IsWindow(x2));
  EXPECT_FALSE(PostMessage(x2, WM_CLOSE));
  EXPECT_TRUE(Entries().empty());
  EXPECT_NE(CreateUniqueCaptionWindow("Cls", "X"), 0);  // free again
}

// A window whose caption keeps changing stays found: every look at it, and
// every search for the other process's steady window, answers while the
// entries change under it.
TEST_F(WindowTest, AWindowWhoseCaptionKeepsChangingNeverVanishesForOtherProcesses) {
  const std::string ready = dir_ + "/ready", closed = dir_ + "/closed";
  const std::string steady_ready = dir_ + "/steady";
  const std::int32_t a = Start("win_holder", {dir_, "Flip", ready, closed});
  const std::int32_t b = Start("win_holder", {dir_, "Steady", steady_ready, closed});
  ASSERT_TRUE(WaitFor(ready));
  ASSERT_TRUE(WaitFor(steady_ready));
  const Hwnd x = FindWindow("", "Flip");
  ASSERT_NE(x, 0);
  ASSERT_TRUE(PostMessage(x, WM_USER + 2));
  // Makes sure the changes have begun, or the loop below might look only at a window at rest.
  ASSERT_TRUE(WaitUntil([x] { return GetWindowText(x) != "Flip"; }));
  int lost = 0, steady_lost = 0;
  for (int i = 0; i < 3000; ++i) {
    if (GetWindowThreadProcessId(x) != a) ++lost;
    // A failed search gives 0, whose process is not b, so it counts as lost too.
    if (GetWindowThreadProcessId(FindWindow("", "Steady")) != b) ++steady_lost;
  }
  // Ends the changes; the holder then settles on its first caption, and one entry for each helper
  // must remain.
  std::ofstream(ready + ".stop") << "stop\n";
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(steady_lost, 0);
  ASSERT_TRUE(WaitUntil([x] { return GetWindowText(x) == "Flip"; }));
  EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(WindowTest, ProcessesRacingForOneUniqueCaptionHaveExactlyOneWinner) {
  const std::string go = dir_ + "/go", stop = dir_ + "/stop";
  constexpr int kRacers = 6;
  std::vector<std::string> results;
  for (int i = 0; i < kRacers; ++i) {
    results.push_back(dir_ + "/result" + std::to_string(i));
    Start("win_unique", {dir_, "Velto MainTmrFrm", go, results.back(), stop});
  }
  // Written only after the racers were started, so that they try for the caption together.
  std::ofstream(go) << "go\n";
  for (const std::string& r : results) ASSERT_TRUE(WaitFor(r));
  int won = 0;
  for (const std::string& r : results) won += ReadFile(r) == "won";
  EXPECT_EQ(won, 1);
  // The winner still holds its window, since the stop file it waits for is not written yet.
  EXPECT_NE(FindWindow("UniqueClass", "Velto MainTmrFrm"), 0);
  std::ofstream(stop) << "stop\n";
  for (std::int32_t pid : children_) EXPECT_TRUE(WaitForProcess(pid, 20000));
  EXPECT_EQ(FindWindow("", "Velto MainTmrFrm"), 0);
}

}  // namespace
}  // namespace velto::platform
