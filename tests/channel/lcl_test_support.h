// Shared set-up of the localisation engine's tests: the channel fixture plus
// a pages folder, the main settings INI path and a clean engine state.
#pragma once

#include <string>

#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "common/files/pafn.h"
#include "tests/channel/channel_test_support.h"

namespace velto::testing {

class LclTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    LCL_ResetCounters();
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    PAFN_State().gPAFN_MainIni = param_ + "Hoardix.ini";
    LCL_State().gPAFN_DirPages = pages_;
    prefix_.MakeDir(pages_);
  }
  void TearDown() override {
    ChannelTest::TearDown();
  }

  // The local file of a URL in the pages folder (host folder made).
  std::string Local(const std::string& url, const std::string& cache = "gPAFN_DirPages") {
    std::string scheme, norm, fragment;
    VbBool is_file = kFalse;
    return LCL_LocalFileForURL(url, scheme, is_file, norm, fragment, cache, kFalse, kFalse);
  }
  std::string Norm(const std::string& url) {
    std::string scheme, norm, fragment;
    VbBool is_file = kFalse;
    LCL_LocalFileForURL(url, scheme, is_file, norm, fragment, "gPAFN_DirPages", kFalse, kFalse);
    return norm;
  }

  const std::string pages_ = "C:\\Velto Data\\pages\\";
};

}  // namespace velto::testing
