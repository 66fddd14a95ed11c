// A prefix laid out by scripts/install (data folder, main settings INI,
// component locations) with the toolbar's start-up run, a browser that
// records what the toolbar shows, and a program starter that records what
// would be started.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/files/pafn.h"
#include "platform/process.h"
#include "platform/window.h"
#include "runtime/module_state.h"
#include "tests/support/temp_prefix.h"
#include "toolbar/buttons.h"
#include "toolbar/toolbar_frm.h"

namespace velto::testing {

struct Started {
  std::string exe;
  std::vector<std::string> args;
  int show;
};

// One list for the whole test process, so starts would carry over from test to test if SetUp did
// not clear it.
inline std::vector<Started>& StartedPrograms() {
  static std::vector<Started> started;
  return started;
}

// Reports success without running anything and leaves the error text alone, so the toolbar goes on
// as if the program had started.
inline bool RecordStart(const std::string& exe, const std::vector<std::string>& args, int show, std::string&) {
  StartedPrograms().push_back({exe, args, show});
  return true;
}

class RecordingBrowser : public ToolbarBrowser {
 public:
  void SetStatusText(const std::string& text) override { status = text; }
  std::string LocationHref() override {
    if (href_fails) throw std::runtime_error("no document");
    return href;
  }
  // True comes back only for a yes/no question with answer_yes set; a plain message gets false.
  bool Message(const std::string& text, bool yes_no) override {
    messages.push_back(text);
    return yes_no && answer_yes;
  }
  // Keeps the latest menu; an earlier one is overwritten.
  void ShowPopupMenu(const std::string& caption, const std::vector<ShownItem>& items) override {
    shown_menu = caption;
    shown_items = items;
  }
  std::string status, href, shown_menu;
  bool href_fails = false, answer_yes = false;
  std::vector<std::string> messages;
  std::vector<ShownItem> shown_items;
};

class ToolbarFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd = std::string("\"") + VELTO_SOURCE_DIR + "/scripts/install\" --no-programs \"" +
                            prefix_.root() + "\" >/dev/null";
    // Thrown rather than asserted: GoogleTest turns it into a fatal failure and does not run the
    // test body on a half-made prefix.
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("scripts/install failed");
    // The order matters: old module state goes first, then the program's path and name and the
    // recording starter are set, and TB_Main runs last, so it finds them all in place.
    runtime::ResetModuleStates();
    platform::App().Path = "C:\\Program Files\\Velto";
    platform::App().EXEName = "velto-ietoolbar";
    StartedPrograms().clear();
    ToolbarFrm::SetProgramStarter(RecordStart);
    TB_Main();
  }
  void TearDown() override {
    // The starter and the module states are process-wide, so they are put back here for whatever
    // test runs next.
    ToolbarFrm::SetProgramStarter(nullptr);
    platform::DestroyAllWindowsForTest();
    runtime::ResetModuleStates();
  }
  const std::string& MainIni() { return PAFN_State().gPAFN_MainIni; }

  // Made before SetUp and destroyed after TearDown, so the folder outlasts all that the toolbar
  // does in it.
  TempPrefix prefix_;
};

}  // namespace velto::testing
