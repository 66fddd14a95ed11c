// Every program answers --help and --version on standard output, exits 0,
// and starts nothing: its prefix stays as it was (no run folder with window
// entries, no queue files, no data folder).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_prefix.h"

extern char** environ;

namespace velto::testing {
namespace {

struct Ran {
  int code = -1;
  std::string out;
};

// Runs `exe arg` (no argument when `arg` is empty) with VELTO_PREFIX set to
// `prefix`, the descriptor `captured` (standard output unless said) to a file.
Ran RunProgram(const std::string& exe, const std::string& arg, const std::string& prefix, const std::string& out_file,
               int captured = 1) {
  Ran r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, captured, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> env_text{"VELTO_PREFIX=" + prefix, "HOME=" + prefix};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string item = *e;
    if (!item.starts_with("VELTO_PREFIX=") && !item.starts_with("HOME=")) env_text.push_back(item);
  }
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string exe_arg = exe, a = arg;
  char* argv[] = {exe_arg.data(), arg.empty() ? nullptr : a.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, env.data()) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(out_file, std::ios::binary);
  r.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

// Every file and folder below the prefix.
std::vector<std::string> Contents(const std::string& root) {
  std::vector<std::string> all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) all.push_back(e.path().string());
  return all;
}

TEST(Programs, AnswerHelpAndVersionAndStartNothing) {
  const std::pair<const char*, const char*> programs[] = {
      {"velto", VELTO_VELTO_EXE},
      {"velto-pagegrabber", VELTO_PAGEGRABBER_EXE},
      {"velto-backgroundlocalise", VELTO_LOCALISER_EXE},
      {"velto-ietoolbar", VELTO_IETOOLBAR_EXE},
  };
  TempPrefix prefix;
  const std::string out_file = std::filesystem::temp_directory_path().string() + "/velto-info-" +
                               std::filesystem::path(prefix.root()).filename().string() + ".out";
  const std::vector<std::string> before = Contents(prefix.root());
  for (const auto& [name, exe] : programs) {
    SCOPED_TRACE(name);
    const Ran help = RunProgram(exe, "--help", prefix.root(), out_file);
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.starts_with(name)) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("VELTO_PREFIX"), std::string::npos) << help.out;
    const Ran version = RunProgram(exe, "--version", prefix.root(), out_file);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string(name) + " 2.00 (build 0603011656)\n");
    // Nothing started: no run folder, no window entry, no queue file.
    EXPECT_EQ(Contents(prefix.root()), before);
  }
  std::filesystem::remove(out_file);
}

// A background program whose prefix cannot hold its run folder says so on
// standard error and ends with exit code 1: never a silent success.
TEST(Programs, BackgroundProgramsRefuseAnUnusableRunFolder) {
  TempPrefix prefix;
  const std::string blocker = prefix.root() + "/not-a-folder";
  std::ofstream(blocker) << "a file where the prefix's folders should go";
  const std::string unusable = blocker + "/prefix";
  const std::string err_file = std::filesystem::temp_directory_path().string() + "/velto-runfolder-" +
                               std::filesystem::path(prefix.root()).filename().string() + ".err";
  for (const char* exe : {VELTO_PAGEGRABBER_EXE, VELTO_LOCALISER_EXE}) {
    SCOPED_TRACE(exe);
    const Ran ran = RunProgram(exe, "", unusable, err_file, 2);
    EXPECT_EQ(ran.code, 1);
    EXPECT_NE(ran.out.find("cannot use the run folder " + unusable + "/run"), std::string::npos) << ran.out;
  }
  std::filesystem::remove(err_file);
}

}  // namespace
}  // namespace velto::testing
