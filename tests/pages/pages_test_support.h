// Shared set-up of the page engine's tests: the localisation engine's fixture
// (prefix, param and pages folders, clean module state, recorded errors), an
// empty page table and HoardSets.ini in the param folder.
#pragma once

#include <initializer_list>
#include <string>

#include "common/ui/err_handler.h"
#include "pages/sets_settings.h"
#include "pages/uau_extra.h"
#include "pages/uau_table.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {

// A typed list from its items, element 0 left blank as the lists keep it.
inline L_ListS List(std::initializer_list<std::string> items) {
  L_ListS l(0, 0);
  for (const auto& i : items) L_PutS(l, -1, i);
  return l;
}

// The error handler as the page table's own tests want it: fresh, its hooks
// in place, writing to `log`, every box answered at once and no form kept
// from showing.
inline void QuietErrorsTo(const char* log) {
  ERR_State().reset();
  ERR_InstallHooks();
  ERR_State().gPAFN_Errorlog = log;
  ERR_State().ERR_AutoAnswer = true;
  ERR_State().ERR_KeepForms = true;
}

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
