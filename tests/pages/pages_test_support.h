// Shared set-up of the page engine's tests: the localisation engine's fixture
// (prefix, param and pages folders, clean module state, recorded errors), an
// empty page table and HoardSets.ini in the param folder.
#pragma once

#include <string>

#include "pages/sets_settings.h"
#include "pages/uau_extra.h"
#include "pages/uau_table.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {

class PagesTest : public LclTest {
 protected:
  void SetUp() override {
    LclTest::SetUp();
    UAU_Init();
    UAU_ResetExtraInfo();
    SET_State().HoardSetsIni = sets_;
  }
  void TearDown() override {
    UAU_Init();
    LclTest::TearDown();
  }

  const std::string sets_ = param_ + "HoardSets.ini";
};

}  // namespace velto::testing
