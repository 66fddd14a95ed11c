// A fixture for the key tests: the dialog fixture (headless forms driven by
// TestUser, a temporary prefix, fresh states, the dialog engine installed)
// with a keydef.ini of the test's own as the file of sections "Keys" and
// "IEMsg", the key hooks installed and a screen form that records the codes
// it is asked to run.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/text/chunk.h"
#include "keys/keys_dispatch.h"
#include "keys/keys_map.h"
#include "keys/keys_names.h"
#include "platform/loop.h"
#include "tests/dialogs/dialog_fixture.h"

namespace velto::testing {

// A screen form: runs codes by recording them; describes a code with a row
// whose availability (field 8) and Visible/Enabled come from `unavailable`.
class RecordingScreen : public platform::Form, public DoAcHost {
 public:
  RecordingScreen() : Form("RecordingScreen") {
    SetKeyPreview(true);
    fDoAcTmr(0).SetEnabled(false);
    fDoAcTmr(0).SetInterval(10);
    fDoAcTmr(0).TimerEvent = [this](std::int16_t index) {
      fDoAcTmr(index).SetInterval(10);
      if (fDoAcTmr(index).Tag().empty()) return;
      std::int32_t code = 0;
      DOAC_OnTimer(*this, index, code);
    };
  }
  platform::ControlArray<platform::Timer>& DoAcTimers() override { return fDoAcTmr; }
  std::int32_t& dDoAcTmr_MaxInx() override { return max_inx_; }
  std::int32_t& dDoAcTmr_MaxInxFixed() override { return max_fixed_; }
  void pGetDoAcParms(std::int32_t&) override {}
  void pDoAcFromTmr(std::int32_t& ac, std::string& parm) override {
    if (ac == -1) {
      ran.push_back(parm);
    } else if (ac == -2) {
      const bool off = std::find(unavailable.begin(), unavailable.end(), CHUNK_Get(1, parm)) != unavailable.end();
      parm = "&Caption " + CHUNK_Get(1, parm) + "|0|0|" + (off ? "0|0" : "-1|-1") + "||Menu|" +
             (off ? "False" : "True") + "|False";
    }
  }
  // The set window's own keys: screen 0 on itself, with the focus.
  void Form_KeyDown(std::int16_t& key_code, std::int16_t shift) override {
    if (KEYS_DoKey(*this, this, kKeysScreenSet, true, key_code, shift)) key_code = 0;
  }

  platform::ControlArray<platform::Timer>& fDoAcTmr = AddArray<platform::Timer>("fDoAcTmr");
  std::vector<std::string> ran;
  std::vector<std::string> unavailable;

 private:
  std::int32_t max_inx_ = 0;
  std::int32_t max_fixed_ = 0;
};

// A screen form with a menu: Ac -3 hands back its menu codes, Ac -2 the row
// set for a code in `rows`, else "&Caption <code>" in group "Menu", bindable
// (field 2), at the top level (field 3 0), visible and enabled.
class MenuScreen : public RecordingScreen {
 public:
  void pDoAcFromTmr(std::int32_t& ac, std::string& parm) override {
    if (ac == -3) {
      parm = menu;
    } else if (ac == -2) {
      const std::string code = CHUNK_Get(1, parm);
      auto it = rows.find(code);
      parm = it != rows.end() ? it->second : "&Caption " + code + "|-1|0|-1|-1||Menu|True|False";
    } else {
      RecordingScreen::pDoAcFromTmr(ac, parm);
    }
  }
  std::string menu;
  std::map<std::string, std::string> rows;
};

class KeysTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    KEYS_CurrentScreenForm() = nullptr;
    HostHooks().INI_SectFile = [this](const std::string& section, const std::string&) {
      return section == "Keys" || section == "IEMsg" ? keydef_ : settings_;
    };
    KEYS_InstallHooks();
    KEYS_State().KeyCodeList = KEYS_AllKeyGroups();
  }
  void TearDown() override {
    KEYS_CurrentScreenForm() = nullptr;
    DialogTest::TearDown();
  }
  // keydef.ini with the given [Keys] lines after the shared heads.
  void WriteKeys(const std::string& lines, const std::string& more = "") {
    prefix_.WriteFile(keydef_,
                      "[Keys]\r\n"
                      "FormDescs=Set Window|Lists|Saved Sets|Show Next|Browser Windows\r\n"
                      "ShiftDescs=No Shift|Shift|Ctrl|Shift+Ctrl|Alt|Shift+Alt|Ctrl+Alt|Shift+Ctrl+Alt\r\n" +
                          lines + more);
    platform::ProfileClearCache();
  }
  std::string Raw() const { return prefix_.ReadFile(keydef_); }

  const std::string keydef_ = "C:\\Velto Data\\param\\keydef.ini";
};

}  // namespace velto::testing
