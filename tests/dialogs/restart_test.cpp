// The restart prompt: No changes nothing; Yes starts the program by its path
// with its arguments, shown without activation, and ends this copy.
#include <sys/stat.h>

#include "dialogs/mb_restart.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "runtime/clock.h"
#include "tests/dialogs/dialog_fixture.h"

namespace velto::testing {
namespace {

struct Start {
  std::string path;
  std::vector<std::string> args;
  int show = 0;
};

class RestartTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    saved_app_ = platform::App();
    platform::App().Path = "C:\\Program Files\\Velto";
    platform::App().EXEName = "velto";
    MB_RestartLauncher() = [this](const std::string& path, const std::vector<std::string>& args, int show) {
      starts_.push_back({path, args, show});
      return 1;
    };
  }
  void TearDown() override {
    MB_RestartLauncher() = nullptr;
    platform::App() = saved_app_;
    DialogTest::TearDown();
  }
  // Asks with the given form; true when the program was ended.
  bool Ask(const std::string& answer, std::int16_t use_exe, std::string args,
           std::shared_ptr<platform::Form> form) {
    user_.Answer(answer);
    try {
      MB_AskRestart("Fonts changed.", "Velto", use_exe, args, form);
    } catch (const platform::ProgramEnded&) {
      return true;
    }
    return false;
  }

  platform::AppObject saved_app_;
  std::vector<Start> starts_;
};

TEST_F(RestartTest, NoChangesNothingYesStartsAndUnloadsTheForm) {
  auto main = platform::NewForm<platform::Form>("MainTmrfrm");
  platform::Load(*main);
  EXPECT_FALSE(Ask("No", 0, "/RSTRT", main));
  EXPECT_TRUE(starts_.empty());
  EXPECT_TRUE(main->IsLoaded());

  EXPECT_FALSE(Ask("Yes", 0, "/RSTRT", main));
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].path, "C:\\Program Files\\Velto\\velto");
  EXPECT_EQ(starts_[0].args, std::vector<std::string>{"/RSTRT"});
  EXPECT_EQ(starts_[0].show, platform::SW_SHOWNA);
  EXPECT_FALSE(main->IsLoaded());

  // The form already gone: the program ends; no arguments, none passed.
  EXPECT_TRUE(Ask("Yes", 0, "", main));
  ASSERT_EQ(starts_.size(), 2u);
  EXPECT_TRUE(starts_[1].args.empty());
}

TEST_F(RestartTest, RealChildInAFolderWithABlankAndAMissingHelper) {
  // A stand-in program that writes down its arguments.
  const std::string script = "C:\\Program Files\\Velto\\velto";
  prefix_.WriteFile(script, "#!/bin/sh\nprintf '%s;' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n");
  chmod(prefix_.NativeExact(script).c_str(), 0755);
  std::int32_t pid = 0;
  MB_RestartLauncher() = [&](const std::string& path, const std::vector<std::string>& args, int show) {
    pid = platform::StartProcess(path, args, show);
    return pid;
  };
  auto main = platform::NewForm<platform::Form>("MainTmrfrm");
  platform::Load(*main);
  EXPECT_FALSE(Ask("Yes", 0, "/RSTRT", main));
  ASSERT_NE(pid, 0);
  // A real child takes real time.
  runtime::SetClock(nullptr);
  const bool ended = platform::WaitForProcess(pid, 60000);
  runtime::SetClock(&clock_.clock());
  EXPECT_TRUE(ended);
  EXPECT_EQ(prefix_.ReadFile("C:\\Program Files\\Velto\\args.txt"), "/RSTRT;");

  // restart.exe does not exist here: the start fails before this copy ends.
  platform::Load(*(main = platform::NewForm<platform::Form>("MainTmrfrm")));
  EXPECT_EQ(ErrorOf([&] { Ask("Yes", -1, "/RSTRT", main); }), 53);
  EXPECT_TRUE(main->IsLoaded());
}

}  // namespace
}  // namespace velto::testing
