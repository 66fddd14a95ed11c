// A fixture for the set window's tests: the key fixture (headless forms
// driven by TestUser, a temporary prefix, the dialog engine and the key
// hooks installed) with a settings file of the test's own, a recording
// scheduler window, and the set engine's operations, calls upward and menu
// handler bodies replaced by recorders, so a test sees which ran, in order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/files/pafn.h"
#include "platform/loop.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_menu_table.h"
#include "sets/menus/set_defaults.h"
#include "sets/state/set_state.h"
#include "tests/sets/set_stand_ins.h"
#include "tests/keys/keys_fixture.h"

namespace velto::testing {

// The scheduler window: records the actions run on it at once, and keeps
// what is queued on its timers (which never tick: they are disabled).
class FakeMainTmr : public platform::Form, public DoAcHost {
 public:
  FakeMainTmr() : Form("FakeMainTmr") { fDoAcTmr(0).SetEnabled(false); }
  platform::ControlArray<platform::Timer>& DoAcTimers() override { return fDoAcTmr; }
  std::int32_t& dDoAcTmr_MaxInx() override { return max_inx_; }
  std::int32_t& dDoAcTmr_MaxInxFixed() override { return max_fixed_; }
  void pGetDoAcParms(std::int32_t&) override {}
  void pDoAcFromTmr(std::int32_t& ac, std::string& parm) override {
    ran.push_back(std::to_string(ac) + "|" + parm + (processing ? " while " + std::to_string(*processing) : ""));
  }
  std::string Queued() const { return fDoAcTmr(0).Tag(); }
  platform::ControlArray<platform::Timer>& fDoAcTmr = AddArray<platform::Timer>("fDoAcTmr");
  std::vector<std::string> ran;
  // The set window's dProcessingAc seen when an action runs.
  const std::int32_t* processing = nullptr;

 private:
  std::int32_t max_inx_ = 0;
  std::int32_t max_fixed_ = 0;
};

class SetWinTest : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    SET_ResetForTest();
    PAFN_State().gPAFN_MainIni = settings_;
    WriteSettings("");
    main_ = platform::NewForm<FakeMainTmr>();
    main_->Load();
    SET_Hooks().MainTmrHost = [this]() -> DoAcHost* { return main_.get(); };
    SET_Hooks().DebugMode = [this] { return debug_; };
    SET_Hooks().TrapActionErrors = [this] { return trap_; };
    // Every operation the window calls through its seams is recorded.
    for (const char* name :
         {"IE_QueueStatusMsg", "SetUserMnuChecks", "LST_LayoutCounters", "SET_LoadMenuChecks", "LST_CntCaption",
          "HLP_ShowFnHelp", "ShowNextSelected", "ListSelectedColour", "SwitchF8Colour", "LST_DoPageKeyAc",
          "LST_OpenSelected", "LST_DoPageKeyAcK", "SETS_SetSaveSet", "SAV_LoadFormData", "CHKKY_ReqAction"}) {
      Record(name);
    }
    // ... and so is every menu handler.
    for (const MnuCodeDef& def : SET_MenuTable()) {
      const std::string handler = SET_HandlerName(def);
      if (!handler.empty()) Record(handler);
    }
    Record("fMnu_X_Click");
  }
  void TearDown() override {
    SET_ResetForTest();
    KeysTest::TearDown();
  }
  void WriteSettings(const std::string& more) {
    prefix_.WriteFile(settings_, "[Main]\r\nCntColorsBRAGY=16711680|255|33023|65280|65535|16711935\r\n"
                                 "Key Delay Secs=2\r\nAlwaysOnTop=True\r\n" + more);
    platform::ProfileClearCache();
  }
  void Record(const std::string& name) {
    SetStandIn(name, [this, name](BlocksSetfrm*, const std::string& args) {
      calls_.push_back(args.empty() ? name : name + "(" + args + ")");
    });
  }
  // A loaded set window that is the current one.
  std::shared_ptr<BlocksSetfrm> NewWindow() {
    auto w = platform::NewForm<BlocksSetfrm>();
    w->Load();
    SET_SetCurrentWin(w);
    return w;
  }
  std::vector<std::string> Calls() {
    auto c = calls_;
    calls_.clear();
    return c;
  }

  std::shared_ptr<FakeMainTmr> main_;
  std::vector<std::string> calls_;
  bool debug_ = false;
  bool trap_ = true;
};

}  // namespace velto::testing
