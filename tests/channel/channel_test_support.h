// Shared set-up of the channel tests: a fresh prefix with a param folder,
// clean module state, silent host hooks that record reported errors.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "channel/dcreq.h"
#include "channel/queue.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "platform/loop.h"
#include "platform/profile.h"
#include "runtime/module_state.h"
#include "runtime/paths.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {

// Gives each test its own prefix and resets the module state, event loop and profile cache both
// before and after it, so nothing carries over between tests in one process.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::ResetModuleStates();
    TXT_InitConsts();
    platform::ResetLoopForTest();
    platform::ProfileTesting() = platform::ProfileTestSwitches();
    platform::ProfileClearCache();
    prefix_.MakeDir("C:\\Velto Data\\param");
    HostHookSet hooks = SilentHostHooks();
    // Errors are collected as text, so number 5 from procedure "P" with extra "x" is stored as
    // "5@P: x".
    hooks.ErrorHandler = [this](std::int32_t n, HookForm, std::string& proc, std::string& extra) {
      errors_.push_back(std::to_string(n) + "@" + proc + ": " + extra);
    };
    HostHooks() = hooks;
  }
  void TearDown() override {
    // The recording hook captures this fixture, so it has to be replaced before the fixture is
    // destroyed.
    HostHooks() = SilentHostHooks();
    platform::ResetLoopForTest();
    platform::ProfileTesting() = platform::ProfileTestSwitches();
    platform::ProfileClearCache();
    runtime::ResetModuleStates();
  }

  std::string Raw(const std::string& windows_path) const { return prefix_.ReadFile(windows_path); }
  bool Exists(const std::string& windows_path) const { return prefix_.Exists(windows_path); }
  // Access rights of the file (permission bits).
  unsigned Mode(const std::string& windows_path) const {
    struct stat st {};
    // A file that cannot be examined gives 0, the same as one with no permission bits; use Exists
    // to tell them apart.
    if (::stat(prefix_.NativeExact(windows_path).c_str(), &st) != 0) return 0;
    // The mask drops the file type, leaving for example 0600.
    return st.st_mode & 0777;
  }
  std::string Get(const std::string& section, const std::string& key, const std::string& file) {
    return INI_GetV(section, key, file, INI_MissingMode::kEmpty);
  }

  const std::string param_ = "C:\\Velto Data\\param\\";
  // Built from param_, which must stay declared above it.
  const std::string q_ = param_ + "DC_get2locl.ini";
  TempPrefix prefix_;
  std::vector<std::string> errors_;
};

}  // namespace velto::testing
