// velto-ietoolbar as the browser starts it: the real program, its standard
// streams and its exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_prefix.h"

extern char** environ;

namespace velto::testing {
namespace {

TEST(HostProgram, WithoutItsDataFolderEndsWithOneLineSayingWhy) {
  // An installed prefix whose data folder is gone, the program linked into
  // its program folder as the manifest names it.
  TempPrefix prefix;
  const std::string cmd = std::string("\"") + VELTO_SOURCE_DIR + "/scripts/install\" --no-programs \"" +
                          prefix.root() + "\" >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The installer has just laid out this folder. Taking it away again leaves a prefix that is
  // complete but for its data, so the data folder is the one thing the program can miss.
  std::filesystem::remove_all(prefix.drive_c() + "/Velto Data");
  const std::string program = prefix.drive_c() + "/Program Files/Velto/velto-ietoolbar";
  std::filesystem::create_symlink(VELTO_IETOOLBAR_EXE, program);

  const std::string err_file = prefix.root() + "/stderr.txt";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Standard error goes to a file, which is read after waitpid has returned, so the text is whole
  // by then.
  posix_spawn_file_actions_addopen(&fa, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The child gets these two variables and nothing of the test's own environment. The pointers
  // taken below point into these strings, so the vector must not grow or go away before the spawn.
  std::vector<std::string> env_text{"VELTO_PREFIX=" + prefix.root(), "PATH=/usr/bin:/bin"};
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns an error number rather than -1, so 0 is its one success value.
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, env.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);

  std::ifstream in(err_file);
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(err.rfind("velto-ietoolbar: no data folder. ", 0), 0u) << err;
  EXPECT_NE(err.find("does not exist"), std::string::npos) << err;
  EXPECT_NE(err.find(prefix.root() + " (VELTO_PREFIX)"), std::string::npos) << err;
  // On empty text find gives npos and size() - 1 wraps round to the same value, so the check below
  // would pass without this one.
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

}  // namespace
}  // namespace velto::testing
