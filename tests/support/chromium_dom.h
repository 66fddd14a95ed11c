// A page opened from disk in a real headless Chromium with the network cut
// off (every host unresolvable, a proxy that refuses): the DOM it builds,
// after the page's scripts ran, as Chromium dumps it. The tests that open
// local copies use it to see what a user's browser shows of them.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace velto::testing {

inline constexpr const char* kChromiumProgram = "/usr/bin/chromium";

inline bool ChromiumInstalled() { return ::access(kChromiumProgram, X_OK) == 0; }

// The DOM of the page at `url` once loaded (scripts get 5 s of virtual
// time); `scratch` is a folder of the test for the profile and the dump. ""
// when Chromium could not be run.
inline std::string ChromiumDumpDom(const std::string& url, const std::string& scratch) {
  const std::string out = scratch + "/dom.txt";
  std::vector<std::string> args = {kChromiumProgram,
                                   "--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--allow-file-access-from-files",
                                   "--user-data-dir=" + scratch + "/profile",
                                   "--proxy-server=http://127.0.0.1:9",
                                   "--host-resolver-rules=MAP * ~NOTFOUND",
                                   "--virtual-time-budget=5000",
                                   "--dump-dom",
                                   url};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, kChromiumProgram, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {};
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::ifstream in(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace velto::testing
