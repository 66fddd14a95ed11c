// Shared set-up of the INI layer's tests: a fresh prefix with a data folder,
// clean module state and the shared line-break texts.
#pragma once

#include <gtest/gtest.h>

#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "platform/profile.h"
#include "runtime/module_state.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::ResetModuleStates();
    TXT_InitConsts();
    platform::ProfileTesting() = platform::ProfileTestSwitches();
    platform::ProfileClearCache();
    prefix_.MakeDir("C:\\Velto Data\\param");
  }
  void TearDown() override {
    platform::ProfileTesting() = platform::ProfileTestSwitches();
    platform::ProfileClearCache();
    runtime::ResetModuleStates();
  }
  // Raw view of the file on disk.
  std::string Raw(const std::string& windows_path) const { return prefix_.ReadFile(windows_path); }

  const std::string file_ = "C:\\Velto Data\\param\\t.ini";
  TempPrefix prefix_;
  ScopedHostHooks hooks_{SilentHostHooks()};
};

}  // namespace velto::testing
