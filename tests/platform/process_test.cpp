/*
 * Checks how child processes are started, waited for and ended, and what a program learns about
 * itself from its argv and environment. Fixture tests run helper programs or a shell; the helpers
 * report back through files in a temporary folder made for each test. Waiting for a child runs the
 * event loop, so timers keep firing meanwhile. The two AppTest cases start no child but change
 * state of the whole test program, and put the App() object back or unset the variable at their
 * end.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"
#include "tests/support/error_of.h"

namespace velto::platform {
namespace {

std::string ChildNative(const char* name) {
  return std::string(VELTO_CHILD_DIR) + "/" + VELTO_CHILD_PREFIX + name;
}

// Splits at LF alone, so a CR would stay in its line. A file that cannot be opened gives an empty
// list, which callers catch by checking the count before indexing.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLoopForTest();
    char tmpl[] = "/tmp/velto-process-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Children are killed before the folder they may still write to is removed; ids of children
    // that have already ended are passed too.
    for (std::int32_t pid : started_) TerminateProcess(pid);
    ResetLoopForTest();
    std::filesystem::remove_all(dir_);
  }
  // Returns once the helper has made its ready file, so a signal sent afterwards meets a helper
  // that has got that far in its start. A timeout only records a failure; the id is returned all
  // the same.
  std::int32_t StartSleeper(const char* mode) {
    const std::string ready = dir_ + "/ready-" + mode;
    std::int32_t pid = StartProcess(runtime::ToWindows(ChildNative("proc_sleeper")), {mode, ready});
    started_.push_back(pid);
    // The timer does nothing itself: its 5 ms ticks keep the nested loop turning, so that the
    // check for a file, which no loop event announces, is repeated.
    LoopTimer look([] {});
    look.SetInterval(5);
    look.SetEnabled(true);
    EXPECT_TRUE(RunNestedUntil([&] { return ::access(ready.c_str(), F_OK) == 0; }, 20000));
    return pid;
  }

  std::string dir_;
  // A test that calls StartProcess itself must add the id here, or a failed assertion could leave
  // the child running.
  std::vector<std::int32_t> started_;
};

TEST_F(ProcessTest, ArgumentsArriveExactlyAsGivenWithWindowStateAndFolder) {
  const std::string out = dir_ + "/argv";
  const std::vector<std::string> args{out, "a b", "\"quoted\"", "", "$HOME;ls *", "tab\there", "back\\slash"};
  // "X.exe" names the program "X" when no file of that exact name exists.
  const std::string program = runtime::ToWindows(ChildNative("proc_echo")) + ".exe";
  std::int32_t pid = StartProcess(program, args, SW_MINIMIZE, runtime::ToWindows(dir_));
  started_.push_back(pid);
  ASSERT_TRUE(WaitForProcess(pid, 20000));
  EXPECT_FALSE(IsProcessAlive(pid));
  EXPECT_EQ(ProcessExitCode(pid), 3);

  std::vector<std::string> lines = ReadLines(out);
  // Three leading lines, then one for each argument after the output path: 3 + 7 - 1 = 9.
  ASSERT_EQ(lines.size(), 3u + args.size() - 1);
  EXPECT_EQ(lines[0], "6");
  // The empty argument and those with a blank or tab gain quotes; the one that already carries
  // quotes is joined as it is.
  EXPECT_EQ(lines[1], out + " \"a b\" \"quoted\" \"\" \"$HOME;ls *\" \"tab\there\" back\\slash");
  EXPECT_EQ(std::filesystem::canonical(lines[2]), std::filesystem::canonical(dir_));
  for (std::size_t i = 1; i < args.size(); ++i) {
    // Each line holds the byte count before the text, such as "3 a b", and "0 " for the empty
    // argument.
    EXPECT_EQ(lines[2 + i], std::to_string(args[i].size()) + " " + args[i]);
  }
}

TEST_F(ProcessTest, HandedPipeEndsArriveAsDescriptorsThreeAndFour) {
  // Two pipes: the program reads a line from its descriptor 3 and answers on
  // descriptor 4.
  int to_child[2], from_child[2];
  ASSERT_EQ(::pipe2(to_child, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(from_child, O_CLOEXEC), 0);
  const std::string script =
      "read line <&3; echo \"got $line\" >&4";
  // Handed in crossed order of their own numbers, to show no end overwrites another.
  std::int32_t pid = StartProcess("sh", {"-c", script}, SW_HIDE, {}, {to_child[0], from_child[1]});
  started_.push_back(pid);
  ::close(to_child[0]);
  ::close(from_child[1]);
  ASSERT_EQ(::write(to_child[1], "hello\n", 6), 6);
  ::close(to_child[1]);
  ASSERT_TRUE(WaitForProcess(pid, 20000));
  // The loop below ends only when read returns 0, which needs every write end closed, this
  // process's own copy included.
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = ::read(from_child[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  ::close(from_child[0]);
  EXPECT_EQ(got, "got hello\n");
  EXPECT_EQ(velto::testing::ErrorOf([&] { StartProcess("sh", {}, SW_HIDE, {}, std::vector<int>(9, 0)); }),
            runtime::kErrInvalidCall);
}

TEST_F(ProcessTest, MissingOrUnrunnableProgramRaisesFileNotFound) {
  // A missing path, an existing folder and an unknown bare name all raise the same error.
  for (const std::string& path :
       {std::string("C:\\No Such Folder\\none.exe"), runtime::ToWindows(dir_), std::string("velto-no-such-program")}) {
    EXPECT_EQ(velto::testing::ErrorOf([&] { StartProcess(path, {}); }), runtime::kErrFileNotFound)
        << path;
  }
}

TEST_F(ProcessTest, WaitTimesOutWhileTheLoopKeepsRunning) {
  std::int32_t pid = StartSleeper("obey");
  int ticks = 0;
  LoopTimer t([&] { ++ticks; });
  t.SetInterval(10);
  t.SetEnabled(true);
  EXPECT_FALSE(WaitForProcess(pid, 200));
  EXPECT_GT(ticks, 0);
  EXPECT_TRUE(IsProcessAlive(pid));
  EXPECT_EQ(ProcessExitCode(pid), -1);
}

// A started program leads its own process group: a signal to this process's
// group (Ctrl+C in its terminal) does not reach it.
TEST_F(ProcessTest, AStartedProgramIsOutsideThisProcesssGroup) {
  const std::int32_t pid = StartSleeper("obey");
  EXPECT_EQ(::getpgid(pid), pid);
  EXPECT_NE(::getpgid(pid), ::getpgrp());
}

TEST_F(ProcessTest, TerminateAsksFirstThenKills) {
  // A program that obeys SIGTERM closes itself through its loop.
  std::int32_t obeys = StartSleeper("obey");
  EXPECT_TRUE(TerminateProcess(obeys, 20000));
  // The helper's own exit code, not a signal: death by SIGKILL reads as 128 + 9 = 137.
  EXPECT_EQ(ProcessExitCode(obeys), 9);
  // One that ignores it is killed after the grace.
  std::int32_t ignores = StartSleeper("ignore");
  EXPECT_TRUE(TerminateProcess(ignores, 200));
  EXPECT_EQ(ProcessExitCode(ignores), 128 + SIGKILL);
  // Without a grace it is killed at once.
  std::int32_t plain = StartSleeper("obey");
  EXPECT_TRUE(TerminateProcess(plain));
  EXPECT_EQ(ProcessExitCode(plain), 128 + SIGKILL);
  EXPECT_FALSE(IsProcessAlive(plain));
  // Never a whole process group.
  EXPECT_FALSE(TerminateProcess(0));
  // To POSIX kill, 0 means the caller's own group and -1 every process it may signal.
  EXPECT_FALSE(TerminateProcess(-1));
  EXPECT_TRUE(IsProcessAlive(CurrentProcessId()));
}

TEST(AppTest, PathNameAndCommandComeFromArgv) {
  const AppObject saved = App();
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  struct Case {
    std::vector<const char*> argv;
    std::string path, exe, command;
  };
  // Dot segments are resolved by text and ".exe" is dropped: "/tmp/x/../bin/./Prog.exe" gives
  // folder "Z:\tmp\bin" and name "Prog". A relative path counts from the current folder.
  const std::vector<Case> cases{
      {{"/tmp/x/../bin/./Prog.exe", "a b", "c"}, "Z:\\tmp\\bin", "Prog", "\"a b\" c"},
      {{"/usr/lib/link-to-prog"}, "Z:\\usr\\lib", "link-to-prog", ""},
      {{"./sub/prog", "", "-x"}, runtime::ToWindows(std::string(cwd) + "/sub"), "prog", "\"\" -x"},
  };
  for (const Case& c : cases) {
    InitApp(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(App().Path, c.path) << c.argv[0];
    EXPECT_EQ(App().EXEName, c.exe) << c.argv[0];
    EXPECT_EQ(App().Title, c.exe) << c.argv[0];
    EXPECT_EQ(App().Command, c.command) << c.argv[0];
    EXPECT_FALSE(App().PrevInstance);
  }
  App() = saved;
}

TEST(AppTest, StartupWindowStateReadsOnlyKnownStates) {
  const struct {
    const char* value;
    int state;
  } cases[] = {{"0", SW_HIDE}, {"6", SW_MINIMIZE}, {"3", SW_SHOWMAXIMIZED}, {"9", SW_SHOWNORMAL},
               {"2x", SW_SHOWNORMAL}, {"", SW_SHOWNORMAL}};
  // An unlisted number ("9"), trailing characters ("2x") and an empty value all fall back to
  // SW_SHOWNORMAL, as does an unset variable.
  for (const auto& c : cases) {
    ::setenv(kWindowStateEnv, c.value, 1);
    EXPECT_EQ(StartupWindowState(), c.state) << c.value;
  }
  ::unsetenv(kWindowStateEnv);
  EXPECT_EQ(StartupWindowState(), SW_SHOWNORMAL);
}

}  // namespace
}  // namespace velto::platform
