// The form-data store's test ground, for the fake browser and for a real
// Chromium alike: the data folder and Hoarddetl.ini laid out, the program's
// own screens.ini (whose option buttons the store's grids show), status
// texts collected, and the steps a TestUser answers the store's dialogs
// with (press a button with rows of the grid selected or a folder typed,
// look at the dialog first).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browse/chkky_state.h"
#include "common/ini/ini.h"
#include "keys/kreq_client.h"
#include "sets/grab/grab_links.h"
#include "sets/saving/sav_forms.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/keys/status_line_recorder.h"
#include "tests/sets/set_fixture.h"
#include "tests/support/shipped_param.h"

namespace velto::testing {

class FormStoreTest : public SetWinTest {
 protected:
  using Step = std::function<void(platform::Form&)>;

  void SetUp() override {
    SetWinTest::SetUp();
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    prefix_.MakeDir("C:\\Velto Data\\pages");
    prefix_.WriteFile(screens_, ShippedParam("screens.ini"));
    SET_Hooks().ScreensIni = [this] { return screens_; };
    GRAB_State().DetlIni = detl_;
    SAV_FormsState().reset();
  }
  void TearDown() override {
    CHKKY_State().reset();
    SAV_FormsState().reset();
    SetWinTest::TearDown();
  }

  std::string Get(const std::string& section, const std::string& key, const std::string& file) {
    return INI_GetV(section, key, file, INI_MissingMode::kEmpty);
  }

  // Presses the visible button of that caption, rows first..last of the
  // grid selected (0: untouched), `typed` in the text box when given.
  Step Press(std::string caption, std::int32_t first = 0, std::int32_t last = 0, std::string typed = "\x01") {
    return [this, caption, first, last, typed](platform::Form& f) {
      Msgbxform& d = Dlg(f);
      if (first > 0) {
        d.fGrid(0).SetRow(first);
        d.fGrid(0).SetRowSel(last > 0 ? last : first);
      }
      if (typed != "\x01") d.fTextBox(0).SetText(typed);
      user_.Click(Button(f, caption));
    };
  }
  static Step Look(std::function<void(Msgbxform&)> look, Step then) {
    return [look, then](platform::Form& f) {
      look(Dlg(f));
      then(f);
    };
  }
  // The record grid's rows as "record number,first value".
  static std::vector<std::string> Rows(Msgbxform& d) {
    std::vector<std::string> rows;
    for (std::int32_t r = 1; r < d.fGrid(0).Rows(); ++r) {
      rows.push_back(d.fGrid(0).TextMatrix(r, 1) + "," + d.fGrid(0).TextMatrix(r, 4));
    }
    return rows;
  }

  const std::string screens_ = "C:\\Velto Data\\param\\screens.ini";
  const std::string detl_ = "C:\\Velto Data\\param\\Hoarddetl.ini";
  const std::string store_ = "C:\\Velto Data\\svdforms\\";
  const std::string index_ = store_ + "formsinx.ini";
  std::vector<std::string> posted_;
  StatusLineRecorder status_line_{posted_};
};

}  // namespace velto::testing
